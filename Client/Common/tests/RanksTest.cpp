/*
 * Table-driven checks of the rank helpers: which level codes count as membership, host grades or
 * star codes, what role codes grant, and the derived room limits and badge codes. Each failing
 * expectation prints its inputs, so a broken row can be found by its values.
 */
#include "common/Ranks.h"

#include <gtest/gtest.h>

namespace {

using namespace rank;

TEST(Ranks, MembershipAndGrades) {
    struct Case {
        int level;
        bool member, grade1050, host, star;
    } cases[] = {
        {0, false, false, false, false},   {1009, false, false, false, false},
        {1010, true, false, false, false}, {1050, true, true, false, false},
        {1090, true, true, false, false},  {2010, true, false, true, false},
        {2016, true, false, true, true},   {2023, true, false, true, true},
        {2024, true, false, true, false},  {2500, true, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsMember(c.level), c.member) << c.level;
        EXPECT_EQ(IsMemberGrade(c.level, level::kRich), c.grade1050) << c.level;
        EXPECT_EQ(IsHostGrade(c.level), c.host) << c.level;
        EXPECT_EQ(IsStarCode(c.level), c.star) << c.level;
    }
}

// The 0x100 rows show that only the low byte of the role is read: 0x100|255 acts as 255 and
// 0x100|1 acts as 1.
TEST(Ranks, RoleRulesReadTheLowByte) {
    struct Case {
        int role;
        bool highest, head, manager;
    } cases[] = {
        {0, false, false, false},        {24, false, false, false},        {25, false, false, true},
        {30, false, false, true},        {49, false, true, true},          {50, false, true, true},
        {70, false, false, true},        {235, true, true, true},          {255, true, true, true},
        {0x100 | 255, true, true, true}, {0x100 | 1, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsHighestRank(c.role), c.highest) << c.role;
        EXPECT_EQ(IsRoomHeadOrStaff(c.role), c.head) << c.role;
        EXPECT_EQ(CountsAsManager(c.role), c.manager) << c.role;
    }
}

// The two sets differ both ways. Role 1 with level 1022 is privileged but not hidden, while role
// 235 with level 2500 is hidden but not privileged.
TEST(Ranks, PrivilegedAndHiddenRightAreDifferentSets) {
    struct Case {
        int role, level;
        bool privileged, hidden;
    } cases[] = {
        {1, 1010, false, false},  {255, 0, true, true},     {1, 1022, true, false},
        {0, 1090, true, false},   {50, 1040, false, false}, {70, 0, true, true},
        {235, 2500, false, true}, {100, 0, true, false},    {10, 1050, true, true},
        {10, 1040, false, false}, {50, 2040, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            IsPrivileged(static_cast<std::uint8_t>(c.role), static_cast<std::uint16_t>(c.level)),
            c.privileged)
            << c.role << "/" << c.level;
        EXPECT_EQ(HasHiddenRight(c.role, c.level), c.hidden) << c.role << "/" << c.level;
    }
}

// In these rows, levels 2015 and 2024 keep the limit of 1 that an ordinary user has, while 2019
// and 2040 remove it. Role 60 removes it too, but role 50 does not.
TEST(Ranks, OpenRoomLimit) {
    struct Case {
        int role, level, limit;
    } cases[] = {
        {1, 0, 1},
        {1, 1010, 2},
        {1, 2012, 2},
        {1, 1030, kNoRoomLimit},
        {1, 1075, kNoRoomLimit},
        {1, 2019, kNoRoomLimit},
        {1, 2015, 1},
        {1, 2024, 1},
        {1, 2040, kNoRoomLimit},
        {255, 0, kNoRoomLimit},
        {60, 0, kNoRoomLimit},
        {50, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenRoomLimit(c.role, c.level), c.limit) << c.role << "/" << c.level;
}

// Roles 50, 235 and 49 give their own code even with high bits set. Role 255 shows its level 1070,
// and role 70 gives 0. With an ordinary role, a level below 1030, or 2015, gives 0.
TEST(Ranks, BadgeCodeRoleWinsOverLevel) {
    struct Case {
        int role, level, code;
    } cases[] = {
        {1, 0, 0},         {1, 1020, 0},        {1, 1030, 1030}, {1, 1090, 1090},
        {1, 2025, 2025},   {1, 2015, 0},        {50, 1070, 50},  {235, 0, 235},
        {255, 1070, 1070}, {0x100 | 49, 0, 49}, {70, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BadgeCode(c.role, c.level), c.code) << c.role << "/" << c.level;
}

}  // namespace
