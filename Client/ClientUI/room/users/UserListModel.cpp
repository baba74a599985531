// The user list's rules and rows, without widgets.
#include <algorithm>
#include <utility>

#include "common/CodeTables.h"
#include "common/GbkText.h"
#include "common/Ranks.h"
#include "room/users/UserListModel.h"

namespace {

using rank::RoleRank;
namespace roles = rank::role;
namespace levels = rank::level;

// A star counts for the host grades only (levels 2000 to 2099).
bool HostWithStar(int level, int star) {
    return rank::IsStarCode(star) && rank::IsHostGrade(level);
}

// Higher keys sort earlier, because rows are kept in descending key order. Levels not listed get
// 10 and sink below every listed level; for example, kTycoon at 210 sorts above kHostOneStar at
// 70.
int LevelSortKey(int level) {
    switch (level) {
        case levels::kBlueVip:
            return 60;
        case levels::kYellowVip:
            return 65;
        case levels::kTrialSuperManager:
            return 49;
        case levels::kTrialSupreme:
            return 56;
        case levels::kTycoon:
            return 210;
        case levels::kSuperTycoon:
            return 220;
        case levels::kRich:
            return 230;
        case levels::kSuperManager:
            return 50;
        case levels::kSupreme:
            return 57;
        case levels::kSaint:
            return 58;
        case levels::kGoldEmperor:
            return 59;
        case levels::kHostOneStar:
            return 70;
        case levels::kHostTwoStars:
            return 80;
        case levels::kHostThreeStars:
            return 90;
        case levels::kHostFourStars:
            return 100;
        case levels::kHostFiveStars:
            return 110;
        case levels::kBestMc:
            return 120;
        case levels::kSuperHost:
            return 150;
        case levels::kQueen:
            return 152;
        case levels::kGoddess:
            return 154;
        case levels::kAgent:
            return 165;
        default:
            return 10;
    }
}

// Returns the first of the four animation frames, r to r+3, that UserCells uses. A star code
// passed as a level gives 107. An unknown level gives -1, and UserCells then leaves the rank cell
// empty.
int LevelRankImage(int level) {
    if (rank::IsStarCode(level))
        return 107;
    switch (level) {
        case levels::kRegistered:
            return 47;
        case levels::kBlueVip:
            return 59;
        case levels::kYellowVip:
            return 51;
        case levels::kTrialSuperManager:
        case levels::kSuperManager:
            return 79;
        case levels::kTrialSupreme:
        case levels::kSupreme:
            return 155;
        case levels::kTycoon:
            return 55;
        case levels::kSuperTycoon:
            return 71;
        case levels::kRich:
            return 75;
        case levels::kSaint:
            return 159;
        case levels::kGoldEmperor:
            return 163;
        case levels::kHostOneStar:
            return 83;
        case levels::kHostTwoStars:
            return 87;
        case levels::kHostThreeStars:
            return 91;
        case levels::kHostFourStars:
            return 95;
        case levels::kHostFiveStars:
            return 99;
        case levels::kBestMc:
            return 103;
        case levels::kSuperHost:
            return 115;
        case levels::kQueen:
            return 111;
        case levels::kGoddess:
            return 119;
        case levels::kAgent:
            return 127;
        default:
            return -1;
    }
}

constexpr int kImageMicBase = 41;  // + mic type; 41 alone is the camera
constexpr int kImageChatBanned = 39;
// Face indexes below 0 or above this value are drawn as face 0 (see UserCells).
constexpr int kMaxFace = 38;

// Privileged users get their rank image in cell 2 in place of the face, no rank in cell 0, and no
// camera image in the mic cell.
bool Privileged(const TRoomUser& u) {
    return rank::IsPrivileged(static_cast<std::uint8_t>(RoleRank(u.Role)),
                              static_cast<std::uint16_t>(u.Level));
}

// Keeps only the prefix that GbkSafePrefix allows within kNickNameMaxBytes (30), so a stored
// nickname is never longer than that.
std::string NickCut(const std::string& nick) {
    return nick.substr(0, GbkSafePrefix(nick, kNickNameMaxBytes));
}

// Texts converted to GBK once.
const std::string& CameraText() {
    static const std::string t = Utf8ToGbk("摄像头");
    return t;
}

// tab must be 0, 1 or 2 because the array is indexed directly. TabCaption only passes kTabAll,
// kTabManagers or kTabMic, so it stays in range.
const std::string& CaptionPrefix(int tab) {
    static const std::array<std::string, 3> t = {Utf8ToGbk("全部/"), Utf8ToGbk("管理/"),
                                                 Utf8ToGbk("麦序/")};
    return t[static_cast<std::size_t>(tab)];
}

// What the search item of a user is made from.
std::string SearchTextOf(const TRoomUser& u) {
    // For user 12345 named "abc" this gives "abc\t12345".
    return u.NickName + '\t' + std::to_string(u.UserID);
}

// The first field is the mic type name when Mic > 0, otherwise the camera text, otherwise empty. A
// tab and the level title follow.
std::string SearchExtraOf(const TRoomUser& u) {
    std::string extra;
    if (u.Mic > 0)
        extra = MicTypeName(u.Mic);
    else if (u.Camera)
        extra = CameraText();
    extra += '\t';
    extra += LevelTitle(static_cast<std::uint8_t>(RoleRank(u.Role)),
                        static_cast<std::uint16_t>(u.Level), static_cast<std::uint16_t>(u.Star));
    return extra;
}

}  // namespace

// Starts from the level's key. A host grade with a star code is raised to at least 130. A matching
// role rank then replaces the key outright. For example, a one-star host (70) with a star becomes
// 130, but the same user as owner gets 170. City lord (280) and city lady (270) outrank everything
// else.
std::int16_t UserSortKey(int role, int level, int star) {
    int key = LevelSortKey(level);
    if (HostWithStar(level, star) && key < 130)
        key = 130;
    switch (RoleRank(role)) {
        case roles::kAgent:
            key = 165;
            break;
        case roles::kDeputy:
            // Deputies at level 2500 sort just above other deputies (162 against 160).
            key = level == 2500 ? 162 : 160;
            break;
        case roles::kOwner:
            key = 170;
            break;
        case roles::kDistrictHead:
            key = 20;
            break;
        case roles::kPatrol:
            key = 30;
            break;
        case roles::kCityLord:
            key = 280;
            break;
        case roles::kCityLady:
            key = 270;
            break;
        case roles::kService:
            key = 35;
            break;
        case roles::kSiteMaster:
            key = 40;
            break;
        default:
            break;
    }
    return static_cast<std::int16_t>(key);
}

// The raw role word is compared with kAgent before any RoleRank mapping. The listed levels, and
// the listed role ranks, never get the badge, while every other role from kAgent up does.
bool UserBadge(int role, int level) {
    if (role < roles::kAgent)
        return false;
    switch (level) {
        case 1022:
        case 1024:
        case 1050:
        case 1060:
        case 1070:
        case 1080:
        case 1090:
            return false;
        default:
            break;
    }
    switch (RoleRank(role)) {
        case roles::kDeputy:
        case roles::kOwner:
        case roles::kPatrol:
        case roles::kCityLord:
        case roles::kCityLady:
        case roles::kSiteMaster:
            return false;
        default:
            return true;
    }
}

// Each step overrides the one before it: the level image, then 107 for a starred host, then the
// role rank's image, then 127 for level 2500. City lord and city lady are checked once more at the
// end, so they win even over level 2500. For example, a city lord at level 2500 gets 127 from the
// level check and is restored to 143.
int UserRankImage(int role, int level, int star) {
    int r = LevelRankImage(level);
    if (HostWithStar(level, star))
        r = 107;
    switch (RoleRank(role)) {
        case roles::kAgent:
        case roles::kOwner:
            r = 127;
            break;
        case roles::kDistrictHead:
            r = 131;
            break;
        case roles::kPatrol:
            r = 135;
            break;
        case roles::kCityLord:
            r = 143;
            break;
        case roles::kCityLady:
            r = 147;
            break;
        case roles::kService:
            r = 67;
            break;
        case roles::kSiteMaster:
            r = 139;
            break;
        default:
            break;
    }
    if (level == 2500)
        r = 127;
    if (RoleRank(role) == roles::kCityLord)
        r = 143;
    else if (RoleRank(role) == roles::kCityLady)
        r = 147;
    return r;
}

// Mic type 3 gives image 44. Any Mic > 0 shows a mic image, even values above 20 that
// CountsAsOnMic does not count.
TIconCell UserMicCell(const TRoomUser& u) {
    if (u.Mic > 0)
        return TIconCell::Static(kImageMicBase + u.Mic);
    if (u.Camera && !Privileged(u))
        return TIconCell::Static(kImageMicBase);
    return TIconCell::None();
}

// Cell 0 holds the rank for ordinary users. Cell 1 holds the mic or camera. Cell 2 holds the face
// or the ban image, or for privileged users the rank or the ban image. Deputy and owner then
// replace cell 2 with their own four-frame animation, even when chat-banned.
std::array<TIconCell, 3> UserCells(const TRoomUser& u) {
    const int r = UserRankImage(u.Role, u.Level, u.Star);
    const TIconCell rank = r >= 0 ? TIconCell::Animated(r, r + 3) : TIconCell::None();
    std::array<TIconCell, 3> cells;
    if (Privileged(u)) {
        cells[0] = TIconCell::None();
        cells[2] = u.ChatBanned ? TIconCell::Static(kImageChatBanned) : rank;
    } else {
        cells[0] = rank;
        const int face = u.Face >= 0 && u.Face <= kMaxFace ? u.Face : 0;
        cells[2] = TIconCell::Static(u.ChatBanned ? kImageChatBanned : face);
    }
    cells[1] = UserMicCell(u);
    if (RoleRank(u.Role) == roles::kDeputy)
        cells[2] = TIconCell::Animated(123, 126);
    else if (RoleRank(u.Role) == roles::kOwner)
        cells[2] = TIconCell::Animated(151, 154);
    return cells;
}

// The managers tab uses the raw role range from kAgent to kSiteMaster. Any tab value other than
// managers or mic lists everybody.
bool UserInTab(const TRoomUser& u, int tab) {
    switch (tab) {
        case kTabManagers:
            return u.Role >= roles::kAgent && u.Role <= roles::kSiteMaster;
        case kTabMic:
            return CountsAsOnMic(u.Mic);
        default:
            return true;
    }
}

// Records with user id 0 or below are kept in the list but not counted in the all tab's total.
bool CountsAsUser(const TRoomUser& u) {
    return u.UserID > 0;
}
bool CountsAsManager(int roleWord) {
    return rank::CountsAsManager(roleWord);
}
// Only mic values 1 to 20 count, for both the mic counter and the mic tab.
bool CountsAsOnMic(int mic) {
    return mic >= 1 && mic <= 20;
}

// The rank column is empty for privileged users, whose rank is drawn in the face column instead,
// while the face column always shows the level title. The nick and number columns share a hint
// such as "abc\r(12345)".
std::string UserHintText(const TRoomUser& u, int column) {
    const bool privileged = Privileged(u);
    switch (column) {
        case kColRank:
        case kColFace:
            if (column == kColRank && privileged)
                return {};
            return LevelTitle(static_cast<std::uint8_t>(RoleRank(u.Role)),
                              static_cast<std::uint16_t>(u.Level),
                              static_cast<std::uint16_t>(u.Star));
        case kColMic:
            if (privileged)
                return {};
            if (u.Mic > 0)
                return MicTypeName(u.Mic);
            return u.Camera ? CameraText() : std::string();
        case kColNick:
        case kColNumber:
            return u.NickName + "\r(" + std::to_string(u.UserID) + ")";
        default:
            return {};
    }
}

// ---- TUserListModel -------------------------------------------------------

TRoomUser* TUserListModel::AddUser(std::int32_t user, const std::string& nickName, int role,
                                   int level, int star, int mic, int face, bool camera, bool hidden,
                                   bool chatBanned, std::int32_t sealPicture) {
    // A duplicate id changes nothing: no record, row, counter or search item is added.
    if (byId_.count(user))
        return nullptr;
    auto rec = std::make_unique<TRoomUser>();
    rec->UserID = user;
    rec->NickName = NickCut(nickName);
    rec->Role = static_cast<std::int16_t>(role);
    rec->Level = static_cast<std::int16_t>(level);
    rec->Star = static_cast<std::int16_t>(star);
    rec->Mic = static_cast<std::int16_t>(mic);
    rec->Face = static_cast<std::int16_t>(face);
    rec->Camera = camera;
    rec->Hidden = hidden;
    rec->ChatBanned = chatBanned;
    rec->SealPicture = sealPicture;
    rec->SortKey = UserSortKey(rec->Role, rec->Level, rec->Star);
    rec->Badge = UserBadge(rec->Role, rec->Level);
    TRoomUser* u = rec.get();
    // The search item is appended at the same index as the record in users_, which keeps the two
    // in step. RebuildRows and RemoveUser both rely on this.
    users_.push_back(std::move(rec));
    byId_.emplace(user, u);
    BuildRow(*u);
    CountUser(*u, +1);
    search_.Append(std::to_string(user), SearchTextOf(*u), SearchExtraOf(*u));
    // BuildRow inserts the row without checking the search filter, so while a search is active the
    // rows are rebuilt filtered.
    if (!searchText_.empty())
        Search();
    Changed();
    return u;
}

// The observer is told RosterUserGone, not RosterChanged.
void TUserListModel::RemoveUser(std::int32_t user) {
    auto it = byId_.find(user);
    if (it == byId_.end())
        return;
    CountUser(*it->second, -1);
    DropRow(user);
    // The index is found before users_.erase, because IndexOf compares record addresses. search_
    // and users_ are then erased at that same index so they stay parallel.
    const std::size_t index = IndexOf(*it->second);
    byId_.erase(it);
    search_.RemoveAt(index);
    users_.erase(users_.begin() + static_cast<std::ptrdiff_t>(index));
    if (observer_ != nullptr)
        observer_->RosterUserGone(user);
}

// All three containers are emptied together, because rows_ and byId_ hold raw pointers into the
// records that users_ owns.
void TUserListModel::ClearUsers() {
    rows_.clear();
    byId_.clear();
    users_.clear();
    search_.Clear();
    allCount_ = managerCount_ = micCount_ = 0;
    if (observer_ != nullptr)
        observer_->RosterUserGone(0);
}

TRoomUser* TUserListModel::FindUser(std::int32_t user) const {
    auto it = byId_.find(user);
    return it == byId_.end() ? nullptr : it->second;
}

int TUserListModel::RowOf(std::int32_t user) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->UserID == user)
            return static_cast<int>(i);
    return -1;
}

// sign is +1 on add and -1 on removal. The same three predicates give the deltas in SetUserMic and
// SetUserRole, so the counters stay consistent.
void TUserListModel::CountUser(const TRoomUser& u, int sign) {
    if (CountsAsUser(u))
        allCount_ += sign;
    if (CountsAsManager(u.Role))
        managerCount_ += sign;
    if (CountsAsOnMic(u.Mic))
        micCount_ += sign;
}

// Cells are refreshed even when the user has no row on the active tab, so a later RebuildRows
// finds them current.
void TUserListModel::BuildRow(TRoomUser& u) {
    u.Cells = UserCells(u);
    if (!UserInTab(u, activeTab_))
        return;
    // Before the first row with a smaller key: equal keys keep their order.
    auto pos = std::partition_point(rows_.begin(), rows_.end(),
                                    [&u](const TRoomUser* r) { return r->SortKey >= u.SortKey; });
    rows_.insert(pos, &u);
}

void TUserListModel::DropRow(std::int32_t user) {
    const int row = RowOf(user);
    if (row >= 0)
        rows_.erase(rows_.begin() + row);
}

// stable_sort keeps equal keys in candidate order: arrival order when unfiltered, search order
// when filtered.
void TUserListModel::RebuildRows(bool filtered) {
    rows_.clear();
    std::vector<TRoomUser*> candidates;
    if (filtered) {
        // Item i belongs to users_[i].
        for (std::size_t i : search_.SearchIndexes(searchText_))
            if (i < users_.size())
                candidates.push_back(users_[i].get());
    } else {
        candidates.reserve(users_.size());
        for (const auto& u : users_)
            candidates.push_back(u.get());
    }
    // Every change to a record rebuilds its cells at once, so they are
    // current here; only the animation goes on from where it was.
    for (TRoomUser* u : candidates)
        if (UserInTab(*u, activeTab_))
            rows_.push_back(u);
    std::stable_sort(rows_.begin(), rows_.end(), [](const TRoomUser* a, const TRoomUser* b) {
        return a->SortKey > b->SortKey;
    });
}

// Unknown tabs fall back to kTabAll. The rows are rebuilt unfiltered even if search text is
// stored.
void TUserListModel::SetActiveTab(int tab) {
    activeTab_ = tab >= kTabAll && tab <= kTabMic ? tab : kTabAll;
    RebuildRows(false);
}

void TUserListModel::SetUserMic(std::int32_t user, int mic) {
    TRoomUser* u = FindUser(user);
    if (!u)
        return;
    // The delta is taken before Mic is overwritten: 0 to 3 adds 1, 3 to 5 adds 0, and 5 to 0
    // subtracts 1. The row keeps its place because the sort key does not depend on mic.
    micCount_ += int(CountsAsOnMic(mic)) - int(CountsAsOnMic(u->Mic));
    u->Mic = static_cast<std::int16_t>(mic);
    u->Cells[1] = UserMicCell(*u);
    UpdateSearchItem(*u);
    Changed();
}

void TUserListModel::SetUserRole(std::int32_t user, int role) {
    TRoomUser* u = FindUser(user);
    if (!u)
        return;
    // The role change can alter the level title in the search item, the sort key and the badge.
    // Dropping the row and building it again moves it to its new key position with fresh cells.
    managerCount_ += int(CountsAsManager(role)) - int(CountsAsManager(u->Role));
    u->Role = static_cast<std::int16_t>(role);
    UpdateSearchItem(*u);
    u->SortKey = UserSortKey(u->Role, u->Level, u->Star);
    u->Badge = UserBadge(u->Role, u->Level);
    DropRow(user);
    BuildRow(*u);
    Changed();
}

void TUserListModel::SetUserNameFace(std::int32_t user, const std::string& nickName, int face) {
    TRoomUser* u = FindUser(user);
    if (!u)
        return;
    // The nickname is cut to 30 bytes again. A new face changes cell 2, so the row is rebuilt.
    u->NickName = NickCut(nickName);
    u->Face = static_cast<std::int16_t>(face);
    UpdateSearchItem(*u);
    DropRow(user);
    BuildRow(*u);
    Changed();
}

void TUserListModel::SetUserBanChat(std::int32_t user, bool banned) {
    TRoomUser* u = FindUser(user);
    if (!u)
        return;
    // The ban only changes cell 2, and the search item does not include it, so only the row is
    // rebuilt.
    u->ChatBanned = banned;
    DropRow(user);
    BuildRow(*u);
    Changed();
}

void TUserListModel::SetUserSeal(std::int32_t user, std::int32_t sealPicture) {
    // The seal is not drawn in any cell, so only the observer is told.
    if (TRoomUser* u = FindUser(user)) {
        u->SealPicture = sealPicture;
        Changed();
    }
}

void TUserListModel::ResetCityRanks() {
    // SetUserRole moves rows, never records, so the walk over users_ holds.
    for (const auto& u : users_)
        if (u->Role == roles::kCityLord || u->Role == roles::kCityLady)
            SetUserRole(u->UserID, u->Level / 100);
}

// Any tab other than managers or mic gets the all caption and count.
std::string TUserListModel::TabCaption(int tab) const {
    switch (tab) {
        case kTabManagers:
            return CaptionPrefix(tab) + std::to_string(managerCount_);
        case kTabMic:
            return CaptionPrefix(tab) + std::to_string(micCount_);
        default:
            return CaptionPrefix(kTabAll) + std::to_string(allCount_);
    }
}

// Returns users_.size() when the record is not listed.
std::size_t TUserListModel::IndexOf(const TRoomUser& u) const {
    for (std::size_t i = 0; i < users_.size(); ++i)
        if (users_[i].get() == &u)
            return i;
    return users_.size();
}

void TUserListModel::UpdateSearchItem(const TRoomUser& u) {
    search_.UpdateAt(IndexOf(u), SearchTextOf(u), SearchExtraOf(u));
}

// An empty text also resets the active tab to all. A non-empty text filters within the active tab.
void TUserListModel::Search() {
    // The items follow every change as it happens (see UpdateSearchItem), so
    // they are as a rebuild would make them.
    if (searchText_.empty()) {
        activeTab_ = kTabAll;
        RebuildRows(false);
    } else {
        RebuildRows(true);
    }
}

// Only users with a row advance. Everyone else's frames wait where they are until they get a row
// again.
void TUserListModel::Tick() {
    for (TRoomUser* u : rows_)
        for (TIconCell& c : u->Cells)
            c.Advance();
}
