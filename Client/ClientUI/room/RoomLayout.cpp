/*
 * Builds the room window's widget tree into a given window and records each widget in a
 * TRoomWidgets, so the room can reach and wire them afterwards. TRoomBuilder holds references to
 * the window, the roster and the widget struct for a single Build call. Build sets the window's
 * own properties, then stacks the caption bar and the top bar over a row of left, centre and right
 * columns; each Build* step creates its panel as a child of the window, fills its fields in the
 * struct and returns the panel to be laid out. Only the caption buttons, the window menu and the
 * title-to-caption link are connected here.
 */
#include "room/RoomLayout.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "av/AVShowFrame.h"
#include "av/ControlFrame.h"
#include "chat/HTMLRoomNote.h"
#include "chat/HtmlChatEdit.h"
#include "chat/HtmlChatView.h"
#include "chat/RollingTipPanel.h"
#include "foundation/ImageList.h"
#include "foundation/ResModule.h"
#include "foundation/SkinData.h"
#include "room/users/UserListPanel.h"
#include "session/AboutForm.h"

namespace {

// The left column's fixed width, and the tallest an AV frame may grow.
constexpr int kFrameWidth = 240;
constexpr int kFrameHeight = 200;

// Makes an auto-raised tool button owned by `parent`, with an object name and its text converted
// from UTF-8.
QToolButton* MakeToolButton(QWidget* parent, const char* name, const char* utf8Text) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(utf8Text));
    button->setAutoRaise(true);
    return button;
}

// A colour stored the Delphi way (0x00BBGGRR) as "#RRGGBB".
QString HtmlColour(std::uint32_t tcolor) {
    return QColorFromTColor(tcolor).name();
}

// Holds only references, so the window, roster and struct must outlive Build; every field it fills
// points to a widget parented, directly or indirectly, to the window.
class TRoomBuilder {
  public:
    TRoomBuilder(QWidget& window, TUserListModel& roster, TRoomWidgets& ui)
        : w_(window), roster_(roster), ui_(ui) {}
    void Build();

  private:
    QWidget* BuildCaption();
    QWidget* BuildTop();
    QWidget* BuildLeft();
    QWidget* BuildCentre();
    QWidget* BuildRight();

    QWidget& w_;
    TUserListModel& roster_;
    TRoomWidgets& ui_;
};

// The caption label must exist before the title connection at the end, so BuildCaption has to run
// before it.
void TRoomBuilder::Build() {
    w_.setObjectName("frmRoom");
    w_.setWindowTitle(QString::fromUtf8("房间"));
    w_.setMinimumSize(800, 480);
    w_.resize(1180, 740);
    SetSkinName(&w_, "form_room");
    // The skin data is applied only when the resource module exists; otherwise the window keeps
    // Qt's default look apart from its skin name.
    if (gResModule != nullptr) {
        gResModule->skinData2.ApplyTo(&w_);
    }

    auto* outer = new QVBoxLayout(&w_);
    // There is no top margin, so the caption bar reaches the top edge; the other three sides keep
    // a kRoomResizeMargin border to resize from.
    outer->setContentsMargins(kRoomResizeMargin, 0, kRoomResizeMargin, kRoomResizeMargin);
    outer->setSpacing(0);
    outer->addWidget(BuildCaption());
    outer->addWidget(BuildTop());

    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(3);
    body->addWidget(BuildLeft());
    // Only the centre column stretches, because the side columns have fixed widths. At the default
    // width of 1180, the centre gets 1180 - 8 (margins) - 240 - 215 - 6 (spacing) = 711 pixels.
    body->addWidget(BuildCentre(), 1);
    body->addWidget(BuildRight());
    outer->addLayout(body, 1);

    // The shake timer is only created here; its interval and its connection to the shake steps
    // come from the room.
    ui_.TimerShake = new QTimer(&w_);
    ui_.TimerShake->setObjectName("TimerShake");

    // The label is the connection's context object, so the connection ends if the label is
    // deleted. The next line copies the current title, because the signal reports only later
    // changes.
    QObject::connect(&w_, &QWidget::windowTitleChanged, ui_.lblCaption,
                     [label = ui_.lblCaption](const QString& title) { label->setText(title); });
    ui_.lblCaption->setText(w_.windowTitle());
}

QWidget* TRoomBuilder::BuildCaption() {
    // Holds the window-menu button, the caption label and the minimise, maximise and close
    // buttons; the label takes the spare width.
    ui_.pnlCaption = new QFrame(&w_);
    ui_.pnlCaption->setObjectName("pnlCaption");
    SetSkinName(ui_.pnlCaption, "panel_room_caption");
    auto* row = new QHBoxLayout(ui_.pnlCaption);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    ui_.btnSysMenu = new QToolButton(ui_.pnlCaption);
    ui_.btnSysMenu->setObjectName("btnSysMenu");
    SetSkinName(ui_.btnSysMenu, "button_caption_menu");
    ui_.lblCaption = new QLabel(ui_.pnlCaption);
    ui_.lblCaption->setObjectName("lblCaption");
    SetSkinName(ui_.lblCaption, "label_room_caption");
    auto* btnMin = new QToolButton(ui_.pnlCaption);
    SetSkinName(btnMin, "button_caption_min");
    auto* btnMax = new QToolButton(ui_.pnlCaption);
    SetSkinName(btnMax, "button_caption_max");
    auto* btnClose = new QToolButton(ui_.pnlCaption);
    btnClose->setObjectName("btnClose");
    SetSkinName(btnClose, "button_caption_close");
    row->addWidget(ui_.btnSysMenu);
    row->addWidget(ui_.lblCaption, 1);
    row->addWidget(btnMin);
    row->addWidget(btnMax);
    row->addWidget(btnClose);

    // The window menu: the about item with its command 99.
    ui_.popSystem = new QMenu(&w_);
    ui_.popSystem->addSeparator();
    QAction* about = ui_.popSystem->addAction(QString::fromUtf8("关于 岚拓科技 (&A)  "));
    about->setData(99);
    QWidget* window = &w_;
    // Each trigger creates a new about dialog as a child of the window and shows it without
    // blocking.
    QObject::connect(about, &QAction::triggered, window, [window] {
        auto* box = new TfrmAbout(window);
        box->show();
    });
    QObject::connect(ui_.btnSysMenu, &QToolButton::clicked, window,
                     [menu = ui_.popSystem, button = ui_.btnSysMenu] {
                         // The menu opens just under the button: the button's bottom-left corner
                         // mapped to screen coordinates.
                         menu->popup(button->mapToGlobal(button->rect().bottomLeft()));
                     });
    QObject::connect(btnMin, &QToolButton::clicked, window, &QWidget::showMinimized);
    QObject::connect(btnMax, &QToolButton::clicked, window, [window] {
        // Toggles between maximised and normal, according to the window's current state.
        window->isMaximized() ? window->showNormal() : window->showMaximized();
    });
    QObject::connect(btnClose, &QToolButton::clicked, window, &QWidget::close);
    // With these filters the window's eventFilter sees the caption bar's and the caption label's
    // events before they do.
    ui_.pnlCaption->installEventFilter(&w_);
    ui_.lblCaption->installEventFilter(&w_);
    return ui_.pnlCaption;
}

QWidget* TRoomBuilder::BuildTop() {
    // A single row holds the bold room name, the account and nickname labels, the owner button and
    // the room note.
    ui_.pnlTop = new QFrame(&w_);
    ui_.pnlTop->setObjectName("pnlTop");
    SetSkinName(ui_.pnlTop, "panel");
    auto* row = new QHBoxLayout(ui_.pnlTop);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);
    ui_.lblRoomName = new QLabel(ui_.pnlTop);
    ui_.lblRoomName->setObjectName("lblRoomName");
    QFont bold = ui_.lblRoomName->font();
    bold.setBold(true);
    ui_.lblRoomName->setFont(bold);
    ui_.lbID = new QLabel(ui_.pnlTop);
    ui_.lbID->setObjectName("lbID");
    ui_.lbName = new QLabel(ui_.pnlTop);
    ui_.lbName->setObjectName("lbName");
    ui_.btnRoomOwnerSetting = MakeToolButton(ui_.pnlTop, "btnRoomOwnerSetting", "室主");
    // The owner button starts hidden; nothing in the builder shows it.
    ui_.btnRoomOwnerSetting->hide();
    ui_.pnlRoomNote = new QWidget(ui_.pnlTop);
    ui_.pnlRoomNote->setObjectName("pnlRoomNote");
    auto* noteLayout = new QHBoxLayout(ui_.pnlRoomNote);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    ui_.HTMLRoomNote = new THTMLRoomNote(ui_.pnlRoomNote);
    ui_.HTMLRoomNote->setObjectName("HTMLRoomNote");
    // The room note stays 36 pixels high; its panel takes the rest of the row's width because it
    // is added with stretch 1.
    ui_.HTMLRoomNote->setFixedHeight(36);
    noteLayout->addWidget(ui_.HTMLRoomNote);
    row->addWidget(ui_.lblRoomName);
    row->addSpacing(12);
    row->addWidget(new QLabel(QString::fromUtf8("帐号："), ui_.pnlTop));
    row->addWidget(ui_.lbID);
    row->addSpacing(8);
    row->addWidget(new QLabel(QString::fromUtf8("昵称："), ui_.pnlTop));
    row->addWidget(ui_.lbName);
    row->addWidget(ui_.btnRoomOwnerSetting);
    row->addWidget(ui_.pnlRoomNote, 1);
    // Only the top bar itself is filtered; its child labels are not.
    ui_.pnlTop->installEventFilter(&w_);

    return ui_.pnlTop;
}

QWidget* TRoomBuilder::BuildLeft() {
    ui_.pnlLeft = new QWidget(&w_);
    ui_.pnlLeft->setObjectName("pnlLeft");
    // With the left column fixed at 240 wide, the AV frames fill that width.
    ui_.pnlLeft->setFixedWidth(kFrameWidth);
    auto* column = new QVBoxLayout(ui_.pnlLeft);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Creates one frame per slot of Frames, named frameAV1 to frameAV3. With equal stretch they
    // share the column's height, each between 80 and 200 pixels.
    for (std::size_t i = 0; i < ui_.Frames.size(); ++i) {
        auto* frame = new TframeAVShow(ui_.pnlLeft);
        frame->setObjectName(QString("frameAV%1").arg(i + 1));
        frame->setMinimumHeight(80);
        frame->setMaximumHeight(kFrameHeight);
        ui_.Frames[i] = frame;
        column->addWidget(frame, 1);
    }
    // The control frame goes under the video frames without stretch.
    ui_.frameUserCtr = new TframeControl(ui_.pnlLeft);
    column->addWidget(ui_.frameUserCtr);
    return ui_.pnlLeft;
}

QWidget* TRoomBuilder::BuildCentre() {
    // frameChatView is the container that stays. A chat frame later replaces defaultChat inside
    // it, and the pane pointers below then point elsewhere.
    ui_.frameChatView = new QWidget(&w_);
    ui_.frameChatView->setObjectName("frameChatView");
    auto* column = new QVBoxLayout(ui_.frameChatView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The room's own panes and editor, until a chat frame takes their place.
    ui_.defaultChat = new QWidget(ui_.frameChatView);
    auto* chat = new QVBoxLayout(ui_.defaultChat);
    chat->setContentsMargins(0, 0, 0, 0);
    chat->setSpacing(2);
    ui_.pnlRollingTip = new TRollingTipPanel(ui_.defaultChat);
    ui_.pnlRollingTip->setObjectName("pnlRollingTip");
    ui_.pnlRollingTip->setFixedHeight(24);
    chat->addWidget(ui_.pnlRollingTip);
    // The public pane is added first, the private pane second. A 3:2 stretch means 500 extra
    // pixels become 300 for public and 200 for private.
    ui_.chatSplitter = new QSplitter(Qt::Vertical, ui_.defaultChat);
    ui_.hcvPublic = new THtmlChatView(ui_.chatSplitter);
    ui_.hcvPublic->setObjectName("hcvPublic");
    ui_.hcvPrivate = new THtmlChatView(ui_.chatSplitter);
    ui_.hcvPrivate->setObjectName("hcvPrivate");
    ui_.chatSplitter->addWidget(ui_.hcvPublic);
    ui_.chatSplitter->addWidget(ui_.hcvPrivate);
    ui_.chatSplitter->setStretchFactor(0, 3);
    ui_.chatSplitter->setStretchFactor(1, 2);
    chat->addWidget(ui_.chatSplitter, 1);

    auto* toolbar = new QHBoxLayout();
    toolbar->setContentsMargins(2, 0, 2, 0);
    // The shake button is only created here; the room connects it.
    ui_.btnShakeSomeBody = MakeToolButton(ui_.defaultChat, "btnShakeSomeBody", "抖动");
    toolbar->addWidget(ui_.btnShakeSomeBody);
    toolbar->addStretch(1);
    chat->addLayout(toolbar);
    ui_.hceChat = new THtmlChatEdit(ui_.defaultChat);
    ui_.hceChat->setObjectName("hceChat");
    // The editor keeps a fixed height of 70 pixels under the toolbar.
    ui_.hceChat->setFixedHeight(70);
    chat->addWidget(ui_.hceChat);
    column->addWidget(ui_.defaultChat, 1);

    return ui_.frameChatView;
}

QWidget* TRoomBuilder::BuildRight() {
    ui_.pnlRight = new QWidget(&w_);
    ui_.pnlRight->setObjectName("pnlRight");
    // The right column is fixed at 215 wide, which leaves the window's spare width to the centre.
    ui_.pnlRight->setFixedWidth(215);
    auto* column = new QVBoxLayout(ui_.pnlRight);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    ui_.pnlUserInfo = new QWidget(ui_.pnlRight);
    ui_.pnlUserInfo->setObjectName("pnlUserInfo");
    auto* info = new QHBoxLayout(ui_.pnlUserInfo);
    info->setContentsMargins(2, 2, 2, 2);
    ui_.imgHead = new QLabel(ui_.pnlUserInfo);
    ui_.imgHead->setObjectName("imgHead");
    ui_.imgHead->setFixedSize(60, 60);
    ui_.imgHead->setToolTip(QString::fromUtf8("点击选择"));
    ui_.lblName = new QLabel(ui_.pnlUserInfo);
    ui_.lblName->setObjectName("lblName");
    info->addWidget(ui_.imgHead);
    info->addWidget(ui_.lblName, 1);
    // The user info strip starts hidden.
    ui_.pnlUserInfo->hide();
    column->addWidget(ui_.pnlUserInfo);

    // The panel is given the roster's address, so the roster must outlive the panel.
    ui_.pnlUserList = new TUserListPanel(ui_.pnlRight, &roster_);
    ui_.pnlUserList->setObjectName("pnlUserList");
    // The user list and the horn pane split the column's spare height 3:2.
    column->addWidget(ui_.pnlUserList, 3);
    ui_.btnLookMe = MakeToolButton(ui_.pnlRight, "btnLookMe", "我在哪儿");
    ui_.btnLookMe->setToolTip(QString::fromUtf8("我在哪儿"));
    column->addWidget(ui_.btnLookMe, 0, Qt::AlignRight);

    // The gift panel's place starts as an empty layout; widgets are added to it later.
    ui_.pnlGift = new QWidget(ui_.pnlRight);
    ui_.pnlGift->setObjectName("pnlGift");
    auto* gift = new QVBoxLayout(ui_.pnlGift);
    gift->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ui_.pnlGift);

    ui_.pnlHorn = new QWidget(ui_.pnlRight);
    ui_.pnlHorn->setObjectName("pnlHorn");
    auto* horn = new QVBoxLayout(ui_.pnlHorn);
    horn->setContentsMargins(0, 0, 0, 0);
    horn->setSpacing(1);
    ui_.ChatHorn = new THtmlChatView(ui_.pnlHorn);
    ui_.ChatHorn->setObjectName("ChatHorn");
    // The horn browser's background comes from a colour stored as blue-green-red, converted to
    // #rrggbb for the style sheet.
    ui_.ChatHorn->Browser()->setStyleSheet(
        QString("QTextBrowser { background-color: %1; }").arg(HtmlColour(16248827)));
    horn->addWidget(ui_.ChatHorn, 1);
    auto* hornButtons = new QHBoxLayout();
    // Both buttons sit under the horn pane, pushed to the left by the stretch; the room connects
    // them.
    ui_.btnModifyInfo = MakeToolButton(ui_.pnlHorn, "btnModifyInfo", "修改资料");
    ui_.btnAddCards = MakeToolButton(ui_.pnlHorn, "btnAddCards", "充值");
    hornButtons->addWidget(ui_.btnModifyInfo);
    hornButtons->addWidget(ui_.btnAddCards);
    hornButtons->addStretch(1);
    horn->addLayout(hornButtons);
    column->addWidget(ui_.pnlHorn, 2);

    return ui_.pnlRight;
}

}  // namespace

void BuildRoomLayout(QWidget& window, TUserListModel& roster, TRoomWidgets& ui) {
    // The builder is temporary. What remains afterwards is the widgets themselves, owned by the
    // window through their parents, and the pointers in `ui`.
    TRoomBuilder(window, roster, ui).Build();
}
