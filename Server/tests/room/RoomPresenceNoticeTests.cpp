// Entered and left notices go out in batches: nobody is listed or dropped
// twice or missed, hidden users stay hidden, and what follows a notice never
// overtakes it.
#include "RoomEngineFixture.h"

// The three entries are sent without waiting in between so their notices are batched; after the
// chat line and a Barrier on every client, each list is complete and the counts are final.
TEST_F(RoomEngine, UsersEnteringTogetherAreEachListedOnceAndBeforeTheyTalk) {
    auto owner = In(1001, kOwner);
    // Entries close together, so their notices wait together; the patrol
    // manager enters hidden.
    Client vip(service.Port()), user(service.Port()), patrol(service.Port());
    vip.Enter(1001, kVip);
    user.Enter(1001, kUser);
    // The last argument 1 enters hidden.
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
    // For each viewer, how often each account must be listed: the hidden patrol is listed only to
    // himself, while all others are listed once everywhere, each viewer included.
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
    // Keeps the last index of each; the counts above already require exactly one listing.
    for (std::size_t i = 0; i < owner->sink.events.size(); ++i) {
        const Event& e = owner->sink.events[i];
        if (e.name == "OnUserEnter" && e.n[0] == kUser.id)
            listedAt = i;
        if (Line(1, 1, "first words")(e))
            lineAt = i;
    }
    EXPECT_LT(listedAt, lineAt);
}

// The admin sees hidden users, the plain user does not, so the patrol's leave should reach only
// the admin; the owner enters after both left and must see neither arrival nor departure.
TEST_F(RoomEngine, UsersLeavingTogetherAreEachDroppedOnceAndOnlyWhereTheyWereSeen) {
    auto admin = In(1001, kAdmin);  // 255: sees hidden users
    auto user = In(1001, kUser);
    auto vip = In(1001, kVip);
    Client patrol(service.Port());
    ASSERT_TRUE(patrol.EnterAndWait(1001, kPatrol, "", 1));
    for (Client* c : {admin.get(), user.get()})
        ASSERT_TRUE(c->Barrier()) << c->id;
    // Marks taken before the leaves, so the order check below reads only what followed.
    const std::size_t a = admin->Mark(), u = user->Mark();

    // Both go at once, so their notices wait together; the owner comes in
    // right after and is shown neither.
    vip->engine->LeaveRoom();
    patrol.engine->LeaveRoom();
    Client owner(service.Port());
    ASSERT_TRUE(owner.EnterAndWait(1001, kOwner));
    std::size_t said = admin->Mark();
    user->engine->SendChat(0, "", 0, 0, "<FONT STYLE=\"font:10pt\">after they left</FONT>");
    ASSERT_TRUE(admin->Wait(Line(1, 1, "after they left"), said));
    for (Client* c : {admin.get(), user.get(), &owner})
        ASSERT_TRUE(c->Barrier()) << c->id;

    auto left = [](std::int32_t id) {
        return Named("OnUserLeave", [id](const Event& e) { return e.n[0] == id; });
    };
    auto listed = [](std::int32_t id) {
        return Named("OnUserEnter", [id](const Event& e) { return e.n[0] == id; });
    };
    EXPECT_EQ(admin->Count(left(kVip.id)), 1u);
    EXPECT_EQ(admin->Count(left(kPatrol.id)), 1u);
    EXPECT_EQ(user->Count(left(kVip.id)), 1u);
    EXPECT_EQ(user->Count(left(kPatrol.id)), 0u);
    EXPECT_EQ(owner.Count(left(kVip.id)) + owner.Count(listed(kVip.id)), 0u);
    EXPECT_EQ(owner.Count(left(kPatrol.id)) + owner.Count(listed(kPatrol.id)), 0u);

    // Each heard of the departures before the line that followed them.
    for (auto [c, from] : {std::pair{admin.get(), a}, std::pair{user.get(), u}}) {
        std::size_t leftAt = 0, lineAt = 0;
        for (std::size_t i = from; i < c->sink.events.size(); ++i) {
            if (left(kVip.id)(c->sink.events[i]))
                leftAt = i;
            if (Line(1, 1, "after they left")(c->sink.events[i]))
                lineAt = i;
        }
        // 0 is also the not-found value, so this checks the leave was seen at all.
        EXPECT_GT(leftAt, 0u) << c->id;
        EXPECT_LT(leftAt, lineAt) << c->id;
    }
}

// The user enters and leaves inside the block, so his entry and leave notices fall close together;
// the owner must see the arrival before the departure and exactly one leave in his whole history.
TEST_F(RoomEngine, AUserWhoComesAndGoesAtOnceIsShownArrivingThenLeaving) {
    auto owner = In(1001, kOwner);
    ASSERT_TRUE(owner->Barrier());
    const std::size_t o = owner->Mark();
    {
        auto user = In(1001, kUser);
        user->engine->LeaveRoom();
    }
    ASSERT_TRUE(owner->Wait(Named("OnUserLeave"), o));
    std::size_t enteredAt = 0, leftAt = 0;
    for (std::size_t i = o; i < owner->sink.events.size(); ++i) {
        const Event& e = owner->sink.events[i];
        if (e.name == "OnUserEnter" && e.n[0] == kUser.id)
            enteredAt = i;
        if (e.name == "OnUserLeave" && e.n[0] == kUser.id)
            leftAt = i;
    }
    EXPECT_GT(enteredAt, 0u);
    EXPECT_LT(enteredAt, leftAt);
    EXPECT_EQ(owner->Count(Named("OnUserLeave")), 1u);
}
