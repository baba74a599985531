// The room's video: the three fixed frames and the mic strip of the left
// column, the floating private-mic windows (TPriMicMng), the viewers of the
// user's own private mic (TPersonMicManage and its dialog) and the frame
// that shows the user's own mic. The frames' buttons reach the room's other
// parts through IRoomFrameEvents.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "room/video/PersonMicForm.h"

class QPoint;
class QWidget;
class TframeAVShow;
class TframeControl;
class TPersonMicManage;
class TPriMicMng;
class TRoomSession;

// What the frames' buttons and the mic strip ask of the room.
class IRoomFrameEvents {
  public:
    virtual ~IRoomFrameEvents() = default;
    virtual void SelectToChat(std::int32_t user, const std::string& nickName) = 0;
    virtual void SelectToGift(std::int32_t user, const std::string& nickName) = 0;
    virtual void FindInUserList(std::int32_t user) = 0;
    virtual void CaptureVideo(const std::string& path) = 0;
    virtual void GiveQuickGift(std::int32_t user) = 0;
    virtual void SelectGift(const QPoint& at) = 0;
    // A notice in the private pane (GBK).
    virtual void ShowSystemNotice(const std::string& text) = 0;
};

class TRoomVideo {
  public:
    using TFrames = std::array<TframeAVShow*, 3>;

    // `window` holds the floating frames; the fixed frames and the strip
    // are the window's.
    TRoomVideo(QWidget& window, const TFrames& frames, TframeControl& strip, TRoomSession& session,
               IRoomFrameEvents& events);
    ~TRoomVideo();

    // Engine events.
    void OpenVideo(bool self, std::int32_t user, const std::string& nickName, std::uint16_t role,
                   std::uint16_t level, std::int16_t micType, std::uint16_t frameIndex,
                   std::int32_t address1, std::int32_t address2, std::uint16_t port);
    void CloseVideo(std::int32_t user, std::uint16_t frameIndex);
    // Closes the private-mic window of a peer who cut the connection.
    void PrivateMicCut(std::int32_t user);
    void UserLeft(std::int32_t user);
    void UserRenamed(std::int32_t user, const std::string& nickName);
    // operation 0: the viewer left; 1: a viewer came.
    void ViewerChanged(std::int32_t user, const std::string& nickName, std::uint16_t level,
                       std::uint16_t second, std::uint16_t operation);
    // The user's own mic type changed; the room was entered (-1).
    void OwnMicChanged(std::int16_t micType);
    // The user holds no mic any more: his own frame or private-mic window
    // closes, his viewers are forgotten, the mic button shows no mic.
    void OwnMicEnded();
    void Entered();

    // Disconnection: every private-mic window closed, the fixed frames
    // cleared.
    void StopAll();
    // Closing: the same; the manager stays until the room is freed, since
    // engine calls may still arrive.
    void CloseAll();

    // The mic strip's request (mode 0: off) and a floating frame's close.
    void OnMicRequest(int mode);
    void OnCloseVideo(std::int32_t user);
    void btnPersonMicmanagerClick();

    const TFrames& Frames() const { return frames_; }
    TframeAVShow* MyVideoFrame() const { return myVideoFrame_; }
    TPriMicMng& PriMicMng() { return *priMicMng_; }
    TPersonMicManage& PersonMicManage() { return *personMicManage_; }
    // The private-mic viewers dialog, once created.
    TfrmPersonMic* PersonMicDialog() const { return frmPersonMic_; }

  private:
    void SetFrameEvents(TframeAVShow* frame, bool floating);
    void CancelMicOf(std::int32_t user);
    void ForgetOwnFrameOf(std::int32_t user);

    QWidget& window_;
    TFrames frames_;
    TframeControl& strip_;
    TRoomSession& session_;
    IRoomFrameEvents& events_;
    TframeAVShow* myVideoFrame_ = nullptr;
    std::unique_ptr<TPersonMicManage> personMicManage_;
    std::unique_ptr<TPriMicMng> priMicMng_;
    QPointer<TfrmPersonMic> frmPersonMic_;
};
