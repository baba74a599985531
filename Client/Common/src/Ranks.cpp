/*
 * Answers rank questions from role and level codes: which ranks are highest, privileged or
 * managers, how many rooms one may open, and which badge to show. Some checks first pass the role
 * through RoleRank, others compare the raw role. Levels are grouped by hundreds: 10xx for member
 * grades and 20xx for hosts.
 */
#include "common/Ranks.h"

#include <algorithm>
#include <initializer_list>

namespace rank {

namespace {

bool OneOf(int v, std::initializer_list<int> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

}  // namespace

bool IsHighestRank(int role) {
    return OneOf(RoleRank(role), {role::kService, role::kSiteMaster});
}

bool IsMember(int level) {
    return level > level::kMemberFloor;
}

bool IsMemberGrade(int level, int grade) {
    // Example: level 1030 with grade 1020 is true; 2030 with grade 1020 is false because its
    // hundreds are 20.
    return level >= grade && level / 100 == 10;
}

bool IsHostGrade(int level) {
    return level / 100 == 20;
}

bool IsStarCode(int code) {
    return code >= star::kFirst && code <= star::kLast;
}

bool IsPrivileged(std::uint8_t r, std::uint16_t l) {
    using namespace level;
    if (OneOf(l, {kTrialSuperManager, kTrialSupreme, kRich, kSuperManager, kSupreme, kSaint,
                  kGoldEmperor}))
        return true;
    return OneOf(r, {role::kPatrol, role::kCityLord, role::kCityLady, role::kSiteMaster});
}

bool HasHiddenRight(int r, int l) {
    using namespace role;
    return OneOf(r, {kSiteMaster, kPatrol, kService}) || (r == kUnnamed10 && l >= level::kRich);
}

bool IsRoomHeadOrStaff(int r) {
    using namespace role;
    return OneOf(RoleRank(r), {kDeputy, kOwner, kService, kSiteMaster});
}

bool CountsAsManager(int r) {
    return RoleRank(r) >= role::kAgent;
}

// Role rules are checked first and win. Then the level decides: 2 rooms for the lower VIP and host
// grades, no limit for higher levels and star codes, and 1 for everyone else.
int OpenRoomLimit(int r, int l) {
    using namespace level;
    if (OneOf(r, {role::kDistrictHead, role::kPatrol, role::kCityLord, role::kCityLady,
                  role::kService, role::kSiteMaster}))
        return kNoRoomLimit;
    if (OneOf(l, {kBlueVip, kYellowVip, kHostOneStar, kHostTwoStars, kHostThreeStars}))
        return 2;
    if (OneOf(l, {kTycoon, kSuperTycoon, kHostFourStars, kHostFiveStars, kSuperHost, kQueen,
                  kGoddess}) ||
        (l >= kRich && l <= kGoldEmperor) || IsStarCode(l))
        return kNoRoomLimit;
    return 1;
}

int BadgeCode(int r, int l) {
    using namespace level;
    // The level badge is set first and a matching role rank overrides it, so a room owner with a
    // tycoon level shows the owner badge. 0 means no badge.
    int code = 0;
    if ((l >= kTycoon && l <= kGoldEmperor) || OneOf(l, {kSuperHost, kQueen, kGoddess}))
        code = l;
    const int low = RoleRank(r);
    if (OneOf(low, {role::kAgent, role::kDeputy, role::kOwner, role::kCityLord, role::kCityLady,
                    role::kService}))
        code = low;
    return code;
}

}  // namespace rank
