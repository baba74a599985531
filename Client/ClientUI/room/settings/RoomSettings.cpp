#include "room/settings/RoomSettings.h"

#include "modules/ClientEngineInf.h"

// Opens the dialog with copies of the engine's room records, creating it on first use with the
// room window as parent and an apply callback that forwards each change to the engine.
void TRoomSettings::OpenRoomSettings() {
    IClientEngine* engine = room_.Engine();
    const TMyInfo* me = room_.GetMyInfo();
    const TRoomInfo* info = engine != nullptr ? engine->GetRoomInfo() : nullptr;
    const TRoomTexts* texts = engine != nullptr ? engine->GetRoomTexts() : nullptr;
    // Without the caller's info or the engine's records, nothing opens.
    if (me == nullptr || info == nullptr || texts == nullptr)
        return;
    if (form_ == nullptr) {
        form_ = new TfrmRoomInfo(room_.Window());
        form_->SetOnApply(
            [this](TRoomInfo& room, bool roomChanged, TRoomTexts& roomTexts, bool textsChanged) {
                // The engine is looked up again at apply time; with none, the change is dropped.
                if (IClientEngine* e = room_.Engine())
                    e->ModifyRoomInfo(&room, roomChanged ? 1 : 0, &roomTexts, textsChanged ? 1 : 0);
            });
    }
    // Copies: the engine's records change under the open dialog.
    const TRoomInfo infoCopy = *info;
    const TRoomTexts textsCopy = *texts;
    form_->ShowSettings(infoCopy, textsCopy, me->Role.Get(), me->Level.Get());
}

std::unique_ptr<IRoomSettingsPart> MakeRoomSettings(IRoomHost& room) {
    return std::make_unique<TRoomSettings>(room);
}
