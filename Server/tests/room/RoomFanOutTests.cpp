// Large rooms' lines written by two threads, and the chat pace judged on
// arrival.
#include "RoomEngineFixture.h"
#include "common/Framing.h"
#include "common/RoomProtocol.h"

TEST(RoomFanOut, TwoWritingThreadsKeepEveryMembersLinesWholeAndInOrder) {
    App();
    // Every broadcast takes the two-thread path, even in a small room.
    RoomHarness service([](roomsvc::Options& o) { o.parallelFanOutFrom = 2; });
    ASSERT_TRUE(service.Ok());
    std::vector<std::unique_ptr<Client>> users;
    for (Account a : {kAdmin, kOwner, kVip, kUser, kPatrol}) {
        users.push_back(std::make_unique<Client>(service.Port()));
        ASSERT_TRUE(users.back()->EnterAndWait(1001, a)) << a.id;
    }
    std::vector<std::size_t> marks;
    for (auto& u : users)
        marks.push_back(u->Mark());
    constexpr int kLines = 40;
    for (int i = 0; i < kLines; ++i) {
        users[2]->engine->SendChat(0, "", 0, 0, ("fan" + std::to_string(i) + ";").c_str());
        // One member vanishes midway; the room goes on for the others.
        if (i == kLines / 2)
            users[4]->Close();
    }
    for (std::size_t k = 0; k < 4; ++k) {
        auto& u = *users[k];
        const std::string last = "fan" + std::to_string(kLines - 1) + ";";
        ASSERT_TRUE(u.Wait(Line(1, 1, last), marks[k])) << k;
        std::vector<int> seen;
        for (std::size_t i = marks[k]; i < u.sink.events.size(); ++i) {
            const Event& e = u.sink.events[i];
            auto at = e.name == "OnMessage" ? e.s[0].find("fan") : std::string::npos;
            if (at != std::string::npos)
                seen.push_back(std::atoi(e.s[0].c_str() + at + 3));
        }
        std::vector<int> expected(kLines);
        for (int i = 0; i < kLines; ++i)
            expected[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(seen, expected) << k;
    }
}

// Two lines `gap` apart reach the service while its io thread is held up, so
// they wait in the socket and are read together: the 300 ms pace is judged
// on when each arrived.
TEST(RoomPacing, LinesAreJudgedByWhenTheyArrivedNotWhenTheyWereRead) {
    App();
    RoomHarness service([](roomsvc::Options& o) { o.chatPaceMs = 300; });
    ASSERT_TRUE(service.Ok());
    Client speaker(service.Port()), listener(service.Port());
    ASSERT_TRUE(speaker.EnterAndWait(1001, kVip));
    ASSERT_TRUE(listener.EnterAndWait(1001, kOwner));
    const std::string tooFast = G("对不起，您说话太快了，请坐下来休息会！");
    struct Case {
        std::chrono::milliseconds gap;
        bool secondDelivered;
    };
    for (Case c : {Case{450ms, true}, Case{100ms, false}}) {
        SCOPED_TRACE(c.gap.count());
        std::this_thread::sleep_for(400ms);  // clear of the last case's lines
        const std::string tag = std::to_string(c.gap.count()) + ";";
        std::size_t heard = listener.Mark(), told = speaker.Mark();
        std::promise<void> holding;
        auto held = std::async(std::launch::async, [&] {
            service.OnIo([&] {
                holding.set_value();
                std::this_thread::sleep_for(c.gap + 400ms);
            });
        });
        holding.get_future().wait();
        speaker.engine->SendChat(0, "", 0, 0, ("first" + tag).c_str());
        std::this_thread::sleep_for(c.gap);
        speaker.engine->SendChat(0, "", 0, 0, ("second" + tag).c_str());
        held.get();
        ASSERT_TRUE(listener.Wait(Line(1, 1, "first" + tag), heard));
        if (c.secondDelivered) {
            EXPECT_TRUE(listener.Wait(Line(1, 1, "second" + tag), heard));
        } else {
            EXPECT_TRUE(speaker.WaitText("OnMessage", tooFast, told));
            ASSERT_TRUE(speaker.Barrier());
            ASSERT_TRUE(listener.Barrier());
            EXPECT_EQ(listener.Count(Line(1, 1, "second" + tag)), 0u);
        }
    }
}
