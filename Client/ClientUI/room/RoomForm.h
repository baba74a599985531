// TfrmRoom: the window of one chat room, and the room's composition: its
// session (engine, entry, reconnecting, roster), the view-sink adapter that
// turns engine callbacks into calls on the room's pieces, the video, the
// user menu and the parts other subsystems bring (room/parts/RoomParts.h).
// The window itself keeps the chat-pane entry, the links, the shake and its
// own behaviour. User actions go the other way: only the room calls the
// engine.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "room/RoomLayout.h"
#include "room/RoomRules.h"
#include "room/RoomSession.h"
#include "room/RoomSinkAdapter.h"
#include "room/parts/RoomParts.h"
#include "room/users/UserInfoForm.h"
#include "room/video/RoomVideo.h"
#include "session/RoomWindowInf.h"

class TGiftStatistic;
class TUserMenuController;
struct TUserDetails;

class TfrmRoom : public QWidget,
                 public IRoomWindow,
                 public IRoomHost,
                 private IRoomSessionView,
                 private IRoomFrameEvents {
    Q_OBJECT

  public:
    // Message boxes go through here, so tests can answer them.
    enum class TBoxIcon { Information, Error };
    using TMessageBox = std::function<void(QWidget* owner, const std::string& text,
                                           const std::string& caption, TBoxIcon icon)>;
    static void SetMessageBoxHandler(TMessageBox handler);

    // A hidden room window. `owner` (the hall) gets the message boxes of a
    // failed entry; the window itself stays top-level with its own taskbar
    // button. Check Created() afterwards: without an engine the room cannot
    // work and must be closed. The makers bring the room's parts; the parts
    // not made are null objects.
    explicit TfrmRoom(QWidget* owner = nullptr, std::unique_ptr<IRoomEngineSource> source = {},
                      const TRoomPartMakers& makers = {});
    ~TfrmRoom() override;
    bool Created() const { return created_; }

    // IRoomWindow.
    QWidget* Window() override { return this; }
    std::int32_t RoomId() const override { return session_.RoomId(); }
    void SetCloseHandler(std::function<void(TGiftStatistic&)> handler) override;
    void AddRoomServer(std::uint32_t address, std::uint16_t port = 0) override;
    void SetReconnectInterval(int milliseconds) override;
    void OpenRoom(std::int32_t roomId, std::int32_t userId, bool hidden, std::uint16_t hallValue,
                  const std::string& passwordDigest, const std::string& roomPassword) override;

    // IRoomHost.
    IClientEngine* Engine() const override { return session_.Engine(); }
    const TMyInfo* GetMyInfo() const override { return session_.GetMyInfo(); }
    const TRoomInfo* GetRoomInfo() const override { return session_.GetRoomInfo(); }
    bool InRoom() const override { return session_.InRoom(); }
    std::int32_t MyUserId() const override { return session_.MyUserId(); }
    void ShowSystemLine(const std::string& text) override;
    const std::string& PasswordDigest() const override { return session_.PasswordDigest(); }
    void SetPasswordDigest(const std::string& digest) override;
    void PlacePart(TRoomPartPlace place, QWidget* widget) override;
    void UseChatPanes(THtmlChatView* publicPane, THtmlChatView* privatePane, THtmlChatEdit* editor,
                      TRollingTipPanel* tips) override;
    // The chat frame reports a font change (font description text).
    void ChangeFont(const std::string& font) override;
    // The chat frame's shake button.
    void ShakeSomeBody() override;
    TGiftStatistic* GiftStatistics() override { return giftStatistic_.get(); }
    std::vector<TRoomPartUser> RoomUsers() const override;
    const TImageList* UserImages() const override;
    void ShowPrivateNotice(const std::string& text) override { ShowSystemNotice(text); }

    // The one entry for lines into the chat panes (GBK HTML).
    void ShowLine(const std::string& html, bool isPublic, std::uint16_t kind);
    // A notice in the private pane, unfiltered and not logged.
    void ShowSystemNotice(const std::string& text) override;
    void ChatLinkSelected(const std::string& target);
    // Shakes this window; TimerShake runs the steps.
    void StartShake();
    void TimerShakeTimer();

    // An entry refused outside reconnecting: a box over the hall, then close.
    void RefuseEntry(const std::string& text);
    // The details dialog of a listed user.
    void ShowUserDetails(const TUserDetails& details);
    // The seal picture of an engine seal key (-1 none).
    static int SealPicture(std::int32_t sealKey);

    // The room's pieces, for its other units and for tests.
    TRoomWidgets& Ui() { return ui_; }
    TRoomSession& Session() { return session_; }
    TRoomVideo& Video() { return *video_; }
    TRoomParts& Parts() { return parts_; }
    TUserMenuController& UserMenu() { return *userMenu_; }
    IClientViewSink& Sink() { return sink_; }
    TGiftStatistic& GiftStatistic() { return *giftStatistic_; }
    TfrmUserInfo* UserInfoDialog() const { return frmUserInfo_; }
    const std::vector<std::string>& ServerList() const { return session_.ServerList(); }
    bool Closing() const { return session_.Closing(); }
    bool Reconnecting() const { return session_.Reconnecting(); }

    // Monotonic milliseconds; tests move the clock.
    static void SetTickSourceForTests(std::function<std::int64_t()> ticks);
    static std::int64_t Now();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    class TLinkTarget;

    void Initialise(const TRoomPartMakers& makers);
    void Wire();
    void WirePanes();
    void FirstShow();
    void ShowBox(QWidget* owner, const std::string& text, const char* caption, TBoxIcon icon);

    // IRoomSessionView.
    void ShowProgress(const char* utf8Text) override;
    void StopVideo() override;
    void FinalDisconnection(const std::string& text) override;

    // IRoomFrameEvents: the frames', panes' and list's handlers.
    void SelectToChat(std::int32_t user, const std::string& nickName) override;
    void SelectToGift(std::int32_t user, const std::string& nickName) override;
    void FindInUserList(std::int32_t user) override;
    void CaptureVideo(const std::string& path) override;
    void GiveQuickGift(std::int32_t user) override;
    void SelectGift(const QPoint& at) override;

    QPointer<QWidget> owner_;
    TRoomSession session_;
    TRoomSinkAdapter sink_;
    TRoomWidgets ui_;
    TRoomParts parts_;
    TRollingTipPanel* tips_ = nullptr;
    std::unique_ptr<TRoomVideo> video_;
    std::unique_ptr<TUserMenuController> userMenu_;
    std::unique_ptr<TGiftStatistic> giftStatistic_;
    std::unique_ptr<TLinkTarget> linkTarget_;
    QPointer<TfrmUserInfo> frmUserInfo_;
    std::function<void(TGiftStatistic&)> closeHandler_;

    bool created_ = false;
    bool shownOnce_ = false;
    std::optional<std::int64_t> lastShakeTick_;
    TShakeMotion shake_;
    QRect shakeRect_;
};

// Registers the room window with the hall (the program entry calls it);
// every room gets its parts from the makers.
void RegisterRoomWindow(TRoomPartMakers makers);
