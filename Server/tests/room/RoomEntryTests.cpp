// Entering, leaving and what a connection may send before and after.
#include <atomic>
#include <future>
#include <utility>

#include "PasswordHash.h"
#include "RoomEngineFixture.h"
#include "common/Framing.h"
#include "common/RoomProtocol.h"

TEST_F(RoomEngine, EnteringChecksPasswordHiddenEntryAndBlacklist) {
    // Room 1003 has the password 888; the site master passes without it.
    Client wrong(service.Port());
    EXPECT_FALSE(wrong.EnterAndWait(1003, kUser, "123"));
    EXPECT_TRUE(wrong.sink.events.back().Has(G("房间密码错误")));
    Client right(service.Port());
    EXPECT_TRUE(right.EnterAndWait(1003, kUser, "888"));
    Client admin(service.Port());
    EXPECT_TRUE(admin.EnterAndWait(1003, kAdmin));
    EXPECT_EQ(admin.engine->GetRoomInfo()->HasPassword, 1);
    EXPECT_EQ(admin.engine->GetRoomInfo()->Password.Get(), "");  // never sent in clear

    Client stranger(service.Port());
    EXPECT_FALSE(stranger.EnterAndWait(4242, kUser));
    Client badDigest(service.Port());
    EXPECT_FALSE(badDigest.EnterAndWait(1001, {kUser.id, "not-it"}));

    // A patrol manager enters hidden: only ranks 235 and 255 learn of him.
    std::size_t r = right.Mark(), a = admin.Mark();
    Client patrol(service.Port());
    EXPECT_TRUE(patrol.EnterAndWait(1003, kPatrol, "", 1));
    auto seen =
        admin.Wait(Named("OnUserEnter", [](const Event& e) { return e.n[0] == kPatrol.id; }), a);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->n[7], 1);  // hidden
    ASSERT_TRUE(right.Barrier());
    EXPECT_EQ(
        right.Count(Named("OnUserEnter", [&](const Event& e) { return e.n[0] == kPatrol.id; })),
        0u);
    EXPECT_FALSE(right.Wait(Line(1, 3, G("巡管小李")), r, 0ms));

    // Nor does his mic show him.
    patrol.engine->RequestMic(1);
    EXPECT_TRUE(
        admin.Wait(Named("OnVideoOpen", [](const Event& e) { return e.n[1] == kPatrol.id; }), a));
    ASSERT_TRUE(right.Barrier());
    EXPECT_EQ(right.Count(Named("OnVideoOpen")) + right.Count(Named("OnUserMic")), 0u);

    // A plain user asking for hidden entry is simply visible.
    Client vip(service.Port());
    std::size_t before = right.Mark();
    EXPECT_TRUE(vip.EnterAndWait(1003, kVip, "888", 1));
    auto shown =
        right.Wait(Named("OnUserEnter", [](const Event& e) { return e.n[0] == kVip.id; }), before);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->n[7], 0);

    // Blacklisted: his session ends for good and the next entry is refused
    // with the reason.
    r = right.Mark();
    admin.engine->PunishUser(4, kUser.id);
    EXPECT_TRUE(admin.WaitText("OnMessage", G("黑名单")));
    auto out = right.Wait(Named("OnDisconnected"), r);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->n[0], 0);
    EXPECT_TRUE(out->Has(G("黑名单")));
    Client again(service.Port());
    EXPECT_FALSE(again.EnterAndWait(1003, kUser, "888"));
    EXPECT_TRUE(again.sink.events.back().Has(G("黑名单")));
}

TEST_F(RoomEngine, ServiceRestartGivesModeOneAndReentrySucceeds) {
    auto keep = std::make_unique<RoomHarness>();
    keep->KeepDir();
    std::uint16_t port = keep->Port();
    Client user(port);
    ASSERT_TRUE(user.EnterAndWait(1002, kUser));
    std::size_t m = user.Mark();
    auto dir = keep->Dir();
    keep->Shutdown();
    auto lost = user.Wait(Named("OnDisconnected"), m);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->n[0], 1);

    RoomHarness again({}, dir, port);
    ASSERT_TRUE(again.Ok());
    user.Reload();
    EXPECT_TRUE(user.EnterAndWait(1002, kUser));
    std::filesystem::remove_all(dir);
    SetRoomServicePort(service.Port());
}

// Raw connections sending what no engine would: each is dropped, and the
// users already in the room go on chatting.
TEST_F(RoomEngine, MalformedRecordsCloseOnlyTheirConnection) {
    auto owner = In(1001, kOwner);
    auto vip = In(1001, kVip);
    auto frame = [](std::string record) { return EncodeFrame(record); };
    std::string enter = room::Encode(room::EnterReq{});
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"oversized length", std::string("\xff\xff\xff\x7f", 4) + "xx"},
        {"zero length", std::string(4, '\0')},
        {"unknown code", frame(std::string("\x39\x30", 2))},
        {"truncated record", frame(enter.substr(0, enter.size() - 3))},
        // An Enter (allowed at this point) whose room password runs into the next field.
        {"string without terminator",
         frame(std::string("\x65\x00\x01\x00", 4) + std::string(8, '\0') +
               std::string("\x02\x00", 2) + "abX" + std::string(12, '\0'))},
        {"chat before entering", frame(room::Encode(room::ChatReq{}))},
        {"reserved gift code", frame(std::string("\x96\x00", 2))},
    };
    for (const auto& c : cases) {
        asio::io_context io;
        asio::ip::tcp::socket s(io);
        s.connect({asio::ip::make_address("127.0.0.1"), service.Port()});
        asio::write(s, asio::buffer(c.bytes));
        char buf[256];
        asio::error_code ec;
        // Anything the service sends back ends with the close.
        while (!ec)
            s.read_some(asio::buffer(buf), ec);
        EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << c.what;
    }
    std::size_t v = vip->Mark();
    owner->engine->SendChat(0, "", 0, 0, "still here");
    EXPECT_TRUE(vip->Wait(Line(1, 1, "still here"), v));
    EXPECT_EQ(vip->Count(Named("OnDisconnected")), 0u);
}

// A service that answers with a broken record: the engine reports a lost
// connection (mode 1) instead of failing.
TEST(RoomEngineModule, MalformedServiceRecordGivesModeOne) {
    App();
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    std::thread fake([&] {
        asio::ip::tcp::socket s(io);
        acceptor.accept(s);
        room::EnterOkMsg ok;
        ok.roomId = 7;
        ok.me.UserID.Set(kUser.id);
        std::string bytes = EncodeFrame(room::Encode(ok));
        // A chat line whose body length runs past the record.
        std::string bad = room::Encode(room::NoticeMsg{"abc", 0});
        bad[2] = '\x7f';
        bytes += EncodeFrame(bad);
        asio::write(s, asio::buffer(bytes));
        char buf[256];
        asio::error_code ec;
        while (!ec)
            s.read_some(asio::buffer(buf), ec);
    });
    Client c(acceptor.local_endpoint().port());
    ASSERT_TRUE(c.EnterAndWait(7, kUser));
    auto lost = c.Wait(Named("OnDisconnected"));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->n[0], 1);
    c.Close();
    fake.join();
}

namespace {

// The next record a raw connection receives (blocking).
std::string NextRecord(asio::ip::tcp::socket& s, FrameDecoder& frames) {
    char buf[256];
    for (;;) {
        if (auto record = frames.Next())
            return *record;
        frames.Feed(buf, s.read_some(asio::buffer(buf)));
    }
}

}  // namespace

// Password hashes run on the worker pool: while one user's entry waits for
// its hash, the io thread answers everybody else.
TEST(RoomEntryHashing, OthersAreAnsweredWhileAnEntryIsHashed) {
    App();
    std::atomic<bool> hold{false};
    std::promise<void> hashing, release;
    std::shared_future<void> released = release.get_future().share();
    RoomHarness service([&](roomsvc::Options& o) {
        o.passwordCheck = [&](std::string_view secret, std::string_view stored) {
            if (hold.exchange(false)) {
                hashing.set_value();
                released.wait();
            }
            return VerifyPassword(secret, stored);
        };
    });
    // Lets the hash go on however the test ends.
    struct Release {
        std::promise<void>& p;
        bool done = false;
        void operator()() {
            if (!std::exchange(done, true))
                p.set_value();
        }
        ~Release() { (*this)(); }
    } letGo{release};
    ASSERT_TRUE(service.Ok());
    Client other(service.Port());
    ASSERT_TRUE(other.EnterAndWait(1002, kVip));

    hold = true;
    Client user(service.Port());
    std::size_t u = user.Mark();
    user.Enter(1001, kUser);
    ASSERT_EQ(hashing.get_future().wait_for(5s), std::future_status::ready);
    auto pong = std::async(std::launch::async, [port = service.Port()] {
        asio::io_context io;
        asio::ip::tcp::socket raw(io);
        raw.connect({asio::ip::make_address("127.0.0.1"), port});
        asio::write(raw, asio::buffer(EncodeFrame(room::Encode(room::PingReq{7}))));
        FrameDecoder frames(room::kMaxRecord);
        room::PongMsg answer;
        return room::Decode(NextRecord(raw, frames), answer) ? answer.seq : 0u;
    });
    ASSERT_EQ(pong.wait_for(5s), std::future_status::ready) << "no Pong while a hash runs";
    EXPECT_EQ(pong.get(), 7u);
    EXPECT_TRUE(other.Barrier());  // a member of another room, too
    EXPECT_EQ(user.Count(Named("OnRoomEntered")), 0u);

    letGo();
    EXPECT_TRUE(user.Wait(Named("OnRoomEntered"), u));
}

// What a connection sends behind an entry that waits for its hash is answered
// after the entry, in order.
TEST(RoomEntryHashing, RecordsBehindAnEntryKeepTheirOrder) {
    RoomHarness service;
    ASSERT_TRUE(service.Ok());
    asio::io_context io;
    asio::ip::tcp::socket raw(io);
    raw.connect({asio::ip::make_address("127.0.0.1"), service.Port()});
    room::EnterReq enter;
    enter.roomId = 1001;
    enter.userId = kUser.id;
    enter.passwordDigest = Md5Hex(kUser.password);
    room::ChatReq chat;
    chat.body = "right behind";
    asio::write(raw,
                asio::buffer(EncodeFrame(room::Encode(enter)) + EncodeFrame(room::Encode(chat)) +
                             EncodeFrame(room::Encode(room::PingReq{9}))));
    FrameDecoder frames(room::kMaxRecord);
    room::EnterOkMsg ok;
    ASSERT_TRUE(room::Decode(NextRecord(raw, frames), ok)) << "the entry is answered first";
    EXPECT_EQ(ok.roomId, 1001);
    bool chatSeen = false;
    for (;;) {
        std::string record = NextRecord(raw, frames);
        room::ChatLineMsg line;
        room::PongMsg pong;
        if (room::Decode(record, line))
            chatSeen = chatSeen || line.body.find("right behind") != std::string::npos;
        if (room::Decode(record, pong)) {
            EXPECT_EQ(pong.seq, 9u);
            break;
        }
    }
    EXPECT_TRUE(chatSeen) << "the chat sent before the entry was answered is handled, not refused";
}
