// Limits of the framed server, seen on both ports that use it (hall and
// rooms): per-address caps, the time to log in or enter, idle time counted in
// whole records.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TestServer.h"
#include "abuse/AbuseWire.h"
#include "common/HallProtocol.h"
#include "common/RoomProtocol.h"

using abuse::Clock;
using abuse::Wire;
using namespace std::chrono_literals;

namespace {

std::string RouteFrame() {
    return EncodeFrame(RecordBytes(MakeRouteRequest(0x0100007F, 7400, 0)));
}
std::string PingFrame() {
    return EncodeFrame(room::Encode(room::PingReq{}));
}

struct Port {
    const char* name;
    std::uint16_t (ChatServer::*port)() const;
    std::string (*frame)();  // a record the port answers before login or entry
};
const Port kPorts[] = {{"hall", &ChatServer::HallPort, RouteFrame},
                       {"room", &ChatServer::RoomPort, PingFrame}};

// Whether a connection from `from` gets an answer to `frame`.
bool Answered(std::uint16_t port, const char* from, const std::string& frame) {
    Wire w;
    return w.Connect(port, from) && w.Send(frame) && w.Record(Clock::now() + 3s).has_value();
}

// Sends `frame` again and again, one byte every 100 ms when `trickle`, the
// whole frame every 100 ms otherwise; true when the service ends the
// connection within `limit`.
bool ClosedWhileSending(Wire& w, const std::string& frame, bool trickle,
                        std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    for (std::size_t i = 0; Clock::now() < end; ++i) {
        bool sent = trickle ? w.Send(frame.substr(i % frame.size(), 1)) : w.Send(frame);
        if (!sent || w.ClosedByPeer(Clock::now() + 100ms))
            return true;
    }
    return false;
}

std::string LogText(const TestServer& s) {
    std::ifstream log(s.Dir() / "server.log");
    return std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ConnectionLimits, OneAddressIsCappedOthersAreServed) {
    TestServer s([](ServerConfig& c) {
        c.connectionsPerAddress = 2;
        c.newConnectionsPerAddress = 4;
    });
    ASSERT_TRUE(s.Ok());
    for (const Port& p : kPorts) {
        std::uint16_t port = ((*s).*p.port)();
        Wire a, b, over;
        ASSERT_TRUE(a.Connect(port, "127.0.0.2") && b.Connect(port, "127.0.0.2")) << p.name;
        ASSERT_TRUE(over.Connect(port, "127.0.0.2")) << p.name;
        EXPECT_TRUE(over.ClosedByPeer(Clock::now() + 3s)) << p.name << ": a third at once";
        EXPECT_TRUE(Answered(port, "127.0.0.1", p.frame())) << p.name << ": another address";
        // The held ones are served as before.
        ASSERT_TRUE(a.Send(p.frame())) << p.name;
        EXPECT_TRUE(a.Record(Clock::now() + 3s)) << p.name;
    }
    // Four new connections from one address per port, then one each 100 ms:
    // the fifth at once is turned away though the first four are gone.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Answered(s->HallPort(), "127.0.0.3", RouteFrame())) << i;
    Wire quick;
    EXPECT_TRUE(quick.Connect(s->HallPort(), "127.0.0.3") && quick.ClosedByPeer(Clock::now() + 3s));
    EXPECT_NE(LogText(s).find("too many new connections from one address, refused 127.0.0.3"),
              std::string::npos);
    EXPECT_NE(LogText(s).find("too many connections from one address, refused 127.0.0.2"),
              std::string::npos);
}

TEST(ConnectionLimits, RecordsBeforeLoginDoNotExtendTheTimeToLogIn) {
    TestServer s([](ServerConfig& c) { c.loginWithinMs = 400; });
    ASSERT_TRUE(s.Ok());
    for (const Port& p : kPorts) {
        Wire w;
        ASSERT_TRUE(w.Connect(((*s).*p.port)(), "127.0.0.1")) << p.name;
        EXPECT_TRUE(ClosedWhileSending(w, p.frame(), false, 3s)) << p.name;
    }
    EXPECT_NE(LogText(s).find("not logged in in time"), std::string::npos);
}

TEST(ConnectionLimits, IdleTimeCountsWholeRecordsNotBytes) {
    TestServer s([](ServerConfig& c) { c.idleTimeoutMs = 400; });
    ASSERT_TRUE(s.Ok());
    Wire w;
    ASSERT_TRUE(w.Connect(s->HallPort(), "127.0.0.1"));
    // 22 bytes at 100 ms each would take 2.2 s to make the first record.
    EXPECT_TRUE(ClosedWhileSending(w, RouteFrame(), true, 1800ms));
}

TEST(ConnectionLimits, AFloodingAddressCannotConnectForAWhile) {
    TestServer s([](ServerConfig& c) { c.newConnectionsPerAddress = 4; });
    ASSERT_TRUE(s.Ok());
    for (const Port& p : kPorts) {
        std::uint16_t port = ((*s).*p.port)();
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Answered(port, "127.0.0.4", p.frame())) << p.name << " " << i;
        Wire over;
        ASSERT_TRUE(over.Connect(port, "127.0.0.4")) << p.name;
        EXPECT_TRUE(over.ClosedByPeer(Clock::now() + 3s)) << p.name;
        // Its SYNs are dropped now: the connect waits for a resend.
        Wire blocked;
        EXPECT_FALSE(blocked.Connect(port, "127.0.0.4", 300ms)) << p.name;
        EXPECT_TRUE(Answered(port, "127.0.0.1", p.frame())) << p.name << ": another address";
    }
    // Let go after a second: by then its allowance has come back too.
    std::this_thread::sleep_for(1300ms);
    for (const Port& p : kPorts)
        EXPECT_TRUE(Answered(((*s).*p.port)(), "127.0.0.4", p.frame())) << p.name;
}
