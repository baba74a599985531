// The rank codes users carry (role, level, star) and the rules that read
// them, shared by the client, the engine module and the service. Display
// texts of the codes are in CodeTables.h.
#pragma once

#include <cstdint>

namespace rank {

// Role codes. The role word is 16 bits; its low byte carries the rank and
// rules that say so compare the low byte only (RoleRank).
namespace role {
inline constexpr int kRegistered = 1;  // 0 counts the same: the lowest rank
// The hall hands this role out without a name; with a level of kRich or
// above it grants hidden entry.
inline constexpr int kUnnamed10 = 10;
inline constexpr int kAgent = 25;
inline constexpr int kTempManager = 29;
inline constexpr int kRoomManager = 30;
inline constexpr int kDeputy = 49;
inline constexpr int kOwner = 50;
inline constexpr int kDistrictHead = 60;
inline constexpr int kPatrol = 70;
inline constexpr int kCityLord = 100;
inline constexpr int kCityLady = 200;
inline constexpr int kService = 235;
inline constexpr int kSiteMaster = 255;
}  // namespace role

// Level codes: 10xx membership grades, 20xx host grades.
namespace level {
inline constexpr int kRegistered = 100;
inline constexpr int kMemberFloor = 1009;  // a member's level is above this
inline constexpr int kBlueVip = 1010;
inline constexpr int kYellowVip = 1020;
inline constexpr int kTrialSuperManager = 1022;
inline constexpr int kTrialSupreme = 1024;
inline constexpr int kTycoon = 1030;
inline constexpr int kSuperTycoon = 1040;
inline constexpr int kRich = 1050;
inline constexpr int kSuperManager = 1060;
inline constexpr int kSupreme = 1070;
inline constexpr int kSaint = 1080;
inline constexpr int kGoldEmperor = 1090;
inline constexpr int kHostOneStar = 2010;
inline constexpr int kHostTwoStars = 2011;
inline constexpr int kHostThreeStars = 2012;
inline constexpr int kHostFourStars = 2013;
inline constexpr int kHostFiveStars = 2014;
inline constexpr int kBestMc = 2015;
inline constexpr int kSuperHost = 2025;
inline constexpr int kQueen = 2030;
inline constexpr int kGoddess = 2040;
inline constexpr int kAgent = 2500;
}  // namespace level

// Star codes (an honour title; the hall's room allowance also reads them
// when they arrive as a level).
namespace star {
inline constexpr int kFirst = 2016;
inline constexpr int kLast = 2023;
}  // namespace star

inline int RoleRank(int roleWord) {
    return roleWord & 0xFF;
}

// Site master and customer service: they see hidden users.
bool IsHighestRank(int role);
// Level above 1009.
bool IsMember(int level);
// A 10xx membership grade at or above `grade`.
bool IsMemberGrade(int level, int grade);
// A 20xx host grade.
bool IsHostGrade(int level);
bool IsStarCode(int code);

// Users shown with a rank picture instead of their face in the user list,
// and offered more gifts.
bool IsPrivileged(std::uint8_t role, std::uint16_t level);
// Users who may enter rooms hidden; they also pass room passwords.
bool HasHiddenRight(int role, int level);
// Owner, deputy, customer service, site master: they open the room's
// settings and appoint room managers.
bool IsRoomHeadOrStaff(int role);
// Agents and every rank above count as managers of the room.
bool CountsAsManager(int role);

// How many room windows the user may have open at once.
inline constexpr int kNoRoomLimit = 1 << 30;
int OpenRoomLimit(int role, int level);

// The code of the badge picture shown before a nickname, 0 for none.
int BadgeCode(int role, int level);

}  // namespace rank
