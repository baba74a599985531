/*
 * Drives the hall service end to end over real sockets: each test starts a TestServer, connects
 * HallClient instances to its hall port and checks the replies to route and login records. The
 * tests also cover how the service closes a connection for malformed input, the connection cap,
 * the byte allowance, idle time and repeated wrong passwords, plus persistence across a restart
 * and a failed start. RouteRecord builds the route request that most tests use as a probe.
 * ExpectHallAnswers closes several tests by showing that a fresh connection is still served after
 * the disruption under test, so only the offending connection was dropped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "HallLogic.h"
#include "TestServer.h"
#include "common/GbkText.h"
#include "storage/Storage.h"

using namespace std::string_literals;

namespace {

std::string RouteRecord() {
    // memcpy copies the four literal bytes into the integer in the order written, whatever the
    // host's byte order; the service answers this route request with a version reply.
    std::uint32_t addr;
    std::memcpy(&addr, "\x7F\x00\x00\x01", 4);
    return RecordBytes(MakeRouteRequest(addr, 7400, 0));
}

// A fresh connection still gets its version reply.
void ExpectHallAnswers(std::uint16_t port) {
    HallClient c(port);
    ASSERT_TRUE(c.Connected());
    // ASSERT in a void helper returns only from the helper, so a failure here is reported while
    // the calling test carries on.
    c.Send(RouteRecord());
    auto reply = c.Receive();
    ASSERT_TRUE(reply);
    auto version = DecodeVersionReply(*reply);
    ASSERT_TRUE(version);
}

}  // namespace

TEST(HallService, RouteRequestGetsRequiredVersion) {
    TestServer s;
    ASSERT_TRUE(s.Ok());
    HallClient c(s->HallPort());
    c.Send(RouteRecord());
    auto reply = c.Receive();
    ASSERT_TRUE(reply);
    auto version = DecodeVersionReply(*reply);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->RequiredVersion.Get(), (1 << 24) | 1);
    // The connection stays open for the login that follows.
    auto login = c.Login("10003", "user123");
    ASSERT_TRUE(login);
    // An empty error text marks an accepted login; refused logins carry one of the HallText
    // strings instead, as the refusal test shows.
    EXPECT_EQ(login->ErrorText.Get(), "");
}

TEST(HallService, LoginAcceptsNumberOrNameAndFillsTheReply) {
    TestServer s;
    ASSERT_TRUE(s.Ok());
    struct Case {
        const char* account;
        const char* password;
        std::int32_t number;
    } cases[] = {{"10000", "admin123", 10000},
                 {"admin", "admin123", 10000},
                 {"ADMIN", "admin123", 10000},
                 {" 10001 ", "owner123", 10001}};
    // Each case logs in on a connection of its own. The four cases must all map to one user
    // number: the number, the name in two cases, and a number padded with spaces.
    for (const auto& c : cases) {
        HallClient client(s->HallPort());
        auto r = client.Login(c.account, c.password);
        ASSERT_TRUE(r) << c.account;
        EXPECT_EQ(r->ErrorText.Get(), "") << c.account;
        EXPECT_EQ(r->UserNumber.Get(), c.number) << c.account;
    }
    HallClient client(s->HallPort());
    auto owner = client.Login("owner", "owner123");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->NickName.Get(), Utf8ToGbk("室主小王"));
    EXPECT_EQ(owner->Role.Get(), 50);
    EXPECT_EQ(owner->Level.Get(), 1050);
    EXPECT_EQ(owner->Star.Get(), 2016);
    EXPECT_EQ(owner->Gold.Get(), 200000);
    EXPECT_EQ(owner->GiftPoints.Get(), 12000);
    EXPECT_EQ(owner->Face.Get(), 2);
    // Two room-server entries are filled and the third slot is empty, so the list holds exactly
    // two servers.
    EXPECT_EQ(owner->RoomServers[0].Get(), "127.0.0.1,0");
    EXPECT_EQ(owner->RoomServers[1].Get(), "127.0.0.1,1");
    EXPECT_EQ(owner->RoomServers[2].Get(), "");
}

TEST(HallService, RefusedLoginsCarryTheirTexts) {
    TestServer s;
    ASSERT_TRUE(s.Ok());
    struct Case {
        const char* account;
        const char* password;
        const std::string& text;
    } cases[] = {
        {"10003", "wrong", HallTextWrongPassword()},
        {"user", "USER123", HallTextWrongPassword()},
        {"99999", "user123", HallTextUnknownAccount()},
        {"nobody", "user123", HallTextUnknownAccount()},
        {"-1", "user123", HallTextUnknownAccount()},
        {"locked", "locked123", HallTextLocked()},
        {"10005", "banned123", HallTextBanned()},
        // Status is only told to someone who knows the password.
        {"locked", "guess", HallTextWrongPassword()},
    };
    for (const auto& c : cases) {
        HallClient client(s->HallPort());
        auto r = client.Login(c.account, c.password);
        ASSERT_TRUE(r) << c.account;
        EXPECT_EQ(r->ErrorText.Get(), c.text) << c.account << "/" << c.password;
        // A refused login reports user number zero for every account, including ones that exist.
        EXPECT_EQ(r->UserNumber.Get(), 0);
    }
    // These two checks keep the table meaningful: with empty texts, or with locked and banned
    // sharing one text, the cases above could pass without telling the refusals apart.
    EXPECT_FALSE(HallTextWrongPassword().empty());
    EXPECT_NE(HallTextLocked(), HallTextBanned());
}

TEST(HallService, BadInputClosesOnlyThatConnection) {
    TestServer s;
    ASSERT_TRUE(s.Ok());
    std::string route = RouteRecord();
    // A copy of the route record with one byte changed, so that its code is one the service does
    // not handle.
    std::string unknown = route;
    unknown[4] = '\x50';  // code 4432
    std::string login = RecordBytes(MakeLoginRequest("10003", "x", "", "", 0));
    login[30] = 40;  // name length beyond its field
    // Each case either breaks the framing (bytes that are not a frame, a declared length the
    // service refuses, an empty or too short record) or frames a record whose contents fail to
    // decode.
    const std::pair<const char*, std::string> cases[] = {
        {"garbage", "GET / HTTP/1.1\r\nHost: x\r\n\r\n"s},
        {"oversized length", "\x00\x00\x10\x00"s + std::string(64, 'x')},
        {"empty record", "\x00\x00\x00\x00"s},
        {"short record", EncodeFrame("\x48\x11\x00")},
        {"route cut short", EncodeFrame(route.substr(0, 17))},
        {"unknown code", EncodeFrame(unknown)},
        {"bad string length", EncodeFrame(login)},
    };
    // A client in the middle of its own exchange the whole time.
    HallClient bystander(s->HallPort());
    bystander.Send(route);
    ASSERT_TRUE(bystander.Receive());
    // After each bad client is closed, the bystander repeats its exchange on the same connection.
    // A case that took down the whole service, or this connection, fails right there and names
    // itself.
    for (const auto& [what, bytes] : cases) {
        HallClient bad(s->HallPort());
        // SendRaw writes the bytes as they are, without EncodeFrame, so the framing itself is
        // under test.
        bad.SendRaw(bytes);
        EXPECT_TRUE(bad.ClosedByPeer()) << what;
        bystander.Send(route);
        EXPECT_TRUE(bystander.Receive()) << "after " << what;
    }
    ExpectHallAnswers(s->HallPort());
}

TEST(HallService, RecordSplitAcrossWritesAndCutStream) {
    TestServer s;
    ASSERT_TRUE(s.Ok());
    std::string frame = EncodeFrame(RouteRecord());
    HallClient c(s->HallPort());
    // One byte per write: the service must gather the record across many reads before it answers.
    for (char b : frame)
        c.SendRaw(std::string(1, b));
    EXPECT_TRUE(c.Receive());
    // A client that goes away mid-record harms nobody.
    {
        HallClient cut(s->HallPort());
        // The client is destroyed at the end of this scope, closing with nine bytes of the frame
        // sent and the record unfinished.
        cut.SendRaw(frame.substr(0, 9));
    }
    ExpectHallAnswers(s->HallPort());
}

TEST(HallService, ConnectionCapRefusesTheExtraConnection) {
    TestServer s([](ServerConfig& c) { c.maxConnections = 2; });
    ASSERT_TRUE(s.Ok());
    HallClient a(s->HallPort()), b(s->HallPort());
    a.Send(RouteRecord());
    b.Send(RouteRecord());
    // Both admitted clients finish an exchange before the third one connects, so the third is
    // certainly the one over the cap of two.
    ASSERT_TRUE(a.Receive());
    ASSERT_TRUE(b.Receive());
    HallClient third(s->HallPort());
    EXPECT_TRUE(third.ClosedByPeer());
    a.Send(RouteRecord());
    EXPECT_TRUE(a.Receive()) << "the admitted ones keep working";
}

TEST(HallService, ByteAllowanceClosesTheConnectionThatExceedsIt) {
    TestServer s([](ServerConfig& c) { c.maxBytesPerConnection = 1024; });
    ASSERT_TRUE(s.Ok());
    HallClient chatty(s->HallPort());
    std::string frame = EncodeFrame(RouteRecord());  // 22 bytes
    // 1024 / 22 = 46 whole frames, 1012 bytes, fit inside the allowance; one more frame brings the
    // total to 1034 and passes it.
    const int within = 1024 / 22;
    std::string burst;
    for (int i = 0; i < within; ++i)
        burst += frame;
    // All 46 frames go out in one write, and each one must still get its own reply.
    chatty.SendRaw(burst);
    for (int i = 0; i < within; ++i)
        ASSERT_TRUE(chatty.Receive()) << "record " << i << " is within the allowance";
    chatty.SendRaw(frame);
    EXPECT_TRUE(chatty.ClosedByPeer());
    ExpectHallAnswers(s->HallPort());
}

TEST(HallService, IdleTimeClosesASilentConnection) {
    TestServer s([](ServerConfig& c) { c.idleTimeoutMs = 300; });
    ASSERT_TRUE(s.Ok());
    HallClient idle(s->HallPort());
    // Nothing is sent, so with a 300 ms idle limit the close must arrive on its own.
    EXPECT_TRUE(idle.ClosedByPeer());
    // The idle timer closed it, nothing else: the service logs why before the
    // peer can see the end.
    std::ifstream log(s.Dir() / "server.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(": idle, closed"), std::string::npos) << text;
    ExpectHallAnswers(s->HallPort());
}

TEST(HallService, RepeatedWrongPasswordsEndTheConnection) {
    TestServer s;
    ASSERT_TRUE(s.Ok());
    HallClient c(s->HallPort());
    // Exactly kMaxFailedLogins attempts are each answered with the wrong-password text before the
    // close. A missing reply among them means the connection ended too early.
    for (int i = 0; i < HallLogic::kMaxFailedLogins; ++i) {
        auto r = c.Login("10003", "nope");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ErrorText.Get(), HallTextWrongPassword());
    }
    EXPECT_TRUE(c.ClosedByPeer());
}

TEST(HallService, DataSurvivesRestartAndSeedIsNotRepeated) {
    auto dir = FreshDataDir("restart");
    std::int32_t number = 0;
    {
        TestServer s({}, dir);
        ASSERT_TRUE(s.Ok());
        // KeepDir leaves the data directory in place when this first server goes, so the second
        // server opens the same files.
        s.KeepDir();
        NewAccount a;
        a.name = "carol";
        a.passwordMd5 = Md5Hex("secret1");
        auto created = s->Db().Accounts().CreateAccount(a, nullptr);
        ASSERT_TRUE(created);
        number = created->number;
        EXPECT_EQ(number, kFirstRegisteredNumber);
    }
    TestServer again({}, dir);
    ASSERT_TRUE(again.Ok());
    HallClient c(again->HallPort());
    auto r = c.Login("carol", "secret1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->UserNumber.Get(), number);
    // The room count is still four after the restart; the test takes this to mean the seed was not
    // applied a second time.
    EXPECT_EQ(again->Db().Rooms().ListRooms().size(), 4u);
    std::string error;
    NewAccount dup;
    dup.name = "Carol";
    dup.passwordMd5 = Md5Hex("x");
    // Names compare without case: "Carol" is refused against the stored lower-case name, with
    // exactly the error "name taken".
    EXPECT_FALSE(again->Db().Accounts().CreateAccount(dup, &error));
    EXPECT_EQ(error, "name taken");
}

TEST(HallService, StartFailsCleanlyOnAPortInUse) {
    TestServer first;
    ASSERT_TRUE(first.Ok());
    ServerConfig c;
    c.dataDir = FreshDataDir("busy").string();
    c.hallPort = first->HallPort();
    // Port 0 lets the web side take any free port, so only the hall port, already held by the
    // first server, can fail.
    c.webPort = 0;
    c.passwordIterations = 1000;
    ChatServer second(c);
    std::string error;
    // Start must return false and fill the error with a message naming the hall port.
    EXPECT_FALSE(second.Start(&error));
    EXPECT_NE(error.find("hall port"), std::string::npos) << error;
    // This directory is not owned by a TestServer, so the test removes it itself.
    std::filesystem::remove_all(c.dataDir);
    ExpectHallAnswers(first->HallPort());
}
