/*
 * Maps user numbers to ten slots of floating frames held through QPointer, so a frame destroyed
 * elsewhere reads as an empty slot in every lookup and in Count. AddWindow fills a slot, and
 * CloseWindow, CloseAll and the destructor empty slots through Release.
 */
#include "room/video/PriMicMngClass.h"

TPriMicMng::~TPriMicMng() {
    CloseAll();
}

int TPriMicMng::SlotOf(std::int32_t user) const {
    for (int i = 0; i < kSlotCount; ++i) {
        // A slot whose frame is gone no longer matches, even if its User field still holds the
        // number.
        if (slots_[i].Frame && slots_[i].User == user) {
            return i;
        }
    }
    return -1;
}

int TPriMicMng::AddWindow(std::int32_t user, TframeAVShow* frame) {
    // One frame per user: a second AddWindow for the same number is refused.
    if (frame == nullptr || SlotOf(user) >= 0) {
        return -1;
    }
    // With every slot taken the new frame is refused rather than put over a
    // frame that would then play on with nobody able to close it.
    for (int i = 0; i < kSlotCount; ++i) {
        if (!slots_[i].Frame) {
            slots_[i].User = user;
            slots_[i].Frame = frame;
            return i;
        }
    }
    return -1;
}

void TPriMicMng::Release(TSlot& slot) {
    // The slot is emptied first; the frame is then stopped, hidden and queued for deletion rather
    // than deleted at once.
    TframeAVShow* frame = slot.Frame;
    slot.Frame = nullptr;
    slot.User = 0;
    if (frame != nullptr) {
        frame->ClearShow();
        frame->hide();
        frame->deleteLater();
    }
}

void TPriMicMng::CloseWindow(std::int32_t user) {
    const int slot = SlotOf(user);
    if (slot >= 0) {
        Release(slots_[slot]);
    }
}

void TPriMicMng::RenameWindow(std::int32_t user, const std::string& nickName) {
    if (TframeAVShow* frame = FindWindow(user)) {
        frame->SetShownNick(nickName);
    }
}

void TPriMicMng::CloseAll() {
    for (TSlot& slot : slots_) {
        Release(slot);
    }
}

TframeAVShow* TPriMicMng::FindWindow(std::int32_t user) const {
    const int slot = SlotOf(user);
    // data() of a QPointer gives nullptr once the frame has been destroyed.
    return slot >= 0 ? slots_[slot].Frame.data() : nullptr;
}

TframeAVShow* TPriMicMng::Slot(int slot) const {
    // Out-of-range numbers, such as -1 from a refused AddWindow or 10, give nullptr.
    return slot >= 0 && slot < kSlotCount ? slots_[slot].Frame.data() : nullptr;
}

int TPriMicMng::Count() const {
    int n = 0;
    for (const TSlot& slot : slots_) {
        if (slot.Frame)
            ++n;
    }
    return n;
}
