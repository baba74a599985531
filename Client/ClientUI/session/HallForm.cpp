/*
 * Builds the hall main window: an info and tool bar over an embedded browser. It opens the hall
 * connection and creates a THallSession that is given this window as its IHallSessionView. Methods
 * such as ShowLoginError, CompleteLogin and LoginAccepted pass results on to the login window or
 * fill the bar. Room addresses clicked in the hall browser are cancelled and handed to the room
 * entry logic on a later event-loop turn, with this window passed along. OpenRoom creates room
 * windows through the factory and feeds each one the session's room servers. Open rooms are held
 * by guarded pointers so that closed ones can be pruned.
 */
#include "session/HallForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "common/Cipher.h"
#include "common/CodeTables.h"
#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/NetUtils.h"
#include "foundation/APIUtils.h"
#include "foundation/AppPaths.h"
#include "foundation/Globals.h"
#include "foundation/ProgramStart.h"
#include "foundation/ResModule.h"
#include "foundation/SkinData.h"
#include "foundation/UserPaths.h"
#include "session/ExitMessagebox.h"
#include "session/HideLogon.h"
#include "session/LoginHintForm.h"
#include "session/NetChooseForm.h"
#include "session/RoomWindowInf.h"
#include "session/SessionWidgets.h"
#include "session/WebBrowser.h"

namespace {

// A function-local static, so the hook exists before any hall is made; FormCreate runs it on each
// new hall.
std::function<void(TfrmHall&)>& CreationHook() {
    static std::function<void(TfrmHall&)> hook;
    return hook;
}

constexpr std::uint16_t kDebugHallValue = 65042;
constexpr std::size_t kMaxRoomSnapshot = 255;

// Steady-clock milliseconds cut to 32 bits, so the value wraps after 2^32 ms (about 49.7 days) and
// turns negative halfway there.
std::int32_t TickCount() {
    using namespace std::chrono;
    return static_cast<std::int32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void TfrmHall::SetCreationHook(std::function<void(TfrmHall&)> hook) {
    CreationHook() = std::move(hook);
}

TfrmHall::TfrmHall(IApplication* application, QWidget* parent) : QMainWindow(parent) {
    BuildForm();
    // A failed open still yields a session, but it gets a null connection and so works without a
    // socket.
    const bool connected = connection_.Open(application);
    THallSession::TEnvironment env;
    env.LoadServers = [] {
        return LoadHallServerList(DeploymentFilePath("loginsl.dat"), &ResolveHost);
    };
    env.Resolve = &ResolveHost;
    env.ProgramVersion = ProgramVersion();
    env.MacAddress = &GetMacAddress;
    env.TickCount = &TickCount;
    session_ = std::make_unique<THallSession>(static_cast<IHallSessionView&>(*this),
                                              connected ? &connection_ : nullptr, std::move(env));
    // Attach follows the session's creation; until a session is attached, the sink drops socket
    // events.
    connection_.Attach(session_.get());
    FormCreate();
}

TfrmHall::~TfrmHall() {
    // The lock is released and the socket closed first, while the session still exists.
    ReleaseAccountLock();
    connection_.Close();
    // A login hint parented to the hall is deleted with it by Qt, so the pointer is cleared.
    if (LoginHint && LoginHint->parent() == this)
        LoginHint = nullptr;
}

void TfrmHall::BuildForm() {
    setObjectName("frmHall");
    setWindowTitle(QString::fromUtf8("大厅"));
    setMinimumSize(720, 480);
    setFont(QFont(QString::fromUtf8("宋体"), 9));

    contents_ = new QWidget(this);
    setCentralWidget(contents_);
    auto* column = new QVBoxLayout(contents_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnlTop = new QFrame(contents_);
    pnlTop->setObjectName("pnlTop");
    SetSkinName(pnlTop, "panel_hall_top");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(8, 6, 8, 6);
    imgHead = new QLabel(pnlTop);
    imgHead->setObjectName("imgHead");
    imgHead->setFixedSize(60, 60);
    imgHead->setCursor(Qt::PointingHandCursor);
    imgHead->setFrameShape(QFrame::Box);
    // The hall filters the head picture's events, so a release on it opens the user's info page.
    imgHead->installEventFilter(this);
    top->addWidget(imgHead);

    auto* info = new QGridLayout;
    info->setHorizontalSpacing(4);
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), pnlTop);
        l->setObjectName(name);
        return l;
    };
    Label3 = label("Label3", "欢迎您：");
    lbName = label("lbName", "");
    Label4 = label("Label4", "金  币：");
    lbGoldScore = label("lbGoldScore", "");
    Label5 = label("Label5", "积  分：");
    lbGiftScore = label("lbGiftScore", "");
    Label6 = label("Label6", "等  级：");
    lbLevel = label("lbLevel", "");
    info->addWidget(Label3, 0, 0);
    info->addWidget(lbName, 0, 1, 1, 3);
    info->addWidget(Label4, 1, 0);
    info->addWidget(lbGoldScore, 1, 1);
    info->addWidget(Label5, 1, 2);
    info->addWidget(lbGiftScore, 1, 3);
    info->addWidget(Label6, 2, 0);
    info->addWidget(lbLevel, 2, 1, 1, 3);
    info->setColumnMinimumWidth(1, 80);
    top->addLayout(info);
    top->addStretch();

    // Image buttons: their pictures come from the navigation strip (and the
    // skin); without either they carry a word so the bar stays usable.
    struct Tool {
        QToolButton** button;
        const char* name;
        const char* skin;
        const char* fallback;
    } tools[] = {
        {&btnHomePage, "btnHomePage", "toolbutton_hall_tool1", "首页"},
        {&btnHT, "btnHT", "toolbutton_hall_tool2", "工具"},
        {&btnExchange, "btnExchange", "toolbutton_hall_tool3", "兑换"},
        {&btnAddGoldScore, "btnAddGoldScore", "toolbutton_hall_tool4", "充值"},
        {&btnHelp, "btnHelp", "toolbutton_hall_tool5", "帮助"},
        {&btnNetChoose, "btnNetChoose", "toolbutton_hall_tool6", "网络"},
        {&btnUpdateUserInfo, "btnUpdateUserInfo", "toolbutton_hall_vip", "资料"},
    };
    int index = 0;
    for (const Tool& t : tools) {
        auto* b = new QToolButton(pnlTop);
        b->setObjectName(t.name);
        b->setAutoRaise(true);
        // Button n takes picture n of the navigation strip, so the table's order must match the
        // strip; a short strip leaves the later buttons showing their word.
        if (gResModule && index < gResModule->imgLstNavigation.Count()) {
            b->setIcon(QIcon(gResModule->imgLstNavigation.Pixmap(index)));
            b->setIconSize(QSize(42, 41));
        } else {
            b->setText(QString::fromUtf8(t.fallback));
        }
        SetSkinName(b, t.skin);
        top->addWidget(b);
        *t.button = b;
        ++index;
    }

    edtRoomID = new QLineEdit(pnlTop);
    edtRoomID->setObjectName("edtRoomID");
    edtRoomID->setFixedWidth(70);
    btnInRoom = new QPushButton(QString::fromUtf8("进房间"), pnlTop);
    btnInRoom->setObjectName("btnInRoom");
    btnDebug = new QPushButton(QString::fromUtf8("调试"), pnlTop);
    btnDebug->setObjectName("btnDebug");
    // The room-number box and the two debug buttons stay hidden unless FormCreate finds the debug
    // ini file.
    for (QWidget* w : std::initializer_list<QWidget*>{edtRoomID, btnInRoom, btnDebug}) {
        w->hide();
        top->addWidget(w);
    }
    column->addWidget(pnlTop);

    pnlclient = new QFrame(contents_);
    pnlclient->setObjectName("pnlclient");
    auto* client = new QVBoxLayout(pnlclient);
    client->setContentsMargins(0, 0, 0, 0);
    wbHall = new TWebBrowser(pnlclient);
    wbHall->setObjectName("wbHall");
    // The browser's before-navigate hook decides which links the hall takes over as room commands.
    wbHall->SetBeforeNavigate([this](const QUrl& url) { return wbHallBeforeNavigate2(url); });
    client->addWidget(wbHall);
    column->addWidget(pnlclient, 1);

    // Builds one click handler per web address entry, capturing the entry by value.
    auto open = [this](int entry) {
        return [this, entry] { OpenWebPage(this, WebAddress(entry)); };
    };
    connect(btnHomePage, &QToolButton::clicked, this, open(0));
    connect(btnHT, &QToolButton::clicked, this, open(2));
    connect(btnExchange, &QToolButton::clicked, this, open(15));
    // The add-gold address takes the user and a room owner; the hall has
    // no room, so the owner is 0.
    connect(btnAddGoldScore, &QToolButton::clicked, this, [this] {
        OpenWebPage(
            this, FormatWebAddress(4, {static_cast<long long>(session_->User().UserNumber), 0LL}));
    });
    connect(btnHelp, &QToolButton::clicked, this, open(16));
    connect(btnNetChoose, &QToolButton::clicked, this, &TfrmHall::btnNetChooseClick);
    connect(btnUpdateUserInfo, &QToolButton::clicked, this, &TfrmHall::OpenUserInfo);
    connect(btnInRoom, &QPushButton::clicked, this, &TfrmHall::btnInRoomClick);
    connect(btnDebug, &QPushButton::clicked, this, &TfrmHall::btnDebugClick);
}

void TfrmHall::FormCreate() {
    // A server list that fails to load is reported as a damaged install, but the form is still set
    // up.
    if (!session_->LoadServerList())
        ShowMessage(this, THallSession::TextDamagedInstall(), Utf8ToGbk("错误"),
                    QMessageBox::Critical);
    const std::string debugIni = DeploymentFilePath("loginRoomIP.ini");
    if (QFile::exists(QString::fromStdString(debugIni))) {
        IniFile ini(debugIni);
        debugRoomServer_ = ini.ReadString("Room", "IP", "127.0.0.1");
        edtRoomID->setText(Qt8(ini.ReadString("Room", "RoomID", "1002")));
        edtRoomID->show();
        btnInRoom->show();
        btnDebug->show();
    }
    // The hook runs after the debug controls are set, so it sees the finished form.
    if (CreationHook())
        CreationHook()(*this);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
}

std::string TfrmHall::PasswordDigest() const {
    // Computed on each call from the login window's current password text.
    return Md5Hex(PasswordText());
}
std::string TfrmHall::AccountText() const {
    // Both read from the login window; without one they give empty strings.
    return login_ ? login_->AccountText() : std::string();
}
std::string TfrmHall::PasswordText() const {
    return login_ ? login_->PasswordText() : std::string();
}

void TfrmHall::BeginLogin() {
    session_->BeginLogin();
}

bool TfrmHall::AcquireAccountLock(const std::string& account) {
    return lock_.Acquire(WebAddress(0), account);
}

void TfrmHall::ReleaseAccountLock() {
    lock_.Release();
}

void TfrmHall::ShowLoginError(const std::string& text) {
    if (login_)
        login_->ShowLoginError(text);
}

void TfrmHall::CompleteLogin(int outcome) {
    if (login_)
        login_->CompleteLogin(outcome);
}

void TfrmHall::VersionMismatch() {
    // Whatever the answer, the hall closes; only a yes with a login window present hides that
    // window and shows the update dialog.
    QWidget* owner = login_ ? static_cast<QWidget*>(login_) : this;
    if (AskYesNo(owner, Utf8ToGbk("您的软件需要更新才能够正常登录，请选择“是”"), Utf8ToGbk("提示"),
                 QMessageBox::Information) &&
        login_) {
        login_->hide();
        login_->ShowUpdateDialog();
    }
    close();
}

void TfrmHall::LoginAccepted(const THallUser& user) {
    // The hall page gets the user number and password digest through web address 3.
    wbHall->Navigate(FormatWebAddress(3, {std::to_string(user.UserNumber), PasswordDigest()}));
    setWindowTitle(QString::fromUtf8("大厅(%1)").arg(Qt8(user.NickName)));
    UserLineType = user.LineType;
    CurrentConfigPath = UserDataPath("Users/" + std::to_string(user.UserNumber) + "/Config.dat");
    // The face index is checked against the face list, so an out-of-range face leaves the picture
    // unchanged.
    if (gResModule && user.Face >= 0 && user.Face < gResModule->FaceList.Count())
        imgHead->setPixmap(gResModule->FaceList.Pixmap(user.Face));
    lbGoldScore->setText(QString::number(user.Gold));
    lbGiftScore->setText(QString::number(user.GiftPoints));
    lbName->setText(QString("%1(%2)").arg(Qt8(user.NickName)).arg(user.UserNumber));
    lbLevel->setText(Qt8(HallLevelText(user.Role, user.Level, user.Star)));
}

void TfrmHall::OpenUserInfo() {
    OpenWebPage(this, FormatWebAddress(17, {static_cast<long long>(session_->User().UserNumber),
                                            PasswordDigest()}));
}

bool TfrmHall::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgHead && event->type() == QEvent::MouseButtonRelease) {
        OpenUserInfo();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmHall::wbHallBeforeNavigate2(const QUrl& url) {
    // Quotes and blanks of the command arrive percent-encoded.
    const std::string address = Gbk(QUrl::fromPercentEncoding(url.toEncoded()));
    // An address outside the room scheme returns false and the browser navigates normally; room
    // addresses are cancelled and handled here.
    if (!ParseRoomAddress(address).IsRoomScheme)
        return false;
    // The prompts run their own loops; not inside the browser's callback.
    QTimer::singleShot(0, this, [this, address] {
        entry_.Navigate(address, session_->User().Role, session_->User().Level, *this);
    });
    return true;
}

IRoomWindow* TfrmHall::FindRoom(std::int32_t roomId) {
    // Rooms whose window is already gone are skipped even before OpenRoomCount prunes them.
    for (const TOpenRoom& r : rooms_)
        if (r.window && r.room->RoomId() == roomId)
            return r.room;
    return nullptr;
}

int TfrmHall::OpenRoomCount() {
    // Counting also drops entries whose window Qt has already deleted.
    std::erase_if(rooms_, [](const TOpenRoom& r) { return r.window.isNull(); });
    return static_cast<int>(rooms_.size());
}

bool TfrmHall::BringRoomToFront(std::int32_t roomId) {
    IRoomWindow* room = FindRoom(roomId);
    if (!room)
        return false;
    QWidget* w = room->Window();
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
    return true;
}

void TfrmHall::ShowInfo(const std::string& text) {
    ShowMessage(this, text, Utf8ToGbk("提示"), QMessageBox::Information);
}

int TfrmHall::AskHidden(bool& dontAskAgain) {
    // The hidden-entry dialog is made once and reused, so its check box keeps its state between
    // asks.
    if (!hideLogon_)
        hideLogon_ = new TfrmHideLogon(this);
    int result = hideLogon_->exec();
    dontAskAgain = hideLogon_->CheckBox1->isChecked();
    return result;
}

std::optional<std::string> TfrmHall::AskRoomPassword() {
    QInputDialog box(this);
    box.setWindowTitle(QString::fromUtf8("请输入房间密码"));
    box.setLabelText(QString::fromUtf8("密码"));
    box.setTextEchoMode(QLineEdit::Password);
    box.setOkButtonText(QString::fromUtf8("确定"));
    box.setCancelButtonText(QString::fromUtf8("取消"));
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    // The password comes back as GBK text; a cancelled box gives no value rather than an empty
    // string.
    return Gbk(box.textValue());
}

void TfrmHall::Log(const std::string& text) {
    WriteLog(text);
}

IRoomWindow* TfrmHall::CreateRoomWindow() {
    IRoomWindow* room = RoomWindowFactory()(this);
    // Only windows that were actually created are tracked, each as a guarded pointer to its widget
    // next to the room interface.
    if (room)
        rooms_.push_back({room->Window(), room});
    return room;
}

void TfrmHall::PrepareRoom(IRoomWindow& room) {
    // The handler holds the hall by a guarded pointer, so a room that closes after the hall is
    // gone does nothing.
    room.SetCloseHandler([hall = QPointer<TfrmHall>(this)](TGiftStatistic& statistic) {
        if (hall)
            hall->ShowMyGifts(statistic);
    });
}

void TfrmHall::OpenRoom(const TRoomCommand& room, bool hidden, const std::string& password) {
    // An already open room returns without any message.
    if (FindRoom(room.RoomId))
        return;
    const THallUser& user = session_->User();
    // OpenRoomCount prunes closed rooms first, so the limit counts only live room windows.
    if (!RoomAllowed(user.Level, user.Role, OpenRoomCount()))
        return;
    if (!RoomWindowFactory()) {
        WriteLog("no room window available; room " + std::to_string(room.RoomId) + " not opened");
        return;
    }
    // The hint covers the disabled contents, and processEvents paints it before the room window is
    // built.
    if (!LoginHint)
        LoginHint = new TfrmLoginHint(this, contents_);
    contents_->setEnabled(false);
    LoginHint->show();
    QCoreApplication::processEvents();
    IRoomWindow* window = CreateRoomWindow();
    if (!window) {
        ShowMessage(this, Utf8ToGbk("重要组件丢失，创建房间失败，请重新安装软件！"),
                    Utf8ToGbk("错误"), QMessageBox::Critical);
        LoginHint->hide();
        return;
    }
    // The hint is given the new window. Each room server from the session is added in list order,
    // and then the reconnect interval, derived from the server count, is set.
    LoginHint->AttachRoom(window->Window());
    PrepareRoom(*window);
    const auto& servers = session_->RoomServers();
    for (const TRoomServer& s : servers)
        window->AddRoomServer(s.Address, s.Port);
    window->SetReconnectInterval(RoomReconnectInterval(servers.size()));
    window->OpenRoom(room.RoomId, user.UserNumber, hidden, room.HallValue, PasswordDigest(),
                     password);
}

// The debug entry skips the open-room check, the level check and the hint, and connects to the
// single server from the debug ini with the fixed debug hall value.
void TfrmHall::btnInRoomClick() {
    if (!RoomWindowFactory()) {
        WriteLog("no room window available for the debug entry");
        return;
    }
    IRoomWindow* window = CreateRoomWindow();
    if (!window)
        return;
    PrepareRoom(*window);
    window->AddRoomServer(ResolveHost(debugRoomServer_));
    // Text that is not a number gives room 0 through toInt.
    window->OpenRoom(edtRoomID->text().trimmed().toInt(), session_->User().UserNumber,
                     entry_.HiddenEntry(), kDebugHallValue, PasswordDigest(),
                     entry_.RoomPassword());
}

void TfrmHall::btnDebugClick() {
    // The debug window shows the day's log.
    if (!debugWindow_) {
        auto* memo = new QPlainTextEdit(this);
        memo->setWindowFlag(Qt::Window);
        memo->setReadOnly(true);
        memo->setWindowTitle(QString::fromUtf8("调试"));
        memo->resize(640, 400);
        debugWindow_ = memo;
    }
    // Only the log for the current date is read; a file that cannot be opened leaves the window's
    // previous text.
    QFile log(QString::fromStdString(LogFilePath(QDateTime::currentDateTime())));
    if (log.open(QIODevice::ReadOnly))
        static_cast<QPlainTextEdit*>(debugWindow_)->setPlainText(Qt8(log.readAll().toStdString()));
    debugWindow_->show();
    debugWindow_->raise();
}

void TfrmHall::btnNetChooseClick() {
    if (!netChoose_)
        netChoose_ = new TfrmNetChoose(this);
    netChoose_->exec();
}

void TfrmHall::ShowMyGifts(TGiftStatistic& statistic) {
    if (ShowMyGiftsHook())
        ShowMyGiftsHook()(this, statistic);
}

void TfrmHall::CloseAllRooms() {
    // Closing a room can change rooms_, so live windows are copied first and each is checked again
    // before close; at most 255 are taken per call.
    std::vector<QPointer<QWidget>> snapshot;
    for (const TOpenRoom& r : rooms_) {
        if (r.window)
            snapshot.push_back(r.window);
        if (snapshot.size() == kMaxRoomSnapshot)
            break;
    }
    for (const auto& w : snapshot)
        if (w)
            w->close();
    // Prunes the closed rooms from the list.
    OpenRoomCount();
}

void TfrmHall::showEvent(QShowEvent* event) {
    // The hint is made on first show if OpenRoom has not made it yet.
    if (!LoginHint)
        LoginHint = new TfrmLoginHint(this, contents_);
    QMainWindow::showEvent(event);
}

void TfrmHall::closeEvent(QCloseEvent* event) {
    // Only a logged-in user is asked, and only once: closeConfirmed_ keeps a second close from
    // asking again.
    if (session_->LoggedIn() && !closeConfirmed_) {
        if (!exitMsg_)
            exitMsg_ = new TfrmExitMsg(this);
        const int result = exitMsg_->exec();
        // Result 6 starts a new copy of the program and then closes, result 1 just closes, and any
        // other result keeps the hall open.
        if (result == 6) {
            // Without this process's descriptors: its browser helpers end with it.
            StartProgramClean(ProgramFilePath());
        } else if (result != 1) {
            event->ignore();
            return;
        }
        closeConfirmed_ = true;
    }
    CloseAllRooms();
    event->accept();
    // The message loop runs only while the hall is shown; during the login
    // the program entry ends on the login window's result.
    if (isVisible())
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
