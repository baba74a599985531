/*
 * Routes the engine's video events to the three fixed frames or to floating private-mic frames,
 * and tracks which frame shows the user's own mic. OpenVideo picks the target by micType: 1 is a
 * fixed frame at frameIndex, and above 1 is a new floating frame in a TPriMicMng slot. CloseVideo
 * picks the target by the 0x8000 bit of frameIndex. Every path that clears or closes a frame must
 * also reset myVideoFrame_, or it would point at a cleared or deleted frame. Viewer changes go
 * into TPersonMicManage, and the viewers dialog, once opened, is refreshed after each change.
 */
#include "room/video/RoomVideo.h"

#include <QToolButton>

#include "av/AVShowFrame.h"
#include "av/ControlFrame.h"
#include "common/NetUtils.h"
#include "common/Ranks.h"
#include "foundation/APIUtils.h"
#include "foundation/Globals.h"
#include "room/RoomSession.h"
#include "room/RoomTexts.h"
#include "room/video/PersonMicForm.h"
#include "room/video/PersonMicManage.h"
#include "room/video/PriMicMngClass.h"

TRoomVideo::TRoomVideo(QWidget& window, const TFrames& frames, TframeControl& strip,
                       TRoomSession& session, IRoomFrameEvents& events)
    : window_(window),
      frames_(frames),
      strip_(strip),
      session_(session),
      events_(events),
      personMicManage_(std::make_unique<TPersonMicManage>()),
      priMicMng_(std::make_unique<TPriMicMng>()) {
    // Floating frames copy the size of the first fixed frame, which also sets the spacing of the
    // slot grid.
    priMicMng_->SetFrameSize(frames_[0]->width(), frames_[0]->height());
    // Fixed frames get cancel-mic handling; only floating ones get the close handler.
    for (TframeAVShow* frame : frames_)
        SetFrameEvents(frame, false);
    strip_.OnMicRequest = [this](int mode) { OnMicRequest(mode); };
    QObject::connect(strip_.btnPersonMicmanager, &QToolButton::clicked, &window_,
                     [this] { btnPersonMicmanagerClick(); });
}

TRoomVideo::~TRoomVideo() {
    // The QPointer gives nullptr if the dialog is already gone, and deleting nullptr does nothing.
    delete frmPersonMic_.data();
    // Destroying the manager here runs its CloseAll, releasing every floating frame while the rest
    // of this object is still whole.
    priMicMng_.reset();
}

void TRoomVideo::SetFrameEvents(TframeAVShow* frame, bool floating) {
    frame->OnCaptureVideo = [this](const std::string& path) { events_.CaptureVideo(path); };
    frame->OnSelectUserToChat = [this](std::int32_t user, const std::string& nick) {
        events_.SelectToChat(user, nick);
    };
    frame->OnSelectUserToGift = [this](std::int32_t user, const std::string& nick) {
        events_.SelectToGift(user, nick);
    };
    frame->OnFindUserInUserList = [this](std::int32_t user, const std::string&) {
        events_.FindInUserList(user);
    };
    frame->OnGiveGift = [this](std::int32_t user) { events_.GiveQuickGift(user); };
    frame->OnSelectGift = [this](const QPoint& at) { events_.SelectGift(at); };
    if (floating) {
        frame->OnCloseVideo = [this](std::int32_t user) { OnCloseVideo(user); };
    } else {
        frame->OnCancelMic = [this](std::int32_t user, const std::string&) { CancelMicOf(user); };
    }
}

void TRoomVideo::CancelMicOf(std::int32_t user) {
    IClientEngine* engine = session_.Engine();
    // Managers take others off the mic.
    if (session_.MyRole() > rank::role::kTempManager && engine != nullptr) {
        engine->CancelMic(user);
    }
}

void TRoomVideo::ForgetOwnFrameOf(std::int32_t user) {
    // This must run before CloseWindow: once the slot is emptied, FindWindow no longer finds the
    // frame, and myVideoFrame_ would keep pointing at a frame queued for deletion.
    if (myVideoFrame_ != nullptr && myVideoFrame_ == priMicMng_->FindWindow(user)) {
        myVideoFrame_ = nullptr;
    }
}

void TRoomVideo::OpenVideo(bool self, std::int32_t user, const std::string& nickName,
                           std::uint16_t role, std::uint16_t level, std::int16_t micType,
                           std::uint16_t frameIndex, std::int32_t address1, std::int32_t address2,
                           std::uint16_t port) {
    if (session_.Closing())
        return;
    if (self)
        strip_.SetMicState(micType);
    // With a nonzero UserLineType the second address is used when present; an address2 of 0 falls
    // back to address1.
    const std::int32_t address = UserLineType != 0 && address2 != 0 ? address2 : address1;
    const std::string addressText = IpToText(static_cast<std::uint32_t>(address));
    // micType 1 reuses a fixed frame; a frameIndex of 3 or above has no frame and is only logged.
    if (micType == 1) {
        if (frameIndex >= frames_.size()) {
            WriteLog("room: video for frame " + std::to_string(frameIndex) + " ignored");
            return;
        }
        TframeAVShow* frame = frames_[frameIndex];
        frame->StartShow(self, user, nickName, role, level, micType, addressText, port, 100, self);
        if (self)
            myVideoFrame_ = frame;
        return;
    }
    // micType 0 or below opens nothing.
    if (micType <= 1) {
        return;
    }
    auto* frame = new TframeAVShow(&window_);
    frame->setObjectName(QString("f%1").arg(user));
    frame->resize(frames_[0]->size());
    frame->MakeFloating();
    SetFrameEvents(frame, true);
    // The frame's events are set before it is handed over; on refusal it is still ours and is
    // deleted below.
    const int slot = priMicMng_->AddWindow(user, frame);
    if (slot < 0) {
        // Already watched, or no place left: nothing new is shown.
        delete frame;
        return;
    }
    // With 250 by 210 frames, slot 4 lands at column 1, row 1: left 248 + 250 = 498, top 105 + 210
    // = 315.
    frame->move(priMicMng_->SlotLeft(slot), priMicMng_->SlotTop(slot));
    frame->show();
    frame->raise();
    frame->StartShow(self, user, nickName, role, level, micType, addressText, port, 100, self);
    if (self)
        myVideoFrame_ = frame;
}

void TRoomVideo::CloseVideo(std::int32_t user, std::uint16_t frameIndex) {
    // The 0x8000 bit marks a private-mic window, for example 0x8002; without it, frameIndex names
    // a fixed frame.
    if ((frameIndex & 0x8000) != 0) {
        // The user's own private mic closing ends his mic as a whole.
        if (user == session_.MyUserId()) {
            OwnMicEnded();
            return;
        }
        ForgetOwnFrameOf(user);
        priMicMng_->CloseWindow(user);
        return;
    }
    if (frameIndex >= frames_.size()) {
        WriteLog("room: close of frame " + std::to_string(frameIndex) + " ignored");
        return;
    }
    frames_[frameIndex]->ClearShow();
    if (myVideoFrame_ == frames_[frameIndex])
        myVideoFrame_ = nullptr;
}

void TRoomVideo::PrivateMicCut(std::int32_t user) {
    ForgetOwnFrameOf(user);
    priMicMng_->CloseWindow(user);
}

// A leaving user drops out as a viewer, as a floating window and from any fixed frame he was shown
// in.
void TRoomVideo::UserLeft(std::int32_t user) {
    personMicManage_->RemoveViewer(user);
    if (frmPersonMic_)
        frmPersonMic_->ShowViewers(*personMicManage_);
    priMicMng_->CloseWindow(user);
    for (TframeAVShow* frame : frames_) {
        if (frame->ShownUserId == user) {
            frame->ClearShow();
            if (myVideoFrame_ == frame)
                myVideoFrame_ = nullptr;
        }
    }
}

void TRoomVideo::UserRenamed(std::int32_t user, const std::string& nickName) {
    priMicMng_->RenameWindow(user, nickName);
    for (TframeAVShow* frame : frames_) {
        if (frame->ShownUserId == user)
            frame->SetShownNick(nickName);
    }
}

void TRoomVideo::ViewerChanged(std::int32_t user, const std::string& nickName, std::uint16_t level,
                               std::uint16_t second, std::uint16_t operation) {
    // Any other operation changes nothing but still refreshes the dialog.
    if (operation == 0) {
        personMicManage_->RemoveViewer(user);
    } else if (operation == 1) {
        TPrivateMicViewer viewer;
        viewer.UserID = user;
        viewer.NickName = nickName;
        viewer.Level = static_cast<std::int16_t>(level);
        viewer.Second = static_cast<std::int16_t>(second);
        viewer.ConnectedAt = QDateTime::currentDateTime();
        personMicManage_->AddViewer(viewer);
    }
    if (frmPersonMic_)
        frmPersonMic_->ShowViewers(*personMicManage_);
}

void TRoomVideo::OwnMicChanged(std::int16_t micType) {
    // -1 disables the viewers button, above 1 enables it, and 0 or below also ends the own mic; 1
    // leaves both the button and the mic as they are.
    if (micType == -1) {
        strip_.btnPersonMicmanager->setEnabled(false);
    } else if (micType > 1) {
        strip_.btnPersonMicmanager->setEnabled(true);
    }
    if (micType <= 0)
        OwnMicEnded();
}

void TRoomVideo::OwnMicEnded() {
    // The mic is gone however it went (released, cancelled by a manager):
    // his own picture, its viewers and the mic button's state go with it.
    if (myVideoFrame_ != nullptr) {
        // A MicType below 2 means a fixed frame, which is only cleared; a floating one is closed
        // through the manager.
        if (myVideoFrame_->MicType < 2)
            myVideoFrame_->ClearShow();
        else
            priMicMng_->CloseWindow(session_.MyUserId());
        myVideoFrame_ = nullptr;
    }
    personMicManage_->Clear();
    if (frmPersonMic_)
        frmPersonMic_->ShowViewers(*personMicManage_);
    strip_.SetMicState(-1);
}

void TRoomVideo::Entered() {
    strip_.btnPersonMicmanager->setEnabled(false);
}

void TRoomVideo::StopAll() {
    if (priMicMng_)
        priMicMng_->CloseAll();
    for (TframeAVShow* frame : frames_)
        frame->ClearShow();
    myVideoFrame_ = nullptr;
    // A lost connection loses the mic too: the entry starts without one.
    strip_.SetMicState(-1);
}

// Unlike StopAll, this leaves the mic button's state as it is.
void TRoomVideo::CloseAll() {
    for (TframeAVShow* frame : frames_)
        frame->ClearShow();
    myVideoFrame_ = nullptr;
    priMicMng_->CloseAll();
}

void TRoomVideo::OnMicRequest(int mode) {
    IClientEngine* engine = session_.Engine();
    if (engine == nullptr)
        return;
    // A positive mode only asks the engine; no frame changes here.
    if (mode > 0) {
        engine->RequestMic(mode);
        return;
    }
    engine->ReleaseMic();
    // Releasing tears down the own frame at once; the mic button is set only when there was a
    // frame to tear down.
    if (myVideoFrame_ != nullptr) {
        if (myVideoFrame_->MicType < 2) {
            myVideoFrame_->ClearShow();
        } else {
            priMicMng_->CloseWindow(session_.MyUserId());
        }
        myVideoFrame_ = nullptr;
        strip_.SetMicState(mode);
    }
}

void TRoomVideo::OnCloseVideo(std::int32_t user) {
    // Closing his own floating frame releases his mic instead of dropping a connection.
    if (user == session_.MyUserId()) {
        OnMicRequest(0);
        return;
    }
    // For a peer's window, the frame closes locally and the engine is told to drop the private-mic
    // connection.
    priMicMng_->CloseWindow(user);
    if (IClientEngine* engine = session_.Engine())
        engine->DisconnectPrivateMic(user);
}

void TRoomVideo::btnPersonMicmanagerClick() {
    const TMyInfo* me = session_.GetMyInfo();
    // Only a mic type above 1, a private mic, has viewers to manage.
    if (me == nullptr || me->MyMic.Get() <= 1) {
        events_.ShowSystemNotice(RoomText("您没有上私麦，不能查看私麦管理。"));
        return;
    }
    if (!frmPersonMic_) {
        frmPersonMic_ = new TfrmPersonMic(&window_);
        frmPersonMic_->setWindowFlag(Qt::Dialog);
        frmPersonMic_->OnCut = [this](std::int32_t user) {
            if (IClientEngine* engine = session_.Engine())
                engine->CutPrivateMicViewer(user);
        };
    }
    // Filled from the manager before showing, which also covers a newly created dialog.
    frmPersonMic_->ShowViewers(*personMicManage_);
    frmPersonMic_->show();
    frmPersonMic_->raise();
}
