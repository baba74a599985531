/*
 * Builds the user list's pop-up menu from the UserMenuItemInfo table, one QAction per
 * TUserMenuItem stored at its index in UserMenuItems, and hands it to the list panel. Each time
 * the menu is about to show, popUserListPopup builds a TUserMenuContext from the session and the
 * selected user, and TUserMenuState sets each item's visibility, enabled state and caption. A
 * click looks up the selected user again and either opens a chat, gift or seal part or, for the
 * other items, calls SendUserMenuCommand on the engine.
 */
#include "room/users/UserMenuController.h"

#include <QAction>
#include <QMenu>

#include "foundation/ResModule.h"
#include "room/RoomSession.h"
#include "room/RoomTexts.h"
#include "room/parts/RoomParts.h"
#include "room/users/UserListPanel.h"

TUserMenuController::TUserMenuController(QWidget& window, TUserListPanel& list,
                                         TRoomSession& session, TRoomParts& parts)
    : list_(list), session_(session), parts_(parts) {
    popUserList = new QMenu(&window);
    popUserList->setObjectName("popUserList");
    for (std::size_t i = 0; i < kUserMenuItemCount; ++i) {
        const auto item = static_cast<TUserMenuItem>(i);
        const TUserMenuItemInfo& info = UserMenuItemInfo(item);
        if (info.SeparatorBefore)
            popUserList->addSeparator();
        QAction* action = popUserList->addAction(QString::fromUtf8(info.Caption));
        action->setObjectName(info.Name);
        // An icon is set only when the index is non-negative, gResModule exists and the pixmap is
        // not null.
        if (info.Image >= 0 && gResModule != nullptr) {
            const QPixmap image = gResModule->imgLstMicro.Pixmap(info.Image);
            if (!image.isNull())
                action->setIcon(QIcon(image));
        }
        QObject::connect(action, &QAction::triggered, popUserList,
                         [this, item] { UserMenuClick(item); });
        UserMenuItems[i] = action;
    }
    QObject::connect(popUserList, &QMenu::aboutToShow, popUserList, [this] { popUserListPopup(); });
    // From here on, a right click over a selected row in the list opens this menu.
    list_.SetPopupMenu(popUserList);
}

// When my info or the room info is missing, those context fields keep their defaults.
TUserMenuContext TUserMenuController::MenuContext(const TRoomUser& target) const {
    TUserMenuContext c;
    if (const TMyInfo* me = session_.GetMyInfo()) {
        c.MyRole = me->Role.Get();
        c.MyLevel = me->Level.Get();
    }
    c.MyUserId = session_.MyUserId();
    if (const TRoomInfo* room = session_.GetRoomInfo()) {
        c.OwnerId = room->OwnerID.Get();
        c.DeputyId1 = room->DeputyID1.Get();
        c.DeputyId2 = room->DeputyID2.Get();
    }
    c.TargetId = target.UserID;
    c.TargetRole = target.Role;
    c.TargetMic = target.Mic;
    c.TargetChatBanned = target.ChatBanned;
    c.TargetSealPicture = target.SealPicture;
    return c;
}

void TUserMenuController::popUserListPopup() {
    const TRoomUser* target = list_.SelectedUser();
    // With no selected user, every item is disabled instead of being evaluated.
    if (target == nullptr) {
        for (QAction* action : UserMenuItems)
            action->setEnabled(false);
        return;
    }
    state_.Open(MenuContext(*target));
    for (std::size_t i = 0; i < kUserMenuItemCount; ++i) {
        const TMenuItemState& state = state_[static_cast<TUserMenuItem>(i)];
        UserMenuItems[i]->setVisible(state.Visible);
        UserMenuItems[i]->setEnabled(state.Enabled);
        UserMenuItems[i]->setText(GbkToQt(state.Caption));
    }
}

void TUserMenuController::UserMenuClick(TUserMenuItem item) {
    // The selection is read again at click time, not taken from when the menu opened.
    const TRoomUser* target = list_.SelectedUser();
    if (target == nullptr)
        return;
    const TUserMenuContext c = MenuContext(*target);
    const std::int32_t id = target->UserID;
    const std::string nick = target->NickName;
    IClientEngine* engine = session_.Engine();
    switch (item) {
        // The user's own row is never added as a gift recipient or chat target.
        case TUserMenuItem::SelectGiveUser:
            if (id != c.MyUserId)
                parts_.Gifts().AddRecipient(id, nick);
            return;
        case TUserMenuItem::SelectToChat:
            if (id == c.MyUserId)
                return;
            parts_.Chat().SelectChatTarget(id, nick);
            parts_.Chat().FocusEditor();
            return;
        case TUserMenuItem::GiftAttachMessage:
            parts_.Gifts().OpenGiftMessage(id, nick);
            return;
        case TUserMenuItem::GiveWorldGiftProp:
            parts_.Gifts().OpenWorldProp(id, nick);
            return;
        case TUserMenuItem::Seal:
            parts_.Seals().OpenSeal(id, nick);
            return;
        case TUserMenuItem::ClearSeal:
            if (parts_.Seals().ConfirmClearSeal(id, nick) && engine != nullptr) {
                // The nickname as the list's 31-byte field holds it.
                engine->ClearSeal(id, nick.c_str());
            }
            return;
        // Engine commands are skipped when the session has no engine.
        default:
            if (engine != nullptr)
                SendUserMenuCommand(item, c, *engine);
            return;
    }
}
