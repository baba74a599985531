/*
 * Checks which room settings each role and level combination may change, with one flag per setting
 * group in TRoomSettingRights.
 */
#include "common/RoomSettingRights.h"

#include <gtest/gtest.h>

namespace {

using namespace rank;

TEST(RoomSettingRights, ByRoleAndLevel) {
    struct Case {
        int role, level;
        bool agent, deputies12, deputies34, password, name, other;
    } cases[] = {
        {30, 1090, false, false, false, false, false, false},  // a manager opens nothing
        {49, 1010, false, false, true, true, true, true},      // deputy: not deputies 1-2
        {49, 1060, false, false, true, false, false, true},
        {50, 1, false, true, true, true, true, true},
        {50, 1070, false, false, true, false, false, true},
        {100, 1010, false, false, true, false, false, true},  // city lord
        {200, 1010, false, false, true, false, false, true},  // city lady
        {235, 1010, false, true, true, true, true, true},
        {255, 1010, true, true, true, true, true, true},
        {255, 1060, true, false, true, false, false, true},  // agent number still his
    };
    for (const auto& c : cases) {
        // Labels every expectation in this row with its role and level, so a failure names its
        // case.
        SCOPED_TRACE(testing::Message() << c.role << "/" << c.level);
        // In these rows, levels 1060 and 1070 withdraw deputies 1-2, password and name from roles
        // that otherwise have them, while role 255 still keeps the agent number.
        const TRoomSettingRights r = RoomSettingRights(c.role, c.level);
        EXPECT_EQ(r.AgentNumber, c.agent);
        EXPECT_EQ(r.Deputies12, c.deputies12);
        EXPECT_EQ(r.Deputies34, c.deputies34);
        EXPECT_EQ(r.Password, c.password);
        EXPECT_EQ(r.RoomName, c.name);
        EXPECT_EQ(r.Other, c.other);
    }
}

}  // namespace
