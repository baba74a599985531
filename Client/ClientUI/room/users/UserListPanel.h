// The room's user list: three tabs (everybody, managers, mic order), rows in
// rank order with three animated icons, the nickname and the user number, and
// the search box below. The rules and rows live in the roster
// (TUserListModel, no widgets); the panel paints its rows and turns mouse
// input into selection events.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "room/users/UserListModel.h"

class QImage;
class QLabel;
class QLineEdit;
class QTabBar;
class QTimer;
class QToolButton;
class TImageList;
class THK_HintWindow;
class TUserListView;

class TUserListPanel : public QWidget, private IRosterObserver {
    Q_OBJECT

  public:
    // row: the user's record when he has a row in the active tab, else null.
    using TSelectUser =
        std::function<void(const TRoomUser* row, std::int32_t userId, const std::string& nickName)>;

    // Shows `roster` (the room session's); without one the panel keeps its
    // own.
    explicit TUserListPanel(QWidget* parent = nullptr, TUserListModel* roster = nullptr);
    ~TUserListPanel() override;
    // Stops watching the roster (its owner goes first).
    void DetachRoster();

    // The user image list (rank, mic and face icons), the seal pictures and
    // the badge picture; none is owned and each must outlive the panel.
    void SetImages(const TImageList* userImages, const TImageList* sealImages,
                   const QImage* badgePicture);

    TRoomUser* AddUser(std::int32_t user, const std::string& nickName, int role, int level,
                       int star, int mic, int face, bool camera, bool hidden, bool chatBanned,
                       std::int32_t sealPicture);
    void RemoveUser(std::int32_t user);
    void ClearUsers();
    TRoomUser* FindUser(std::int32_t user) const { return model_->FindUser(user); }
    // The user of the selected row, or null.
    TRoomUser* SelectedUser() const;
    // Focus the list and select, and scroll to, the user's row in the active
    // tab; nothing when he has none.
    void LocateUser(std::int32_t user);
    // Like LocateUser, raising OnSelectUser; a listed user without a row
    // raises it with no row. Ignored for the current user.
    void SelectUserById(std::int32_t user);

    void SetUserMic(std::int32_t user, int mic);
    void SetUserRole(std::int32_t user, int role);
    void SetUserNameFace(std::int32_t user, const std::string& nickName, int face);
    void SetUserBanChat(std::int32_t user, bool banned);
    void SetUserSeal(std::int32_t user, std::int32_t sealPicture);
    void ResetCityRanks();

    const TUserListModel::TUsers& UserList() const { return model_->UserList(); }
    const TUserListModel& Model() const { return *model_; }

    std::int32_t UserID() const { return userId_; }
    void SetUserID(std::int32_t user) { userId_ = user; }
    std::int32_t RoomOwnerID() const { return roomOwnerId_; }
    void SetRoomOwnerID(std::int32_t user) { roomOwnerId_ = user; }

    // The row menu, opened by a right click over a selected row; not owned.
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    TSelectUser OnSelectUser;
    TSelectUser OnSelectUserToGift;

    // Components, for the room window and tests.
    QTabBar* pcUserList = nullptr;
    TUserListView* lvList = nullptr;
    QWidget* pnlSearch = nullptr;
    QLabel* lbSearch = nullptr;
    QLineEdit* edtSearch = nullptr;
    QToolButton* btnSearch = nullptr;
    QTimer* tmrUpdate = nullptr;
    THK_HintWindow* FHintWindow = nullptr;

    // Sets the active tab as a click on it would.
    void SetActiveTab(int tab);
    // Runs the search over the edit's current text.
    void Search();
    // One animation step (what tmrUpdate runs every 250 ms).
    void TimerTick();
    // Brings the tab captions and the scroll range up to date now; otherwise
    // they follow at the next turn of the event loop.
    void FlushView();

  private:
    friend class TUserListView;

    void RosterChanged() override { SyncView(); }
    void RosterUserGone(std::int32_t user) override;
    void SyncView();
    void SelectRowUser(std::int32_t user);
    void RaiseSelect(const TSelectUser& event, const TRoomUser* row, std::int32_t userId,
                     const std::string& nickName);
    void edtSearchChange();
    void pcUserListChange(int tab);

    std::unique_ptr<TUserListModel> ownRoster_;
    TUserListModel* model_;
    std::int32_t userId_ = 0;
    std::int32_t roomOwnerId_ = 0;
    std::int32_t selectedId_ = 0;
    bool searching_ = false;
    bool syncingTabs_ = false;
    bool viewSyncPosted_ = false;
    QPointer<QMenu> popupMenu_;
    std::array<std::string, 3> captions_;
    const TImageList* userImages_ = nullptr;
    const TImageList* sealImages_ = nullptr;
    const QImage* badgePicture_ = nullptr;
};
