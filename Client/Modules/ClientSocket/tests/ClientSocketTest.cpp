// The module as the hall loads it (dlopen from the program folder), against
// the reference service and against small misbehaving servers.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <asio.hpp>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "TestServer.h"
#include "common/Cipher.h"
#include "common/Framing.h"
#include "common/HallProtocol.h"
#include "modules/ClientSocketInf.h"
#include "testsupport/QueuedApplication.h"

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// One callback as the sink saw it: code holds the error for Connected and the reason for Closed
// and stays 0 for Received; data holds the received bytes; thread is where the callback ran, which
// the login test compares with its own thread.
struct Event {
    enum Kind { Connected, Received, Closed } kind;
    long code;
    std::string data;
    std::thread::id thread;
};

// Appends every callback to events in arrival order. The reference count is only a counter
// starting at 0 and nothing is ever deleted, so TearDown can check that every reference the module
// took was given back.
class RecordingSink : public IClientSocketSink {
  public:
    // Only IID_IClientSocketSink is answered, and handing it out counts as a reference; any other
    // id clears the out pointer and gets kE_NOINTERFACE.
    long QueryInterface(const TGuid& iid, void** object) override {
        if (iid == IID_IClientSocketSink) {
            *object = static_cast<IClientSocketSink*>(this);
            AddRef();
            return kS_OK;
        }
        *object = nullptr;
        return kE_NOINTERFACE;
    }
    unsigned long AddRef() override { return ++refs; }
    unsigned long Release() override { return --refs; }
    long OnConnected(long error, std::uint32_t, IUnknownBase*) override {
        events.push_back({Event::Connected, error, {}, std::this_thread::get_id()});
        if (onConnected)
            onConnected(error);
        return -1;
    }
    long OnReceive(const void* data, std::uint32_t size, IUnknownBase*) override {
        events.push_back({Event::Received, 0, std::string(static_cast<const char*>(data), size),
                          std::this_thread::get_id()});
        return -1;
    }
    long OnClosed(IUnknownBase*, std::uint32_t reason) override {
        events.push_back(
            {Event::Closed, static_cast<long>(reason), {}, std::this_thread::get_id()});
        return -1;
    }
    // WaitFor compares this count with a target, which is why the barriers ask for the current
    // count plus one to wait for exactly one more report.
    int Count(Event::Kind k) const {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == k;
        return n;
    }
    std::vector<Event> events;
    std::function<void(long)> onConnected;
    long refs = 0;
};

class Module {
  public:
    Module() {
        // The program folder: from the environment, else beside the test
        // folder as the build lays it out.
        const char* env = std::getenv("CHATROOM_APP_DIR");
        // With CHATROOM_APP_DIR unset or empty, the folder is two levels up from the running
        // executable plus app: a test at build/tests/ClientSocketTest looks in build/app.
        std::filesystem::path dir =
            env && *env
                ? std::filesystem::path(env)
                : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
                      "app";
        std::string path = (dir / "libClientSocket.so").string();
        // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here; RTLD_LOCAL
        // keeps the module's symbols out of the global scope. On failure both entry points stay
        // null and Loaded answers false.
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            return;
        setApp = reinterpret_cast<SetApplicationProc>(dlsym(handle_, "SetApplication"));
        create = reinterpret_cast<CreateClientSocketProc>(dlsym(handle_, "CreateClientSocket"));
    }
    ~Module() {
        if (handle_)
            dlclose(handle_);
    }
    bool Loaded() const { return handle_ && setApp && create; }
    SetApplicationProc setApp = nullptr;
    CreateClientSocketProc create = nullptr;

  private:
    void* handle_ = nullptr;
};

// One socket with sink and application set; closed and released at the end
// as the hall does it.
class SocketTest : public ::testing::Test {
  protected:
    // The application goes in before create, since CreateClientSocket answers null without one,
    // and the sink is set before any Connect so no report can be missed.
    void SetUp() override {
        ASSERT_TRUE(module.Loaded()) << dlerror();
        module.setApp(&app);
        socket = module.create();
        ASSERT_NE(socket, nullptr);
        ASSERT_EQ(socket->SetSink(&sink), kS_OK);
    }
    // Close and Release come first; RunQueued then runs whatever the module had posted, so no task
    // is left queued for this fixture's sink, and only then is the application cleared.
    void TearDown() override {
        if (socket) {
            socket->Close(0);
            socket->Release();
        }
        app.RunQueued();
        if (module.Loaded())
            module.setApp(nullptr);
        EXPECT_EQ(sink.refs, 0) << "the module keeps no reference to the sink after Close";
    }
    // Pumps the queued application on the test thread until at least count events of kind k exist;
    // false when limit passes first.
    bool WaitFor(Event::Kind k, int count, std::chrono::milliseconds limit = 5000ms) {
        return app.PumpUntil([&] { return sink.Count(k) >= count; }, limit);
    }

    // Barriers: the module posts each socket's reports in order, so once the
    // report of a later request is in, every report of what came before is
    // too. The barrier's own report is taken out again.
    void RoundTripBarrier(std::uint16_t hallPort) {
        auto route = RecordBytes(MakeRouteRequest(0x0100007F, hallPort, 0));
        ASSERT_EQ(socket->Send(route.data(), route.size()), kS_OK);
        ASSERT_TRUE(WaitFor(Event::Received, sink.Count(Event::Received) + 1));
        EXPECT_TRUE(DecodeVersionReply(sink.events.back().data));
        sink.events.pop_back();
    }
    // For a socket without a connection: one more attempt, to a port nobody
    // listens on.
    void RefusedAttemptBarrier() {
        ASSERT_EQ(socket->Connect("127.0.0.1", UnusedPort()), kS_OK);
        ASSERT_TRUE(WaitFor(Event::Connected, sink.Count(Event::Connected) + 1));
        EXPECT_NE(sink.events.back().code, 0);
        sink.events.pop_back();
    }
    // Port 0 lets the system pick a free port; the acceptor closes at the end of the scope, so a
    // connect there is refused unless something else binds it in between.
    static std::uint16_t UnusedPort() {
        asio::io_context io;
        asio::ip::tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
        return a.local_endpoint().port();
    }  // closed again: nothing listens there now

    Module module;
    TQueuedApplication app;
    RecordingSink sink;
    IClientSocket* socket = nullptr;
};

// A server that accepts one connection and then does what it is told.
class ScriptedServer {
  public:
    // The acceptor binds in the constructor, so port is valid and connectable before the thread
    // runs; the thread accepts one connection and hands it to script, or does nothing if accept
    // fails.
    explicit ScriptedServer(std::function<void(asio::ip::tcp::socket&)> script)
        : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
        port = acceptor_.local_endpoint().port();
        thread_ = std::thread([this, script] {
            asio::error_code ec;
            asio::ip::tcp::socket s(io_);
            acceptor_.accept(s, ec);
            if (!ec)
                script(s);
        });
    }
    // The acceptor is closed before the join; the join waits for the script to return, which
    // WaitForHangUp bounds at five seconds.
    ~ScriptedServer() {
        asio::error_code ec;
        acceptor_.close(ec);
        thread_.join();
    }
    std::uint16_t port;

  private:
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
};

// Returns once the client has closed its end or the connection broke; gives
// up after five seconds so a failing test cannot hang in the server.
void WaitForHangUp(asio::ip::tcp::socket& s) {
    // Each pass polls with the time still left; a deadline, a poll timeout or error, or a read
    // error ends the wait. End of stream arrives as a read error, and any data read is discarded.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    char buf[64];
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{s.native_handle(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            return;
        asio::error_code ec;
        s.read_some(asio::buffer(buf), ec);
        if (ec)
            return;
    }
}

// Feeds received bytes into the decoder until it yields one whole record and returns its payload;
// any read error, end of stream included, gives an empty string. Bytes read past the first record
// are dropped with the decoder.
std::string ReadFrame(asio::ip::tcp::socket& s) {
    FrameDecoder d(4096);
    char buf[512];
    asio::error_code ec;
    while (true) {
        if (auto r = d.Next())
            return *r;
        std::size_t n = s.read_some(asio::buffer(buf), ec);
        if (ec)
            return {};
        d.Feed(buf, n);
    }
}

}  // namespace

// Connect answers at once with state Connecting; the report then arrives through the pumped queue
// with code 0. A route request and a login are sent back to back, and the barrier shows that
// exactly two replies came.
TEST_F(SocketTest, LogsInAgainstTheServiceOnTheUiThread) {
    TestServer server;
    ASSERT_TRUE(server.Ok());
    ASSERT_EQ(socket->Connect("127.0.0.1", server->HallPort()), kS_OK);
    EXPECT_EQ(socket->GetState(), long(ClientSocketState::Connecting));
    ASSERT_TRUE(WaitFor(Event::Connected, 1));
    EXPECT_EQ(sink.events[0].code, 0);
    EXPECT_EQ(socket->GetState(), long(ClientSocketState::Connected));

    auto route = RecordBytes(MakeRouteRequest(0x0100007F, server->HallPort(), 10003));
    ASSERT_EQ(socket->Send(route.data(), route.size()), kS_OK);
    auto login = RecordBytes(MakeLoginRequest("10003", Md5Hex("user123"), "", "", 1));
    ASSERT_EQ(socket->Send(login.data(), login.size()), kS_OK);
    ASSERT_TRUE(WaitFor(Event::Received, 2));
    RoundTripBarrier(server->HallPort());  // nothing more may come

    // Events: Connected, the version reply to the route request, then the login reply.
    ASSERT_EQ(sink.events.size(), 3u);
    EXPECT_TRUE(DecodeVersionReply(sink.events[1].data));
    auto reply = DecodeLoginReply(sink.events[2].data);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->UserNumber.Get(), 10003);
    for (const auto& e : sink.events)
        EXPECT_EQ(e.thread, std::this_thread::get_id());
}

// RefusedAttemptBarrier removes its own report, so one remaining event proves the first refused
// attempt was reported once.
TEST_F(SocketTest, RefusedConnectionIsReportedOnceAndSendFails) {
    ASSERT_EQ(socket->Connect("127.0.0.1", UnusedPort()), kS_OK);
    ASSERT_TRUE(WaitFor(Event::Connected, 1));
    RefusedAttemptBarrier();
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_NE(sink.events[0].code, 0);
    EXPECT_EQ(socket->GetLastError(), sink.events[0].code);
    EXPECT_EQ(socket->GetState(), long(ClientSocketState::Idle));
    EXPECT_NE(socket->Send("x", 1), kS_OK);

    EXPECT_EQ(socket->Connect("", 7400), kE_INVALIDARG);
    EXPECT_EQ(socket->Connect("127.0.0.1", 0), kE_INVALIDARG);
}

// Each case reuses the same socket: after Closed it is Idle again and can connect anew. The server
// reads the client's first record, sends one good record followed by the case's bytes, and ends
// its side.
TEST_F(SocketTest, GarbledOrEndedStreamsEndTheConnectionOnce) {
    struct Case {
        const char* what;
        std::string reply;
        long reason;
    } cases[] = {
        {"oversized length", "\xFF\xFF\xFF\x7F"s, kSocketBadStream},
        {"empty record", "\x00\x00\x00\x00"s, kSocketBadStream},
        {"closed mid-record",
         "\x10\x00\x00\x00"s
         "abc",
         kSocketPeerClosed},
    };
    for (const auto& c : cases) {
        sink.events.clear();
        // The script captures c by reference; the server's destructor at the end of the iteration
        // joins its thread, so the script has finished before c changes.
        ScriptedServer server([&](asio::ip::tcp::socket& s) {
            ReadFrame(s);
            // One good record first: it is delivered before the stream breaks.
            asio::write(s, asio::buffer(EncodeFrame("ok") + c.reply));
            // The end of the stream follows the records; the client hangs up.
            s.shutdown(asio::ip::tcp::socket::shutdown_send);
            WaitForHangUp(s);
        });
        ASSERT_EQ(socket->Connect("127.0.0.1", server.port), kS_OK);
        ASSERT_TRUE(WaitFor(Event::Connected, 1)) << c.what;
        ASSERT_EQ(socket->Send("hi", 2), kS_OK);
        ASSERT_TRUE(WaitFor(Event::Closed, 1)) << c.what;
        EXPECT_EQ(socket->GetState(), long(ClientSocketState::Idle)) << c.what;
        // A second Closed or a late Received would be reported before the barrier's own report, so
        // three events (Connected, "ok", Closed) show the connection ended once.
        RefusedAttemptBarrier();
        ASSERT_EQ(sink.events.size(), 3u) << c.what;
        EXPECT_EQ(sink.events[1].data, "ok") << c.what;
        EXPECT_EQ(sink.events[2].code, c.reason) << c.what;
    }
}

// The server reads the request and never replies; with the reply timeout set to 200, the socket
// must close itself within the one-second wait with kSocketTimedOut.
TEST_F(SocketTest, ServerThatNeverAnswersTimesOut) {
    ScriptedServer server([](asio::ip::tcp::socket& s) {
        ReadFrame(s);
        WaitForHangUp(s);  // silent until the client gives up
    });
    socket->SetReplyTimeout(200);
    ASSERT_EQ(socket->Connect("127.0.0.1", server.port), kS_OK);
    ASSERT_TRUE(WaitFor(Event::Connected, 1));
    ASSERT_EQ(socket->Send("hi", 2), kS_OK);
    ASSERT_TRUE(WaitFor(Event::Closed, 1, 1000ms));
    EXPECT_EQ(sink.events.back().code, kSocketTimedOut);
}

// Two Connects without waiting: the first attempt is reported with kSocketCancelled and the second
// with 0, in that order, and the barrier shows there is no third report.
TEST_F(SocketTest, SupersededAttemptIsReportedCancelledAndCloseSilencesEverything) {
    TestServer server;
    ASSERT_TRUE(server.Ok());
    ASSERT_EQ(socket->Connect("127.0.0.1", server->HallPort()), kS_OK);
    ASSERT_EQ(socket->Connect("127.0.0.1", server->HallPort()), kS_OK);
    ASSERT_TRUE(WaitFor(Event::Connected, 2));
    RoundTripBarrier(server->HallPort());
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].code, kSocketCancelled);
    EXPECT_EQ(sink.events[1].code, 0);

    // A reply already on its way when Close is called never reaches the sink.
    auto route = RecordBytes(MakeRouteRequest(0x0100007F, server->HallPort(), 0));
    ASSERT_EQ(socket->Send(route.data(), route.size()), kS_OK);
    // Waits without running anything, so the reply task is still queued when Close is called;
    // RunQueued then runs it and the sink must stay at two events. A closed socket refuses Connect
    // with kE_FAIL.
    ASSERT_TRUE(app.WaitUntilQueued());  // the reply is posted
    socket->Close(0);
    app.RunQueued();
    EXPECT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(socket->Connect("127.0.0.1", server->HallPort()), kE_FAIL);
}

// No fixture: with the application cleared, CreateClientSocket answers null.
TEST(ClientSocketModule, NeedsTheApplicationObject) {
    Module module;
    ASSERT_TRUE(module.Loaded()) << dlerror();
    module.setApp(nullptr);
    EXPECT_EQ(module.create(), nullptr);
}
