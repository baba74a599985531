// The web port's front door: one thread holds every connection while its
// request arrives and while it idles between keep-alive requests, and hands a
// connection to a small worker pool only once a whole request is buffered.
// Slow or silent clients therefore cost a few hundred bytes each, never a
// worker, and are closed when their request is not complete in time.
#pragma once

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace httplib {
class Stream;
}

struct HttpGateLimits {
    unsigned workers = 8;
    std::size_t maxConnections = 4096;
    std::size_t maxPerAddress = 256;
    // From a request's first byte (or the connection's start) to its last.
    std::chrono::milliseconds requestDeadline{5000};
    // A keep-alive connection waiting for its next request.
    std::chrono::milliseconds idleTimeout{5000};
    // Writing one response to a client that reads slowly.
    std::chrono::milliseconds writeDeadline{10000};
    std::size_t maxRequestBytes = 8192 + 16384;  // headers and the largest form
    unsigned keepAliveMax = 100;
    int backlog = 1024;
};

class HttpGate {
  public:
    // Serves the one request at the head of `stream`; sets `closed` when the
    // connection must not be reused. False when the request failed.
    using Serve = std::function<bool(httplib::Stream& stream, bool closeAfter, bool& closed)>;
    // Told the address of a connection the limits turned away (gate thread).
    using Refused = std::function<void(const std::string& address, const char* why)>;

    HttpGate(HttpGateLimits limits, Serve serve, Refused refused);
    ~HttpGate();
    HttpGate(const HttpGate&) = delete;
    HttpGate& operator=(const HttpGate&) = delete;

    // Port 0 picks a free port.
    bool Listen(const std::string& host, std::uint16_t port, std::string* error);
    std::uint16_t Port() const { return port_; }
    void Start();
    void Stop();

    // Connections held right now; for tests and benchmarks (any thread).
    std::size_t Connections() const { return connectionCount_.load(); }

  private:
    struct Connection;
    using Clock = std::chrono::steady_clock;

    void Accept();
    void Admit(asio::ip::tcp::socket socket);
    void Read(const std::shared_ptr<Connection>& c);
    void Dispatch(const std::shared_ptr<Connection>& c);
    void Work(const std::shared_ptr<Connection>& c);
    void Finished(const std::shared_ptr<Connection>& c, bool keep);
    void Close(const std::shared_ptr<Connection>& c);
    void Sweep();

    HttpGateLimits limits_;
    Serve serve_;
    Refused refused_;
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer sweep_;
    asio::steady_timer retry_;
    asio::thread_pool workers_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
    std::thread thread_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> stopped_{false};

    std::unordered_map<Connection*, std::shared_ptr<Connection>> connections_;
    std::unordered_map<std::string, std::size_t> perAddress_;
    std::atomic<std::size_t> connectionCount_{0};
};

// True when `buffer` starts with a whole request: its header block and as
// much body as its Content-Length names (a chunked body, or one over
// `maxBody`, is left to the request handler).
bool HttpRequestComplete(std::string_view buffer, std::size_t maxBody);

// Removes a Range header of more than one part from the request at the head
// of `buffer`, so it is answered with the whole resource: several (perhaps
// overlapping) parts would multiply the response, and the request parser's
// pattern matching needs stack in proportion to the header's length.
void DropMultipartRange(std::string& buffer);
