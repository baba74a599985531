// The user list's pop-up menu: builds its items, applies the opening rules
// of TUserMenuState to them, and runs the chosen item on the selected user
// (engine commands, or the chat, gift and seal parts for the dialog items).
#pragma once

#include <QObject>
#include <array>
#include <cstdint>

#include "room/users/UserActions.h"

class QAction;
class QMenu;
class QWidget;
class TRoomParts;
class TRoomSession;
class TUserListPanel;
struct TRoomUser;

class TUserMenuController {
  public:
    // The menu belongs to `window` and opens over `list`'s selected row.
    TUserMenuController(QWidget& window, TUserListPanel& list, TRoomSession& session,
                        TRoomParts& parts);

    QMenu* popUserList = nullptr;
    std::array<QAction*, kUserMenuItemCount> UserMenuItems{};

    // The menu's pop-up event and an item's click.
    void popUserListPopup();
    void UserMenuClick(TUserMenuItem item);

  private:
    TUserMenuContext MenuContext(const TRoomUser& target) const;

    TUserListPanel& list_;
    TRoomSession& session_;
    TRoomParts& parts_;
    TUserMenuState state_;
};
