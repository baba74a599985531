// Entered notices go out in batches: nobody is listed twice or missed, hidden
// entries stay hidden, and what an entrant says never overtakes his notice.
#include "RoomEngineFixture.h"

TEST_F(RoomEngine, UsersEnteringTogetherAreEachListedOnceAndBeforeTheyTalk) {
    auto owner = In(1001, kOwner);
    // Entries close together, so their notices wait together; the patrol
    // manager enters hidden.
    Client vip(service.Port()), user(service.Port()), patrol(service.Port());
    vip.Enter(1001, kVip);
    user.Enter(1001, kUser);
    patrol.Enter(1001, kPatrol, "", 1);
    for (Client* c : {&vip, &user, &patrol})
        ASSERT_TRUE(c->Wait(Named("OnRoomEntered"))) << c->id;
    std::size_t said = owner->Mark();
    user.engine->SendChat(0, "", 0, 0, "<FONT STYLE=\"font:10pt\">first words</FONT>");
    ASSERT_TRUE(owner->Wait(Line(1, 1, "first words"), said));
    for (Client* c : {owner.get(), &vip, &user, &patrol})
        ASSERT_TRUE(c->Barrier()) << c->id;

    auto timesListed = [](Client& c, std::int32_t id) {
        return c.Count(Named("OnUserEnter", [id](const Event& e) { return e.n[0] == id; }));
    };
    struct Case {
        Client* viewer;
        std::size_t owner, vip, user, patrol;
    } cases[] = {
        {owner.get(), 1, 1, 1, 0},
        {&vip, 1, 1, 1, 0},
        {&user, 1, 1, 1, 0},
        {&patrol, 1, 1, 1, 1},  // himself too, hidden as he is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timesListed(*c.viewer, kOwner.id), c.owner) << c.viewer->id;
        EXPECT_EQ(timesListed(*c.viewer, kVip.id), c.vip) << c.viewer->id;
        EXPECT_EQ(timesListed(*c.viewer, kUser.id), c.user) << c.viewer->id;
        EXPECT_EQ(timesListed(*c.viewer, kPatrol.id), c.patrol) << c.viewer->id;
    }

    // The owner learnt of the speaker before his line.
    std::size_t listedAt = 0, lineAt = 0;
    for (std::size_t i = 0; i < owner->sink.events.size(); ++i) {
        const Event& e = owner->sink.events[i];
        if (e.name == "OnUserEnter" && e.n[0] == kUser.id)
            listedAt = i;
        if (Line(1, 1, "first words")(e))
            lineAt = i;
    }
    EXPECT_LT(listedAt, lineAt);
}
