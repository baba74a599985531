/*
 * Tests the room rules for who may change room settings, how message body length is counted, and
 * who may use member emoticons. Each settings change is applied alone to a fixed base room and
 * checked against a table of role and level pairs.
 */
#include "room/RoomCommandRules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace roomsvc::rules;

// The struct is zeroed first so that every field not set here has a known value, and each change
// below then differs from this room in that one field only.
TRoomInfo BaseRoom() {
    TRoomInfo info;
    std::memset(&info, 0, sizeof info);
    info.RoomName.Set("lobby");
    info.OwnerID.Set(10001);
    info.HasPassword = 1;
    info.GiftSpeed.Set(100);
    info.AllowPublicChat = 1;
    return info;
}

TEST(RoomCommandRules, SettingsChangesByRank) {
    struct TChange {
        const char* Name;
        void (*Apply)(TRoomInfo&);
    };
    // Each entry alters exactly one field of a copy of the base room.
    const TChange changes[] = {
        {"agent", [](TRoomInfo& i) { i.OwnerID.Set(5); }},
        {"deputy2", [](TRoomInfo& i) { i.DeputyID2.Set(5); }},
        {"deputy4", [](TRoomInfo& i) { i.DeputyID4.Set(5); }},
        {"new password", [](TRoomInfo& i) { i.Password.Set("pw"); }},
        {"no password", [](TRoomInfo& i) { i.HasPassword = 0; }},
        {"name", [](TRoomInfo& i) { i.RoomName.Set("new"); }},
        {"closed", [](TRoomInfo& i) { i.RoomClosed = 1; }},
        {"speed", [](TRoomInfo& i) { i.GiftSpeed.Set(20); }},
    };
    // Allowed holds one character per change, in table order, and '-' means refused; for example
    // 50/1060 with "--d---cs" may only set deputy 4, close the room and change gift speed.
    struct TRank {
        int Role, Level;
        const char* Allowed;  // the changes' first letters, in order
    } ranks[] = {
        {30, 1090, "--------"},  {49, 1010, "--dnnncs"},  {50, 1010, "-ddnnncs"},
        {50, 1060, "--d---cs"},  {100, 1010, "--d---cs"}, {235, 1010, "-ddnnncs"},
        {255, 1070, "a-d---cs"}, {255, 1010, "addnnncs"},
    };
    const TRoomInfo current = BaseRoom();
    for (const TRank& r : ranks) {
        for (std::size_t c = 0; c < std::size(changes); ++c) {
            SCOPED_TRACE(testing::Message() << r.Role << "/" << r.Level << " " << changes[c].Name);
            // A fresh copy per change keeps earlier changes from leaking into the next check.
            TRoomInfo requested = current;
            changes[c].Apply(requested);
            EXPECT_EQ(MayChangeRoomInfo(current, requested, true, r.Role, r.Level),
                      r.Allowed[c] != '-');
        }
    }
    // What a dialog sends unchanged passes for any head and for nobody else;
    // a request that says the settings did not change is not read.
    TRoomInfo same = current;
    // The padded name counts as unchanged: role 100 at level 1010 passes here though the table
    // refuses it a rename.
    same.RoomName.Set("  lobby ");
    EXPECT_TRUE(MayChangeRoomInfo(current, same, true, 100, 1010));
    EXPECT_FALSE(MayChangeRoomInfo(current, same, true, 30, 1090));
    EXPECT_FALSE(MayChangeRoomInfo(current, same, false, 30, 1090));
    TRoomInfo agent = current;
    agent.OwnerID.Set(1);
    // Role 50 at level 1010 is refused an agent change by the table, yet passes once the request
    // says nothing changed.
    EXPECT_TRUE(MayChangeRoomInfo(current, agent, false, 50, 1010));
}

TEST(RoomCommandRules, BodyTextBytesAndMemberEmoticons) {
    // Only text outside the FONT tags is counted, in either letter case: "ab" plus "cd" plus "e"
    // makes 5.
    EXPECT_EQ(BodyTextBytes("<FONT STYLE=\"font:9pt\">hello</FONT>"), 5u);
    EXPECT_EQ(BodyTextBytes("<font style=\"x\">ab</font>cd<FONT STYLE=\"y\">e</FONT>"), 5u);
    EXPECT_EQ(BodyTextBytes("&lt;b&gt;"), 9u);  // escaped text counts as sent
    EXPECT_TRUE(HasMemberEmoticon("hi \\E101"));
    // Lower-case e, E100 and the two-digit E12 are not member emoticons, while E101 is.
    EXPECT_FALSE(HasMemberEmoticon("hi \\e101 \\E100 \\E12"));
    EXPECT_TRUE(MayUseMemberEmoticons(2, 101));
    EXPECT_FALSE(MayUseMemberEmoticons(1, 1090));
    EXPECT_FALSE(MayUseMemberEmoticons(50, 100));
}

}  // namespace
