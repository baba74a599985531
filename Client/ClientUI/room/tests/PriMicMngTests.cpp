/*
 * Tests the private-mic window manager and the private-mic viewer list. Frames are created as
 * children of a local room widget and handed to TPriMicMng, which gives each user at most one
 * slot, places the frame from the slot's number and the frame size, and frees closed frames by
 * deferred deletion. FlushDeletes delivers those deletions, so QPointer checks show when a frame
 * is really gone. The last test covers TPersonMicManage's ordering, duplicate and name-length
 * rules.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include "av/AVShowFrame.h"
#include "room/tests/RoomFakeEngine.h"
#include "room/video/PersonMicManage.h"
#include "room/video/PriMicMngClass.h"

namespace {

// Frames closed by the manager are only scheduled for deletion; delivering DeferredDelete here
// destroys them, so a QPointer to a closed frame turns null afterwards.
void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PriMicMng, SlotsFillInOrderAndPlaceTheFrames) {
    RoomTestApp();
    QWidget room;
    TPriMicMng manager;
    // The frame size sets the slot spacing: 240 across and 200 down in the positions checked
    // below.
    manager.SetFrameSize(240, 200);
    std::vector<QPointer<TframeAVShow>> frames;
    for (int user = 1; user <= 6; ++user) {
        frames.emplace_back(new TframeAVShow(&room));
        EXPECT_EQ(manager.AddWindow(user, frames.back()), user - 1);
    }
    auto* seventh = new TframeAVShow(&room);
    EXPECT_EQ(manager.AddWindow(7, seventh), 6);
    // The expected positions fit three slots to a row from (248, 105): slot 6 is row 2, column 0,
    // so (248, 105 + 400); slot 4 is row 1, column 1, so (248 + 240, 105 + 200).
    EXPECT_EQ(manager.SlotLeft(6), 248);
    EXPECT_EQ(manager.SlotTop(6), 105 + 2 * 200);
    EXPECT_EQ(manager.SlotLeft(4), 248 + 240);
    EXPECT_EQ(manager.SlotTop(4), 105 + 200);

    // A user has one window at most; the frame stays the caller's.
    auto* again = new TframeAVShow(&room);
    // A second window for user 3 gets -1 and the manager does not take the frame, so the test
    // deletes it itself; the first frame stays registered.
    EXPECT_EQ(manager.AddWindow(3, again), -1);
    delete again;
    EXPECT_EQ(manager.FindWindow(3), frames[2]);

    manager.RenameWindow(3, "renamed");
    EXPECT_EQ(frames[2]->ShownNick, "renamed");
    EXPECT_EQ(frames[2]->lblName->text(), "renamed");

    // Closing clears at once and frees later, so a frame can close itself.
    frames[1]->ShownUserId = 2;
    // CloseWindow drops the user at once, hides the frame and resets ShownUserId to 0, but the
    // frame stays alive until deferred deletes run; a repeated close of the same user finds
    // nothing and does nothing.
    manager.CloseWindow(2);
    EXPECT_EQ(manager.FindWindow(2), nullptr);
    ASSERT_FALSE(frames[1].isNull());
    EXPECT_EQ(frames[1]->ShownUserId, 0);
    EXPECT_TRUE(frames[1]->isHidden());
    FlushDeletes();
    EXPECT_TRUE(frames[1].isNull());
    manager.CloseWindow(2);  // nothing left to close

    // The freed slot is the first one handed out again.
    auto* next = new TframeAVShow(&room);
    // Slot 1 was freed by user 2's close, so user 8 gets it ahead of slot 7; the count is the five
    // remaining first frames, the seventh and this one.
    EXPECT_EQ(manager.AddWindow(8, next), 1);
    EXPECT_EQ(manager.Count(), 7);
    manager.CloseAll();
    FlushDeletes();
    EXPECT_EQ(manager.Count(), 0);
    for (const auto& f : frames)
        EXPECT_TRUE(f.isNull());
}

// Once every slot is taken, AddWindow answers -1 instead of replacing a frame; the refused frame
// stays with the caller, which deletes it at the end.
TEST(PriMicMng, AFullManagerRefusesInsteadOfLosingAFrame) {
    RoomTestApp();
    QWidget room;
    TPriMicMng manager;
    for (int user = 1; user <= TPriMicMng::kSlotCount; ++user) {
        ASSERT_GE(manager.AddWindow(user, new TframeAVShow(&room)), 0);
    }
    QPointer<TframeAVShow> eleventh = new TframeAVShow(&room);
    EXPECT_EQ(manager.AddWindow(11, eleventh), -1);
    EXPECT_EQ(manager.Count(), TPriMicMng::kSlotCount);
    for (int user = 1; user <= TPriMicMng::kSlotCount; ++user) {
        EXPECT_NE(manager.FindWindow(user), nullptr);
    }
    delete eleventh.data();
}

// Viewers arrive as 5, 3, 9; the second 3 is ignored, so there are three and 3 stays at index 1. A
// 40-character nickname is kept as 31 characters. Removing 5 shifts 3 to index 0, and removing
// unknown 77 changes nothing.
TEST(PersonMicManage, ViewersKeepTheirArrivalOrderOnce) {
    TPersonMicManage viewers;
    TPrivateMicViewer v;
    for (std::int32_t id : {5, 3, 9}) {
        v.UserID = id;
        v.NickName = std::string(40, 'x');
        viewers.AddViewer(v);
    }
    v.UserID = 3;
    viewers.AddViewer(v);
    ASSERT_EQ(viewers.Count(), 3);
    EXPECT_EQ(viewers.Item(1).UserID, 3);
    EXPECT_EQ(viewers.Item(0).NickName.size(), 31u);
    viewers.RemoveViewer(5);
    viewers.RemoveViewer(77);
    ASSERT_EQ(viewers.Count(), 2);
    EXPECT_EQ(viewers.Item(0).UserID, 3);
}

}  // namespace
