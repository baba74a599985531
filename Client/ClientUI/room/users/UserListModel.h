// The room's roster: the users present, the rules that rank and mark them,
// and the rows of the user list's active tab (with the search filter and
// the counters). No widgets: the room session owns it and the user list
// panel reads it, repainting when the roster tells it of a change.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "room/parts/IconCell.h"
#include "room/users/UserSearch.h"

// One listed user.
struct TRoomUser {
    std::int32_t UserID = 0;
    std::string NickName;  // GBK, at most 30 bytes
    std::int16_t Role = 0;
    std::int16_t Level = 0;
    std::int16_t Star = 0;
    std::int16_t Mic = 0;
    std::int16_t SortKey = 0;
    std::int16_t Face = 0;
    bool Camera = false;
    bool Hidden = false;
    bool ChatBanned = false;
    std::int32_t SealPicture = -1;  // index into the seal pictures, -1 none
    bool Badge = false;             // draw the manager badge
    std::array<TIconCell, 3> Cells;
};

// ---- Rules --------------------------------------------------------------

inline constexpr int kNickNameMaxBytes = 30;

std::int16_t UserSortKey(int role, int level, int star);
bool UserBadge(int role, int level);
// First of the four frames of the rank image, -1 none.
int UserRankImage(int role, int level, int star);
// Column 1: the mic image, or the camera image, or none. For privileged users
// only the mic image.
TIconCell UserMicCell(const TRoomUser& user);
std::array<TIconCell, 3> UserCells(const TRoomUser& user);

enum TUserListTab { kTabAll = 0, kTabManagers = 1, kTabMic = 2 };
bool UserInTab(const TRoomUser& user, int tab);

// Who the three counters count.
bool CountsAsUser(const TRoomUser& user);
bool CountsAsManager(int role);
bool CountsAsOnMic(int mic);

// Columns of a row.
enum TUserListColumn { kColRank = 0, kColMic = 1, kColFace = 2, kColNick = 3, kColNumber = 4 };
inline constexpr std::array<int, 5> kUserListColumnWidths = {20, 20, 20, 105, 70};
// The hint for a column of the user's row (GBK), empty for none.
std::string UserHintText(const TRoomUser& user, int column);

// ---- Model --------------------------------------------------------------

// Who shows the roster: told after every change of its users (not of the
// active tab, the search or the animation, which the viewer drives).
class IRosterObserver {
  public:
    virtual ~IRosterObserver() = default;
    virtual void RosterChanged() = 0;
    // The user left the roster; 0 when everybody did.
    virtual void RosterUserGone(std::int32_t user) = 0;
};

class TUserListModel {
  public:
    // One observer at a time; null for none.
    void SetObserver(IRosterObserver* observer) { observer_ = observer; }

    using TUsers = std::vector<std::unique_ptr<TRoomUser>>;

    // Ignored when the user is already listed. Returns the new record or null.
    TRoomUser* AddUser(std::int32_t user, const std::string& nickName, int role, int level,
                       int star, int mic, int face, bool camera, bool hidden, bool chatBanned,
                       std::int32_t sealPicture);
    void RemoveUser(std::int32_t user);
    void ClearUsers();
    TRoomUser* FindUser(std::int32_t user) const;

    void SetUserMic(std::int32_t user, int mic);
    void SetUserRole(std::int32_t user, int role);
    void SetUserNameFace(std::int32_t user, const std::string& nickName, int face);
    void SetUserBanChat(std::int32_t user, bool banned);
    void SetUserSeal(std::int32_t user, std::int32_t sealPicture);
    void ResetCityRanks();

    // Every listed user, in order of arrival.
    const TUsers& UserList() const { return users_; }

    // Rows of the active tab, highest key first.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    TRoomUser* RowUser(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    int RowOf(std::int32_t user) const;  // -1 when the user has no row

    int ActiveTab() const { return activeTab_; }
    // Removes every row and builds them again for the tab's users.
    void SetActiveTab(int tab);

    int AllCount() const { return allCount_; }
    int ManagerCount() const { return managerCount_; }
    int MicCount() const { return micCount_; }
    // "全部/%d", "管理/%d", "麦序/%d" (GBK).
    std::string TabCaption(int tab) const;

    // The search box's text (GBK). Setting it stores it only; Search runs it.
    void SetSearchText(const std::string& text) { searchText_ = text; }
    const std::string& SearchText() const { return searchText_; }
    // Filters the rows by the search items: an empty text shows everybody on
    // tab 0.
    void Search();
    const TDataCollection& SearchItems() const { return search_; }

    // One animation step for every row's three icons.
    void Tick();

  private:
    void Changed() {
        if (observer_ != nullptr)
            observer_->RosterChanged();
    }
    void BuildRow(TRoomUser& user);
    void DropRow(std::int32_t user);
    void RebuildRows(bool filtered);
    std::size_t IndexOf(const TRoomUser& user) const;
    void UpdateSearchItem(const TRoomUser& user);
    void CountUser(const TRoomUser& user, int sign);

    TUsers users_;
    std::unordered_map<std::int32_t, TRoomUser*> byId_;
    std::vector<TRoomUser*> rows_;
    int activeTab_ = kTabAll;
    int allCount_ = 0;
    int managerCount_ = 0;
    int micCount_ = 0;
    std::string searchText_;
    TDataCollection search_;  // one item per user, in the order of users_
    IRosterObserver* observer_ = nullptr;
};
