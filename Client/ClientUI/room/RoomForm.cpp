/*
 * Builds and runs the frameless room window. The constructor lays out the widgets, loads the seal
 * pictures and calls Initialise, which makes the program's parts, loads the session with sink_ and
 * wires the buttons and chat panes; when the session load fails, Created() stays false and the
 * registered factory deletes the window. Chat lines are routed to the public or private pane, and
 * user selections go to the chat and gift parts. The close path hands the gift statistics to the
 * close handler. Message boxes and the clock can be replaced through static hooks.
 */
#include "room/RoomForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <filesystem>
#include <system_error>

#include "av/AVShowFrame.h"
#include "av/ControlFrame.h"
#include "chat/ChatFormat.h"
#include "chat/HTMLRoomNote.h"
#include "chat/HtmlChatEdit.h"
#include "chat/HtmlChatView.h"
#include "chat/MaskOffSet.h"
#include "common/IniFile.h"
#include "common/Ranks.h"
#include "foundation/APIUtils.h"
#include "foundation/AppPaths.h"
#include "foundation/Globals.h"
#include "foundation/ResModule.h"
#include "foundation/UserPaths.h"
#include "gifts/GiftStatistic.h"
#include "room/RoomClock.h"
#include "room/RoomNotices.h"
#include "room/RoomTexts.h"
#include "room/users/UserInfoForm.h"
#include "room/users/UserListPanel.h"
#include "room/users/UserMenuController.h"
#include "session/LoginHintForm.h"
#include "session/SessionWidgets.h"

namespace {

// A function-local static, so it exists before any room does. When it is set, ShowBox hands every
// box to it instead of running a modal QMessageBox.
TfrmRoom::TMessageBox& BoxHandler() {
    static TfrmRoom::TMessageBox handler;
    return handler;
}

// Does nothing when no LoginHint window exists; the UTF-8 text goes through RoomText before it is
// shown.
void SetHint(const char* utf8) {
    if (LoginHint != nullptr) {
        LoginHint->SetHintText(RoomText(utf8));
    }
}

void HideHint() {
    if (LoginHint != nullptr) {
        LoginHint->hide();
    }
}

// Uses the error_code overload, so a missing or unreadable path gives false rather than throwing.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

}  // namespace

void TfrmRoom::SetMessageBoxHandler(TMessageBox handler) {
    BoxHandler() = std::move(handler);
}

void TfrmRoom::SetTickSourceForTests(std::function<std::int64_t()> ticks) {
    SetRoomTickSource(std::move(ticks));
}

// Goes through RoomClock, so a source set with SetTickSourceForTests also moves the shake pacing
// and its animation.
std::int64_t TfrmRoom::Now() {
    return RoomNow();
}

// ---------------------------------------------------------------- links

class TfrmRoom::TLinkTarget : public IChatLinkTarget {
  public:
    // Gives RunChatLink access to the user list and the private pane without exposing the rest of
    // the room.
    explicit TLinkTarget(TfrmRoom& room) : room_(room) {}
    void SelectUserById(std::int32_t userId) override {
        room_.ui_.pnlUserList->SelectUserById(userId);
    }
    void PrivateElementToText(const std::string& elementId) override {
        room_.ui_.hcvPrivate->RewriteElement(elementId, TElementRewrite::InnerToText);
    }
    void PrivateElementEmpty(const std::string& elementId) override {
        room_.ui_.hcvPrivate->RewriteElement(elementId, TElementRewrite::EmptyInner);
    }

  private:
    TfrmRoom& room_;
};

// ---------------------------------------------------------------- creation

TfrmRoom::TfrmRoom(QWidget* owner, std::unique_ptr<IRoomEngineSource> source,
                   const TRoomPartMakers& makers)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      owner_(owner),
      session_(std::move(source), *this),
      sink_(*this) {
    // An accepted close frees the window, so the destructor runs after closeEvent has already
    // closed the session.
    setAttribute(Qt::WA_DeleteOnClose);
    SetHint("正在创建房间...");
    BuildRoomLayout(*this, session_.Roster(), ui_);

    // Cleared so that the first shake has no earlier tick for CheckShake to measure against.
    lastShakeTick_.reset();
    ui_.TimerShake->setInterval(40);

    SetHint("正在读取房间资源...");
    // The loader returns an index in imgSeal, or -1 when there is no resource module or the bitmap
    // cannot be read.
    SealCatalogue().Load(AppPath("Seal") + "/", [](const std::string& path) {
        if (gResModule == nullptr)
            return -1;
        QImage bitmap(QString::fromLocal8Bit(path.c_str()));
        if (bitmap.isNull())
            return -1;
        // Seal bitmaps are opaque; their bottom-left pixel is the clear colour.
        return gResModule->imgSeal.Add(bitmap, bitmap.pixelColor(0, bitmap.height() - 1));
    });

    SetHint("正在初始化房间数据...");
    Initialise(makers);
}

// When closeEvent already ran, session_.Closing() is true and this step is skipped, so the session
// is never closed twice.
TfrmRoom::~TfrmRoom() {
    if (!session_.Closing()) {
        // Destroyed without a close (the program ends): leave all the same.
        session_.Close();
        StopVideo();
        session_.Roster().ClearUsers();
    }
    // The user-info window was created without a parent, so the room deletes it here.
    delete frmUserInfo_.data();
    video_.reset();
    giftStatistic_.reset();
    // The list widget outlives the session's roster (children go last).
    ui_.pnlUserList->DetachRoster();
}

void TfrmRoom::Initialise(const TRoomPartMakers& makers) {
    // 1: the parts the program brings (the chat frame, gifts, ...); notes and
    // tips go to the room's own strips unless a part takes them.
    tips_ = ui_.pnlRollingTip;
    // The lambda reads tips_ each time it is called, so a tips panel given later through
    // UseChatPanes takes over the notices.
    parts_.SetNotices(std::make_unique<TRoomNotices>([this] { return tips_; }, *ui_.HTMLRoomNote));
    parts_.Make(makers, *this);
    // 2
    giftStatistic_ = std::make_unique<TGiftStatistic>();
    linkTarget_ = std::make_unique<TLinkTarget>(*this);
    // 3
    if (!session_.Load(&sink_)) {
        created_ = false;
        return;
    }
    // 4, 5: the frames and the mic strip.
    IRoomFrameEvents& frameEvents = *this;
    video_ =
        std::make_unique<TRoomVideo>(*this, ui_.Frames, *ui_.frameUserCtr, session_, frameEvents);
    // 7
    userMenu_ = std::make_unique<TUserMenuController>(*this, *ui_.pnlUserList, session_, parts_);
    // Without a resource module the user list keeps no image lists.
    if (gResModule != nullptr) {
        ui_.pnlUserList->SetImages(&gResModule->imgLstUserOrder, &gResModule->PngSeal,
                                   &gResModule->pngUserList);
    }
    Wire();
    // 8
    WirePanes();
    // The room's own editor sends nothing: sending comes with the chat frame.
    if (!ui_.hceChat->OnEnterChat)
        ui_.hceChat->OnEnterChat = [] {};
    // 9
    const std::string noteBack = AppPath("Dat/NoteBK.bmp");
    // When the background bitmap is missing, an empty path is passed and only the colour is used.
    ui_.HTMLRoomNote->InitRoomNote(FileExists(noteBack) ? noteBack : std::string(), "#FEE9BC");
    // 10
    ui_.ChatHorn->InitPage();
    created_ = true;
}

void TfrmRoom::Wire() {
    connect(ui_.TimerShake, &QTimer::timeout, this, [this] { TimerShakeTimer(); });
    connect(ui_.frameUserCtr->btnAdvanceSet, &QToolButton::clicked, this,
            [this] { parts_.AVSettings().ShowExpertSettings(); });
    connect(ui_.btnRoomOwnerSetting, &QToolButton::clicked, this, [this] {
        // Any role below deputy gets an error box and the room settings stay closed.
        if (session_.MyRole() < rank::role::kDeputy) {
            ShowBox(this, RoomText("您不是本房间房主，不能查看房间信息！"), "提示",
                    TBoxIcon::Error);
            return;
        }
        parts_.Settings().OpenRoomSettings();
    });
    connect(ui_.btnShakeSomeBody, &QToolButton::clicked, this, [this] { ShakeSomeBody(); });
    connect(ui_.btnLookMe, &QToolButton::clicked, this,
            [this] { ui_.pnlUserList->LocateUser(MyUserId()); });
    connect(ui_.btnModifyInfo, &QToolButton::clicked, this,
            [this] { parts_.Chat().ModifyMyInfo(); });
    connect(ui_.btnAddCards, &QToolButton::clicked, this, [this] {
        const TRoomInfo* room = session_.GetRoomInfo();
        // With no room info, the owner id sent in the address is 0.
        const std::int32_t owner = room != nullptr ? room->OwnerID.Get() : 0;
        const std::string address = FormatWebAddress(
            4, {WebArg(static_cast<long long>(MyUserId())), WebArg(static_cast<long long>(owner))});
        OpenWebPage(this, address);
    });
    // Picking a user in the list makes them both the chat target and a gift recipient.
    ui_.pnlUserList->OnSelectUser = [this](const TRoomUser*, std::int32_t user,
                                           const std::string& nick) {
        parts_.Chat().SelectChatTarget(user, nick);
        parts_.Gifts().AddRecipient(user, nick);
    };
    ui_.pnlUserList->OnSelectUserToGift = [this](const TRoomUser*, std::int32_t user,
                                                 const std::string& nick) {
        SelectToGift(user, nick);
    };
}

// Called again from UseChatPanes, because a part may replace the panes after the first wiring.
void TfrmRoom::WirePanes() {
    for (THtmlChatView* pane : {ui_.hcvPublic, ui_.hcvPrivate}) {
        pane->OnSelect = [this](const std::string& target) { ChatLinkSelected(target); };
        pane->OnSelectToGift = [this](int user, const std::string& nick) {
            SelectToGift(user, nick);
        };
        pane->OnSelectToChat = [this](int user, const std::string& nick) {
            SelectToChat(user, nick);
        };
        pane->OnFindinUserList = [this](int user, const std::string&) { FindInUserList(user); };
    }
}

// A null widget is ignored. Otherwise the widget is reparented into the layout of the strip chosen
// by place, then shown.
void TfrmRoom::PlacePart(TRoomPartPlace place, QWidget* widget) {
    if (widget == nullptr)
        return;
    switch (place) {
        case TRoomPartPlace::ChatFrame:
            // The chat frame replaces the room's own panes and editor.
            ui_.defaultChat->hide();
            widget->setParent(ui_.frameChatView);
            ui_.frameChatView->layout()->addWidget(widget);
            break;
        case TRoomPartPlace::GiftPanel:
            widget->setParent(ui_.pnlGift);
            ui_.pnlGift->layout()->addWidget(widget);
            break;
        case TRoomPartPlace::RoomNote:
            widget->setParent(ui_.pnlRoomNote);
            ui_.pnlRoomNote->layout()->addWidget(widget);
            break;
    }
    widget->show();
}

// A null argument keeps the room's own widget for that slot. The panes are rewired either way, so
// the replacements get the same callbacks.
void TfrmRoom::UseChatPanes(THtmlChatView* publicPane, THtmlChatView* privatePane,
                            THtmlChatEdit* editor, TRollingTipPanel* tips) {
    if (tips != nullptr)
        tips_ = tips;
    if (publicPane != nullptr)
        ui_.hcvPublic = publicPane;
    if (privatePane != nullptr)
        ui_.hcvPrivate = privatePane;
    if (editor != nullptr)
        ui_.hceChat = editor;
    WirePanes();
}

void TfrmRoom::ShowBox(QWidget* owner, const std::string& text, const char* caption,
                       TBoxIcon icon) {
    if (BoxHandler()) {
        BoxHandler()(owner, text, RoomText(caption), icon);
        return;
    }
    QMessageBox box(icon == TBoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    GbkToQt(RoomText(caption)), GbkToQt(text), QMessageBox::Ok, owner);
    // The OK button's caption is set by hand, whatever the Qt translation is.
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8("确定"));
    box.exec();
}

// ---------------------------------------------------------------- hall

void TfrmRoom::SetCloseHandler(std::function<void(TGiftStatistic&)> handler) {
    closeHandler_ = std::move(handler);
}

void TfrmRoom::AddRoomServer(std::uint32_t address, std::uint16_t port) {
    session_.AddRoomServer(address, port);
}

void TfrmRoom::SetReconnectInterval(int milliseconds) {
    session_.SetReconnectInterval(milliseconds);
}

void TfrmRoom::OpenRoom(std::int32_t roomId, std::int32_t userId, bool hidden,
                        std::uint16_t hallValue, const std::string& passwordDigest,
                        const std::string& roomPassword) {
    session_.OpenRoom(roomId, userId, hidden, hallValue, passwordDigest, roomPassword);
}

void TfrmRoom::SetPasswordDigest(const std::string& digest) {
    session_.SetPasswordDigest(digest);
}

// ---------------------------------------------------------------- session

void TfrmRoom::ShowProgress(const char* utf8Text) {
    SetHint(utf8Text);
}

void TfrmRoom::StopVideo() {
    if (video_)
        video_->StopAll();
}

// The box is owned by the room, while RefuseEntry's box is owned by owner_. Both then close the
// window, which runs closeEvent.
void TfrmRoom::FinalDisconnection(const std::string& text) {
    ShowBox(this, text, "提示", TBoxIcon::Information);
    close();
}

void TfrmRoom::RefuseEntry(const std::string& text) {
    ShowBox(owner_, text, "登录失败", TBoxIcon::Error);
    close();
}

// The window is made once and refilled on later calls. It is application-modal but shown with
// show(), so this returns at once.
void TfrmRoom::ShowUserDetails(const TUserDetails& details) {
    if (!frmUserInfo_) {
        // Its own window on the desktop; the room frees it.
        frmUserInfo_ = new TfrmUserInfo(nullptr);
        frmUserInfo_->setWindowModality(Qt::ApplicationModal);
    }
    frmUserInfo_->Fill(details);
    // Modal without a nested loop: the engine's callback returns at once.
    frmUserInfo_->show();
    frmUserInfo_->raise();
}

// The loader returns an index in PngSeal, or -1 when there is no resource module or the PNG cannot
// be read.
int TfrmRoom::SealPicture(std::int32_t sealKey) {
    return SealCatalogue().PictureIndex(sealKey, [](const std::string& path) {
        if (gResModule == nullptr)
            return -1;
        QImage png(QString::fromLocal8Bit(path.c_str()));
        if (png.isNull())
            return -1;
        // PNG seals carry their own transparency; no colour is cleared.
        return gResModule->PngSeal.Add(png, QColor(1, 2, 3));
    });
}

// ---------------------------------------------------------------- lines

void TfrmRoom::ShowLine(const std::string& html, bool isPublic, std::uint16_t kind) {
    const TMaskQuery masked = [this](int maskKind) { return parts_.Chat().IsMasked(maskKind); };
    // Only the low byte of kind is passed on: for example, 0x0105 becomes 5. A nullopt result
    // means the line is dropped, for example by a chat mask that IsMasked reports or by
    // FilterWords.
    const std::optional<TRoutedLine> line =
        RouteChatLine(html, isPublic, static_cast<std::uint8_t>(kind & 0xFF), masked, FilterWords);
    if (!line) {
        return;
    }
    if (line->Pane == TChatPane::Public) {
        ui_.hcvPublic->AppendLine(line->Html);
    } else {
        ui_.hcvPrivate->AppendLine(line->Html);
        // A flashing private line alerts the taskbar only while the room is not the active window.
        if (line->Flash && !isActiveWindow()) {
            QApplication::alert(this);
        }
    }
    DebugLine(line->Html);
}

void TfrmRoom::ShowSystemLine(const std::string& text) {
    ShowLine(FormatSystemMessage(text), false, 0);
}

// Copies each roster entry into a part-facing record of id, nick, role, level and sort key, so
// parts never hold roster pointers.
std::vector<TRoomPartUser> TfrmRoom::RoomUsers() const {
    std::vector<TRoomPartUser> users;
    for (const auto& user : session_.Roster().UserList())
        users.push_back({user->UserID, user->NickName, user->Role, user->Level, user->SortKey});
    return users;
}

// Appends straight to the private pane with a trailing line break, skipping ShowLine's routing and
// masks.
void TfrmRoom::ShowSystemNotice(const std::string& text) {
    ui_.hcvPrivate->AppendLine(FormatSystemMessage(text) + "<BR>");
}

void TfrmRoom::ChatLinkSelected(const std::string& target) {
    RunChatLink(target, MyUserId(), session_.Engine(), *linkTarget_);
}

// ---------------------------------------------------------------- frames

void TfrmRoom::SelectToChat(std::int32_t user, const std::string& nickName) {
    // Picking yourself is ignored here and in SelectToGift.
    if (user == MyUserId())
        return;
    parts_.Chat().SelectChatTarget(user, nickName);
}

void TfrmRoom::SelectToGift(std::int32_t user, const std::string& nickName) {
    if (user == MyUserId())
        return;
    parts_.Gifts().AddRecipient(user, nickName);
}

void TfrmRoom::FindInUserList(std::int32_t user) {
    ui_.pnlUserList->LocateUser(user);
}

void TfrmRoom::CaptureVideo(const std::string& path) {
    ShowSystemNotice(RoomText("您拍的照片路径是: ") + path);
}

// Sends only when the gift part offers a quick gift and an engine exists. The pair's first and
// second values become SendGift's second and third arguments.
void TfrmRoom::GiveQuickGift(std::int32_t user) {
    const auto quick = parts_.Gifts().QuickGift();
    if (quick && session_.Engine() != nullptr)
        session_.Engine()->SendGift(user, quick->first, quick->second, "", 0);
}

void TfrmRoom::SelectGift(const QPoint& at) {
    parts_.Gifts().ShowQuickGift(at);
}

// ---------------------------------------------------------------- shake

void TfrmRoom::ShakeSomeBody() {
    const std::pair<std::int32_t, std::string> partner = parts_.Chat().ChatTarget();
    const std::int64_t now = Now();
    // A refusal from CheckShake is reported as a system line, and the last tick stays unchanged.
    // On success, the tick is stored before the shake is sent.
    if (auto refusal = CheckShake(session_.MyRole(), partner.first, now, lastShakeTick_)) {
        ShowSystemLine(ShakeRefusalText(*refusal));
        return;
    }
    lastShakeTick_ = now;
    ShowSystemLine(ShakeSentText(partner.second, partner.first));
    if (IClientEngine* engine = session_.Engine())
        engine->SendShake(partner.first);
    StartShake();
}

// Sets up the shake animation, whose 40 ms ticks drive TimerShakeTimer.
void TfrmRoom::StartShake() {
    // A shake already running keeps its home rectangle.
    if (!shake_.Running())
        shakeRect_ = geometry();
    shake_.Start(Now());
    ui_.TimerShake->start();
}

// Each tick moves the window by the step's offset. Once Tick returns nothing, the timer stops and
// the saved rectangle is restored, which undoes any drift.
void TfrmRoom::TimerShakeTimer() {
    if (auto step = shake_.Tick(Now())) {
        move(pos() + QPoint(step->Dx, step->Dy));
        return;
    }
    ui_.TimerShake->stop();
    setGeometry(shakeRect_);
}

// An unchanged font is a no-op. The new font is written only into a Config.dat that already
// exists; otherwise it lives only in UserFonts.
void TfrmRoom::ChangeFont(const std::string& font) {
    if (font == UserFonts.Chat)
        return;
    UserFonts.Chat = font;
    const std::string config = UserDataPath("Users/" + std::to_string(MyUserId()) + "/Config.dat");
    if (FileExists(config)) {
        IniFile(config).WriteString("Font", "Chat", font);
    }
}

// ---------------------------------------------------------------- window

void TfrmRoom::closeEvent(QCloseEvent* event) {
    // A second close while the session is closing is refused.
    if (session_.Closing()) {
        event->ignore();
        return;
    }
    session_.Close();
    // The manager itself stays until the window is freed: engine calls may
    // still arrive before then.
    if (video_)
        video_->CloseAll();
    if (closeHandler_)
        closeHandler_(*giftStatistic_);
    HideHint();
    event->accept();
}

void TfrmRoom::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FirstShow runs on the first show only; later shows, for example after a minimise, skip it.
    if (!shownOnce_) {
        shownOnce_ = true;
        FirstShow();
    }
}

void TfrmRoom::FirstShow() {
    const TMyInfo* me = GetMyInfo();
    if (me != nullptr && gResModule != nullptr) {
        const QPixmap face = gResModule->FaceList.Pixmap(me->Face.Get());
        if (!face.isNull())
            ui_.imgHead->setPixmap(face);
    }
    if (me != nullptr)
        ui_.lblName->setText(GbkToQt(me->NickName.Get()));
    ui_.hcvPublic->InitPage();
    parts_.Chat().ApplyChatFont(UserFonts.Chat);
    HideHint();
    // PlaceRoomWindow gets the available area, the full screen width and the current size, and the
    // window takes the rectangle it returns.
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const TRectI place = PlaceRoomWindow({area.left(), area.top(), area.width(), area.height()},
                                             screen->geometry().width(), width(), height());
        setGeometry(place.Left, place.Top, place.Width, place.Height);
    }
}

// Dragging the top bar or caption starts a system move only from the normal state. A double click
// toggles between maximised and normal.
bool TfrmRoom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_.pnlTop || watched == ui_.pnlCaption || watched == ui_.lblCaption) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && windowState() == Qt::WindowNoState &&
                windowHandle() != nullptr) {
                windowHandle()->startSystemMove();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            isMaximized() ? showNormal() : showMaximized();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Only the left, right and bottom margins resize; there is no top edge. For example, with width
// 800, a press at x of 800 minus kRoomResizeMargin or more picks the right edge.
void TfrmRoom::mousePressEvent(QMouseEvent* event) {
    // The frameless window resizes from its margins.
    const QPoint p = event->position().toPoint();
    Qt::Edges edges;
    if (p.x() < kRoomResizeMargin)
        edges |= Qt::LeftEdge;
    if (p.x() >= width() - kRoomResizeMargin)
        edges |= Qt::RightEdge;
    if (p.y() >= height() - kRoomResizeMargin)
        edges |= Qt::BottomEdge;
    if (event->button() == Qt::LeftButton && edges && windowHandle() != nullptr &&
        windowState() == Qt::WindowNoState) {
        windowHandle()->startSystemResize(edges);
        return;
    }
    QWidget::mousePressEvent(event);
}

// ---------------------------------------------------------------- registration

void RegisterRoomWindow(TRoomPartMakers makers) {
    // Each window is built with an empty engine source and the stored makers. A window whose
    // Created() is false is deleted, and the factory returns nullptr.
    SetRoomWindowFactory([makers = std::move(makers)](QWidget* owner) -> IRoomWindow* {
        auto* room = new TfrmRoom(owner, {}, makers);
        if (!room->Created()) {
            delete room;
            return nullptr;
        }
        return room;
    });
}
