/*
 * Tests HttpGate, which accepts HTTP connections, gathers each request and hands it to a router,
 * together with two free helpers: HttpRequestComplete decides when a buffer holds a whole request,
 * and DropMultipartRange rewrites headers in place. Gate wires a gate to a HelloRouter that
 * answers "hello" on the root path, and records every address the gate refuses in a vector guarded
 * by a mutex. Raw opens plain sockets so a test can send partial, trickling or pipelined bytes,
 * choose its source address and read until the gate closes.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "web/HttpGate.h"

namespace {

class HelloRouter : public httplib::Server {
  public:
    HelloRouter() {
        Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
    }
    // Serve hands the gate's stream to process_request, so the router handles requests without
    // listening on a socket of its own.
    bool Serve(httplib::Stream& s, bool closeAfter, bool& closed) {
        return process_request(s, closeAfter, closed, nullptr);
    }
};

struct Gate {
    explicit Gate(HttpGateLimits limits)
        : gate(
              limits,
              [this](httplib::Stream& s, bool closeAfter, bool& closed) {
                  return router.Serve(s, closeAfter, closed);
              },
              [this](const std::string& address, const char*) {
                  std::lock_guard lock(mutex);
                  refused.push_back(address);
              }) {
        // Listen and Start run here in the body, after every member is constructed, because the
        // callbacks reach the mutex and vector that are declared after the gate.
        std::string error;
        // Port 0 takes any free port; tests read it back through gate.Port().
        EXPECT_TRUE(gate.Listen("127.0.0.1", 0, &error)) << error;
        gate.Start();
    }
    std::vector<std::string> Refused() {
        std::lock_guard lock(mutex);
        return refused;
    }
    HelloRouter router;
    HttpGate gate;
    std::mutex mutex;
    std::vector<std::string> refused;
};

// A raw loopback connection from `from`, reads giving up after 5 s.
struct Raw {
    Raw(std::uint16_t port, const char* from = "127.0.0.1") {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &a.sin_addr);
        // Binding to `from` with port 0 sets the source address, so a test can appear as a second
        // loopback address to the per-address cap.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        a.sin_port = htons(port);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // The 5 s receive timeout makes recv fail instead of blocking forever when the gate keeps
        // a connection open.
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Raw() { ::close(fd); }
    bool Send(std::string_view s) {
        // MSG_NOSIGNAL makes a write to a closed connection fail instead of raising SIGPIPE; the
        // trickle test reads that failure as the gate having dropped it.
        return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size());
    }
    // Everything until the service closes; `closed` false when it did not.
    std::string ReadAll(bool* closed) {
        std::string got;
        char buf[4096];
        for (;;) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                got.append(buf, size_t(n));
                continue;
            }
            *closed = n == 0 || errno == ECONNRESET;
            return got;
        }
    }
    int fd = -1;
};

std::size_t Count(const std::string& s, std::string_view what) {
    std::size_t n = 0;
    // The search resumes one past each hit, so overlapping matches are counted as well.
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(HttpRequestComplete, WaitsForHeadersAndTheNamedBody) {
    struct Case {
        std::string_view buffer;
        bool complete;
    } cases[] = {
        {"", false},
        {"GET / HTTP/1.1\r\nHost: a\r\n", false},
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", true},
        {"GET / HTTP/1.1\nHost: a\n\n", true},
        {"POST /r HTTP/1.1\r\ncontent-length: 5\r\n\r\nab", false},
        {"POST /r HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde", true},
        {"POST /r HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", true},
        // Over the largest body: the handler refuses it without waiting.
        {"POST /r HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", true},
    };
    // The second argument is the largest body allowed. The cases show that bare LF line ends also
    // end the headers, that Content-Length is matched without regard to case, and that a chunked
    // request counts as complete once its headers end.
    for (const auto& c : cases)
        EXPECT_EQ(HttpRequestComplete(c.buffer, 1000), c.complete) << c.buffer;
}

TEST(DropMultipartRange, RemovesOnlyARangeOfSeveralPartsInTheHeaders) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"GET /f HTTP/1.1\r\nRange: bytes=0-,0-9\r\nHost: a\r\n\r\n",
         "GET /f HTTP/1.1\r\nHost: a\r\n\r\n"},
        {"GET /f HTTP/1.1\r\nHost: a\r\nrange: bytes=1-2, 4-5\r\n\r\n",
         "GET /f HTTP/1.1\r\nHost: a\r\n\r\n"},
        {"GET /f HTTP/1.1\nRANGE: bytes=0-,0-9\n\n", "GET /f HTTP/1.1\n\n"},
        // One part resumes a download; a body or a next request is not headers.
        {"GET /f HTTP/1.1\r\nRange: bytes=100-\r\n\r\n",
         "GET /f HTTP/1.1\r\nRange: bytes=100-\r\n\r\n"},
        {"POST /f HTTP/1.1\r\nContent-Length: 12\r\n\r\nRange: 1-,2-",
         "POST /f HTTP/1.1\r\nContent-Length: 12\r\n\r\nRange: 1-,2-"},
        {"GET /f HTTP/1.1\r\nRange: bytes=0-", "GET /f HTTP/1.1\r\nRange: bytes=0-"},
    };
    // The header goes only when its value lists several ranges. Its name is matched without case,
    // and text after the blank line is never touched. A block with no blank line yet is left as it
    // is.
    for (auto& c : cases) {
        std::string buffer = c.in;
        DropMultipartRange(buffer);
        EXPECT_EQ(buffer, c.out) << c.in;
    }
}

TEST(HttpGate, SlowClientsHoldNoWorker) {
    HttpGateLimits limits;
    limits.workers = 1;
    Gate g(limits);
    std::vector<std::unique_ptr<Raw>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<Raw>(g.gate.Port()));
        slow.back()->Send("GET / HTTP/1.1\r\nHost: x\r\n");
    }
    // Twenty connections sit before their blank line while the gate has one worker. This request
    // must still be answered within the 2 s read timeout, so waiting on unfinished requests must
    // not hold the worker.
    httplib::Client client("127.0.0.1", g.gate.Port());
    client.set_read_timeout(2, 0);
    auto res = client.Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "hello");
}

TEST(HttpGate, UnfinishedRequestsAndIdleConnectionsAreClosedInTime) {
    HttpGateLimits limits;
    limits.requestDeadline = std::chrono::milliseconds(300);
    limits.idleTimeout = std::chrono::milliseconds(300);
    Gate g(limits);

    Raw partial(g.gate.Port());
    partial.Send("GET / HTTP/1.1\r\n");
    Raw idle(g.gate.Port());
    idle.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    // A byte at a time does not keep a request alive past its deadline.
    Raw trickle(g.gate.Port());
    bool refusedBytes = false;
    // Up to 30 bytes 100 ms apart, about 3 s in all against a 300 ms deadline; the first failed
    // send shows the gate has closed the connection and ends the loop.
    for (int i = 0; i < 30 && !refusedBytes; ++i) {
        refusedBytes = !trickle.Send("X");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    bool closed = false;
    // The unfinished request gets no reply at all, only the close.
    EXPECT_EQ(partial.ReadAll(&closed), "");
    EXPECT_TRUE(closed);
    // The complete request is answered exactly once. The connection is then closed by the idle
    // timeout, since it sent no Connection: close.
    EXPECT_EQ(Count(idle.ReadAll(&closed), "hello"), 1u);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(refusedBytes) << "a trickling request outlived its deadline by seconds";
}

TEST(HttpGate, ConnectionsPerAddressAreCapped) {
    HttpGateLimits limits;
    limits.maxPerAddress = 2;
    Gate g(limits);
    Raw first(g.gate.Port()), second(g.gate.Port());
    Raw third(g.gate.Port());
    bool closed = false;
    third.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    // The third connection from one address is closed without any reply, and the refusal callback
    // reports that address once.
    EXPECT_EQ(third.ReadAll(&closed), "");
    EXPECT_TRUE(closed);
    EXPECT_EQ(g.Refused(), std::vector<std::string>{"127.0.0.1"});

    // Another source address still has its full allowance.
    Raw other(g.gate.Port(), "127.0.0.2");
    other.Send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(Count(other.ReadAll(&closed), "hello"), 1u);
}

TEST(HttpGate, PipelinedRequestsAreAnsweredInOrder) {
    Gate g(HttpGateLimits{});
    Raw c(g.gate.Port());
    c.Send(
        "GET / HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /missing HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    bool closed = false;
    std::string got = c.ReadAll(&closed);
    EXPECT_TRUE(closed);
    // Three status lines for three requests sent in one write. The 200 must come before the 404,
    // and the last answer's body after both; the last request asks for the close.
    ASSERT_EQ(Count(got, "HTTP/1.1 "), 3u) << got;
    EXPECT_LT(got.find("200 OK"), got.find("404"));
    EXPECT_LT(got.find("404"), got.rfind("hello"));
}
