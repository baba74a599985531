// The room window's widgets and their layout: the caption bar, the top bar
// (room name, account, owner button, room note), the left column (three
// video frames and the mic strip), the centre (the room's own chat panes
// until a chat frame takes their place) and the right column (the user
// list, the gift panel's place, the horn pane). Building wires only what the
// window does by itself (caption buttons, the about item); the room wires
// the rest.
#pragma once

#include <array>

class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;
class QWidget;
class TframeAVShow;
class TframeControl;
class THtmlChatEdit;
class THtmlChatView;
class THTMLRoomNote;
class TRollingTipPanel;
class TUserListModel;
class TUserListPanel;

struct TRoomWidgets {
    QFrame* pnlCaption = nullptr;
    QLabel* lblCaption = nullptr;
    QToolButton* btnSysMenu = nullptr;
    QMenu* popSystem = nullptr;

    QFrame* pnlTop = nullptr;
    QLabel* lblRoomName = nullptr;
    QLabel* lbID = nullptr;
    QLabel* lbName = nullptr;
    QToolButton* btnRoomOwnerSetting = nullptr;
    QWidget* pnlRoomNote = nullptr;
    THTMLRoomNote* HTMLRoomNote = nullptr;

    QWidget* pnlLeft = nullptr;
    std::array<TframeAVShow*, 3> Frames{};
    TframeControl* frameUserCtr = nullptr;

    // The chat column; a chat frame replaces defaultChat (see
    // TfrmRoom::PlacePart), and the pane pointers follow it.
    QWidget* frameChatView = nullptr;
    QWidget* defaultChat = nullptr;
    QSplitter* chatSplitter = nullptr;
    TRollingTipPanel* pnlRollingTip = nullptr;
    THtmlChatView* hcvPublic = nullptr;
    THtmlChatView* hcvPrivate = nullptr;
    THtmlChatEdit* hceChat = nullptr;
    QToolButton* btnShakeSomeBody = nullptr;

    QWidget* pnlRight = nullptr;
    QWidget* pnlUserInfo = nullptr;
    QLabel* imgHead = nullptr;
    QLabel* lblName = nullptr;
    TUserListPanel* pnlUserList = nullptr;
    QToolButton* btnLookMe = nullptr;
    // The gift panel's place.
    QWidget* pnlGift = nullptr;
    QWidget* pnlHorn = nullptr;
    THtmlChatView* ChatHorn = nullptr;
    QToolButton* btnModifyInfo = nullptr;
    QToolButton* btnAddCards = nullptr;

    QTimer* TimerShake = nullptr;
};

// The margin from which the frameless window resizes.
inline constexpr int kRoomResizeMargin = 4;

// Builds the widgets into `window`; the user list reads `roster`. The
// caption bar and the top bar drag the window through its event filter.
void BuildRoomLayout(QWidget& window, TUserListModel& roster, TRoomWidgets& ui);
