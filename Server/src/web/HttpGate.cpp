/*
 * Runs the web port's accept-and-buffer loop on one asio thread and hands each whole request to a
 * worker pool. Accept admits sockets under the total and per-address caps. Read appends bytes
 * until HttpRequestComplete reports a whole request, and Dispatch marks the connection busy and
 * posts Work. Work serves the request through a GateStream over the raw descriptor and posts
 * Finished back to the gate thread, which closes, dispatches a pipelined request or reads again.
 * While busy is set, Sweep and Stop leave a connection alone, so its socket and buffer belong to
 * the worker.
 */
#include "web/HttpGate.h"

#include <httplib.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "net/SocketAddress.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero, so a passed deadline makes poll return at once instead of blocking without
// limit on a negative timeout.
int MillisUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

// A signal interruption restarts the poll with the time that remains, while a timeout or any other
// error gives false. POLLERR or POLLHUP also count as ready, and the following recv or send then
// reports the error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, MillisUntil(deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// Gives the port in host order for IPv4 and IPv6 addresses, and 0 for any other family.
int PortOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return 0;
}

// One request's view of a connection: first the bytes the gate buffered,
// then the socket, every wait bounded by the request's deadlines.
class GateStream final : public httplib::Stream {
  public:
    // buffered holds the bytes the gate already received, and they are handed out before any recv.
    GateStream(int fd, std::string buffered, Clock::time_point readDeadline,
               Clock::time_point writeDeadline)
        : fd_(fd),
          buffer_(std::move(buffered)),
          readDeadline_(readDeadline),
          writeDeadline_(writeDeadline) {}

    // Counts only bytes already buffered and does not poll the socket.
    bool is_readable() const override { return pos_ < buffer_.size(); }
    bool is_writable() const override { return WaitFor(fd_, POLLOUT, writeDeadline_); }

    // Hands out buffered bytes first, and once they are used up Fill replaces them with one recv's
    // worth. Returns 0 on an orderly close and -1 when the read failed or its deadline passed.
    ssize_t read(char* ptr, size_t size) override {
        if (pos_ == buffer_.size() && !Fill())
            return failed_ ? -1 : 0;
        size_t n = std::min(size, buffer_.size() - pos_);
        std::memcpy(ptr, buffer_.data() + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

    // Waits for writability only after EAGAIN, so a slow reader holds a worker for at most
    // writeDeadline per response. MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE. Returns
    // either the full size or -1, never a partial count.
    ssize_t write(const char* ptr, size_t size) override {
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::send(fd_, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                WaitFor(fd_, POLLOUT, writeDeadline_))
                continue;
            return -1;
        }
        return static_cast<ssize_t>(done);
    }

    // Leaves ip and port untouched when getpeername fails.
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            ip = net::AddressText(a);
            port = PortOf(a);
        }
    }

    // Like the remote variant, this leaves ip and port unchanged on failure.
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            ip = net::AddressText(a);
            port = PortOf(a);
        }
    }

    socket_t socket() const override { return fd_; }

    // What the client sent beyond this request (a pipelined next one).
    std::string Leftover() && {
        // Drops the consumed part so the buffer begins at the next request. The method is
        // rvalue-qualified because it moves the buffer out of the stream.
        buffer_.erase(0, pos_);
        return std::move(buffer_);
    }

  private:
    // Replaces rather than appends, since every earlier byte has already been consumed. End of
    // stream returns false with failed_ unset, while an error or an expired readDeadline sets
    // failed_.
    bool Fill() {
        buffer_.clear();
        pos_ = 0;
        char chunk[4096];
        for (;;) {
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                buffer_.assign(chunk, static_cast<size_t>(n));
                return true;
            }
            if (n == 0)
                return false;
            if (errno == EINTR)
                continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd_, POLLIN, readDeadline_))
                continue;
            failed_ = true;
            return false;
        }
    }

    int fd_;
    std::string buffer_;
    // Read position in buffer_; the bytes before it belong to what the request parser already
    // took.
    size_t pos_ = 0;
    // Tells a failed read (-1) from end of stream (0).
    bool failed_ = false;
    Clock::time_point readDeadline_;
    Clock::time_point writeDeadline_;
};

// Compares ASCII letters regardless of case, as HTTP header names require. The unsigned char cast
// keeps tolower defined for bytes above 127.
bool SameNameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Ends the header block at CRLF CRLF or a bare LF LF, whichever comes first, then looks for
// Transfer-Encoding or the first Content-Length. Example: with "Content-Length: 12" and 5 body
// bytes buffered it returns false, and with 12 bytes it returns true.
bool HttpRequestComplete(std::string_view buffer, std::size_t maxBody) {
    std::size_t end = buffer.find("\r\n\r\n");
    // bodyStart stays npos while no CRLF terminator has arrived.
    std::size_t bodyStart = end == std::string_view::npos ? end : end + 4;
    std::size_t bareEnd = buffer.find("\n\n");
    // The bare-LF end wins only when it comes earlier, and bareEnd + 2 < npos also holds when no
    // CRLF terminator exists.
    if (bareEnd != std::string_view::npos && bareEnd + 2 < bodyStart)
        bodyStart = bareEnd + 2;
    if (bodyStart == std::string_view::npos)
        return false;
    std::string_view head = buffer.substr(0, bodyStart);
    while (!head.empty()) {
        std::size_t eol = head.find('\n');
        std::string_view line = head.substr(0, eol);
        // A last line with no newline empties head and ends the loop.
        head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 1);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = line.substr(0, colon);
        // The worker reads a chunked body itself, within its deadline.
        if (SameNameNoCase(name, "Transfer-Encoding"))
            return true;
        if (!SameNameNoCase(name, "Content-Length"))
            continue;
        std::size_t length = 0;
        // Only digits count, and the value is capped at maxBody + 1. Example: with maxBody 100,
        // "Content-Length: 99999" stops at 101, which is over the limit.
        for (char ch : line.substr(colon + 1)) {
            if (ch >= '0' && ch <= '9')
                length = std::min<std::size_t>(length * 10 + std::size_t(ch - '0'), maxBody + 1);
        }
        // Too large: the request handler refuses it without reading it.
        return length > maxBody || buffer.size() >= bodyStart + length;
    }
    // With no length header, the header block alone is the request.
    return true;
}

// std::min works because npos is the largest size_t, so a missing terminator never wins over one
// that was found.
void DropMultipartRange(std::string& buffer) {
    std::size_t end = std::min(buffer.find("\r\n\r\n"), buffer.find("\n\n"));
    if (end == std::string::npos)
        return;
    // Only lines before the header block's end are examined, so body text is never touched.
    for (std::size_t line = 0; line < end;) {
        std::size_t eol = buffer.find('\n', line);
        std::string_view text(buffer.data() + line, eol - line);
        std::size_t colon = text.find(':');
        if (colon != std::string_view::npos && SameNameNoCase(text.substr(0, colon), "Range") &&
            text.find(',', colon) != std::string_view::npos) {
            // Erases the line together with its newline, and at most one such header is removed
            // per call.
            buffer.erase(line, eol + 1 - line);
            return;
        }
        line = eol + 1;
    }
}

struct HttpGate::Connection {
    explicit Connection(asio::ip::tcp::socket s) : socket(std::move(s)) {}
    asio::ip::tcp::socket socket;
    std::string address;
    std::string buffer;  // received, not yet served
    // Each async_read_some lands here and is then copied onto buffer.
    std::array<char, 2048> chunk{};
    // Sweep closes the connection once this passes while it is not busy: the time limit for the
    // current request, or the idle limit between requests.
    Clock::time_point deadline;
    // Counts the requests handed to workers so far; the one reaching keepAliveMax is served with
    // closeAfter set.
    unsigned served = 0;
    bool busy = false;  // a worker owns the socket and the buffer
};

// The work guard keeps io_.run() from returning while nothing is pending, until Stop resets it.
HttpGate::HttpGate(HttpGateLimits limits, Serve serve, Refused refused)
    : limits_(limits),
      serve_(std::move(serve)),
      refused_(std::move(refused)),
      acceptor_(io_),
      sweep_(io_),
      retry_(io_),
      workers_(limits.workers),
      guard_(io_.get_executor()) {}

// Stop acts only once, so destruction after an explicit Stop does nothing more.
HttpGate::~HttpGate() {
    Stop();
}

// Binds the first endpoint the passive resolve returns, and the first failing step skips the rest
// and is reported with the port. Afterwards port_ is the bound port, which the kernel chooses when
// port is 0.
bool HttpGate::Listen(const std::string& host, std::uint16_t port, std::string* error) {
    asio::error_code ec;
    asio::ip::tcp::resolver resolver(io_);
    auto found = resolver.resolve(host, std::to_string(port), asio::ip::resolver_base::passive, ec);
    // An empty result without an error still fails, as host not found.
    if (!ec && found.empty())
        ec = asio::error::host_not_found;
    if (!ec) {
        asio::ip::tcp::endpoint endpoint = *found.begin();
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec)
            acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec)
            acceptor_.bind(endpoint, ec);
        if (!ec)
            acceptor_.listen(limits_.backlog, ec);
    }
    if (ec) {
        if (error)
            *error = "web port " + std::to_string(port) + ": " + ec.message();
        return false;
    }
    port_ = acceptor_.local_endpoint().port();
    return true;
}

// Accept and Sweep only queue handlers here, and Sweep's first pass finds no connections.
// io_.run() on the new thread then runs every handler.
void HttpGate::Start() {
    Accept();
    Sweep();
    thread_ = std::thread([this] { io_.run(); });
}

// The cleanup is posted because connections_ is touched only on the gate thread. Busy connections
// stay open until their Finished handler sees stopping_ and closes them.
void HttpGate::Stop() {
    if (stopped_.exchange(true))
        return;
    asio::post(io_, [this] {
        stopping_ = true;
        asio::error_code ec;
        acceptor_.close(ec);
        sweep_.cancel();
        retry_.cancel();
        std::vector<std::shared_ptr<Connection>> idle;
        for (auto& [raw, c] : connections_)
            if (!c->busy)
                idle.push_back(c);
        for (auto& c : idle)
            Close(c);
    });
    // Requests in flight finish; their connections close on the gate thread.
    workers_.join();
    // Dropping the guard lets io_.run() return once the posted Finished handlers and aborted
    // operations have run.
    guard_.reset();
    if (thread_.joinable())
        thread_.join();
    // Runs after the gate thread has exited, releasing whatever entries remain.
    connections_.clear();
}

// Re-arms itself after each connection. Handlers that run after the acceptor is closed, including
// the aborted one Stop causes, return without re-arming.
void HttpGate::Accept() {
    acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        if (stopping_ || !acceptor_.is_open())
            return;
        if (ec) {
            // Out of descriptors: let some connections close first.
            retry_.expires_after(std::chrono::milliseconds(50));
            // A wait cancelled by Stop does not accept again.
            retry_.async_wait([this](const asio::error_code& e) {
                if (!e)
                    Accept();
            });
            return;
        }
        Admit(std::move(socket));
        Accept();
    });
}

// Refuses by letting the socket go out of scope, which closes it, and tells refused_ why. The
// total cap is checked before the per-address one. Example: with maxPerAddress 2, a third
// concurrent connection from one address is refused until Close lowers the count.
void HttpGate::Admit(asio::ip::tcp::socket socket) {
    asio::error_code ec;
    auto remote = socket.remote_endpoint(ec);
    // A peer that already disconnected has no endpoint and is dropped.
    if (ec)
        return;
    std::string address = remote.address().to_string();
    if (connections_.size() >= limits_.maxConnections) {
        if (refused_)
            refused_(address, "too many connections");
        return;
    }
    // operator[] creates the entry at zero, and it is incremented at once, so no zero entry stays
    // behind.
    std::size_t& fromAddress = perAddress_[address];
    if (fromAddress >= limits_.maxPerAddress) {
        if (refused_)
            refused_(address, "too many connections from the address");
        return;
    }
    ++fromAddress;
    // Headers and body go out in separate writes; do not let them wait for an ACK.
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    auto c = std::make_shared<Connection>(std::move(socket));
    c->address = std::move(address);
    // The clock starts at accept, so a client that connects and stays silent is swept after
    // requestDeadline.
    c->deadline = Clock::now() + limits_.requestDeadline;
    connections_.emplace(c.get(), c);
    // Mirrored into an atomic so Connections() can read it from any thread.
    connectionCount_ = connections_.size();
    Read(c);
}

// The lambda's copy of c keeps the connection alive while a read is pending, even after Close has
// erased it from the map.
void HttpGate::Read(const std::shared_ptr<Connection>& c) {
    c->socket.async_read_some(asio::buffer(c->chunk),
                              [this, c](const asio::error_code& ec, std::size_t n) {
                                  // Errors include end of stream and the abort that closing the
                                  // socket causes.
                                  if (ec || stopping_) {
                                      Close(c);
                                      return;
                                  }
                                  // A keep-alive connection's next request starts its own clock.
                                  if (c->buffer.empty())
                                      c->deadline = Clock::now() + limits_.requestDeadline;
                                  c->buffer.append(c->chunk.data(), n);
                                  if (HttpRequestComplete(c->buffer, limits_.maxRequestBytes))
                                      Dispatch(c);
                                  else if (c->buffer.size() > limits_.maxRequestBytes)
                                      Close(c);
                                  else
                                      Read(c);
                              });
}

// busy is set on the gate thread before the post, and no read is pending while a worker owns the
// connection.
void HttpGate::Dispatch(const std::shared_ptr<Connection>& c) {
    c->busy = true;
    asio::post(workers_, [this, c] { Work(c); });
}

// Runs on a worker thread: it lends the descriptor and the buffered bytes to a GateStream, lets
// serve_ answer, then takes back whatever follows the request. Example: with keepAliveMax 100, the
// hundredth request is served with closeAfter true.
void HttpGate::Work(const std::shared_ptr<Connection>& c) {
    bool closeAfter = ++c->served >= limits_.keepAliveMax || stopping_;
    DropMultipartRange(c->buffer);
    auto now = Clock::now();
    // Both deadlines start now rather than at the request's first byte, bounding the worker's
    // reads (such as a chunked body) and its writes.
    GateStream stream(c->socket.native_handle(), std::move(c->buffer),
                      now + limits_.requestDeadline, now + limits_.writeDeadline);
    bool closed = false;
    bool ok = serve_(stream, closeAfter, closed);
    c->buffer = std::move(stream).Leftover();
    bool keep = ok && !closed && !closeAfter;
    asio::post(io_, [this, c, keep] { Finished(c, keep); });
}

// Runs back on the gate thread. A whole pipelined request already in the leftover is dispatched at
// once. Otherwise the next wait gets idleTimeout when nothing is buffered, or requestDeadline when
// part of a request is.
void HttpGate::Finished(const std::shared_ptr<Connection>& c, bool keep) {
    c->busy = false;
    if (!keep || stopping_) {
        Close(c);
        return;
    }
    if (HttpRequestComplete(c->buffer, limits_.maxRequestBytes)) {
        Dispatch(c);
        return;
    }
    c->deadline =
        Clock::now() + (c->buffer.empty() ? limits_.idleTimeout : limits_.requestDeadline);
    Read(c);
}

// Returns at once for a connection no longer in the map, so overlapping calls from Read, Sweep,
// Stop and Finished act only once. Closing aborts a pending read, whose handler calls Close again
// and returns here.
void HttpGate::Close(const std::shared_ptr<Connection>& c) {
    if (!connections_.erase(c.get()))
        return;
    connectionCount_ = connections_.size();
    auto at = perAddress_.find(c->address);
    // An entry is erased when its count reaches 0, so the map holds only addresses that are
    // connected now.
    if (at != perAddress_.end() && --at->second == 0)
        perAddress_.erase(at);
    asio::error_code ec;
    c->socket.shutdown(asio::socket_base::shutdown_both, ec);
    c->socket.close(ec);
}

// Gathers the late connections before closing them, because Close erases entries from
// connections_.
void HttpGate::Sweep() {
    auto now = Clock::now();
    std::vector<std::shared_ptr<Connection>> late;
    for (auto& [raw, c] : connections_)
        if (!c->busy && c->deadline <= now)
            late.push_back(c);
    for (auto& c : late)
        Close(c);
    sweep_.expires_after(std::chrono::milliseconds(200));
    // A timer cancelled by Stop, or a set stopping_, ends the cycle.
    sweep_.async_wait([this](const asio::error_code& ec) {
        if (!ec && !stopping_)
            Sweep();
    });
}
