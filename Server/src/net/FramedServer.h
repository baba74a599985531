// The TCP side shared by the hall and the room service: listening, accepting
// with back-off, a cap on connections, and connections that cut their stream
// into framed records (common/Framing.h) and write frames without blocking the
// io thread. Everything here runs on the io_context's thread, except the
// second writing thread of a large flush.
//
// Output: Send only appends to the connection's buffer; the server writes the
// buffers of every connection that got something once per turn of the io
// loop, in batches, so other connections' records are read between batches.
// A connection whose socket is full has one wait for room in flight and then
// writes everything that piled up meanwhile in one call: the further the
// service falls behind, the more records each write carries.
#pragma once

#include <asio.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "RateLimit.h"
#include "common/Framing.h"
#include "net/ArrivalClock.h"
#include "net/ParallelWriter.h"

namespace net {

using tcp_socket = asio::ip::tcp::socket;

// One encoded frame, shared by every connection it is sent to.
using Frame = std::shared_ptr<const std::string>;

struct Limits {
    std::size_t maxConnections = 5000;
    unsigned idleTimeoutMs = 60000;
    std::size_t maxRecordSize = 1 << 16;
    // A connection that sends more in all is closed (0: no allowance).
    std::size_t maxReceivedBytes = 0;
    // A connection with more than this waiting to be written is dropped: the
    // client does not keep up (0: no bound).
    std::size_t maxQueuedBytes = 0;
    bool noDelay = false;
    // A flush of at least this many connections is written by two threads at
    // once (0: always one thread).
    std::size_t parallelFanOutFrom = 0;
    // Connections one address may hold at once (0: no cap), and new ones it
    // may open: a burst, then one per interval (0: no limit).
    std::size_t maxPerAddress = 0;
    unsigned newPerAddressBurst = 0;
    unsigned newPerAddressEveryMs = 0;
    // A connection its owner has not admitted (logged in, entered) this long
    // after it opened is closed, whatever it sent meanwhile (0: no deadline).
    unsigned admitWithinMs = 0;
    // Whether records tell when they arrived even if read late (a thread of
    // its own watches the sockets); otherwise they tell when they were read.
    bool markArrivals = false;
};

class FramedServer;

// One client connection. Owners derive from it to keep their own state and
// take the records; the server holds it until it closes.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(FramedServer& server, asio::ip::tcp::socket socket);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    using Clock = std::chrono::steady_clock;

    // Appends the frame to what goes out with the next flush. Dropped once
    // the connection is closing.
    void Send(const Frame& f);
    // Writes what is queued, then closes with `why`.
    void CloseAfterFlush(std::string why = {});
    // Ends the connection once; `why` goes to OnClosed.
    void Close(const std::string& why = {});
    // Holds back the records not handed over yet, and reads no more, until
    // ResumeReading: an answer worked out elsewhere keeps its place, and what
    // waits behind it is one read at the most.
    void PauseReading() { paused_ = true; }
    void ResumeReading();
    // The owner has let this connection in (a login or an entry arrived): the
    // admission deadline no longer applies.
    void Admitted();

    bool Closed() const { return closed_; }
    bool Closing() const { return closing_; }
    // Bytes sent but not yet taken by the socket.
    std::size_t Pending() const { return pending_; }
    // When the bytes that completed the record being handled were read: the
    // time it reached the service, however long it waited to be handled.
    Clock::time_point ReceivedAt() const { return receivedAt_; }

    // The peer's IPv4 address in network byte order (0 for IPv6), and
    // "address:port" for logs.
    std::uint32_t Ipv4() const { return ipv4_; }
    const std::string& Peer() const { return peer_; }
    const std::string& Address() const { return address_; }

  protected:
    // One whole record; not called once the connection is closing.
    virtual void OnRecord(std::string record) = 0;
    // Once, when the connection ends; `why` is empty for an orderly end.
    virtual void OnClosed(const std::string& why) { (void)why; }

  private:
    friend class FramedServer;
    void Start();
    void ArmIdle();
    void Read();
    void OnBytes(const asio::error_code& ec, std::size_t n);
    // Hands over the decoded records, then reads on, unless paused.
    void Deliver();
    // After the socket was handed the pending bytes: `n` taken, or -errno.
    void Wrote(long n);
    // Writes what is pending once the socket has room.
    void WaitWritable();
    // Sends happen while an owner walks its connections, so a failed one
    // must not end there and then: the close comes next.
    void Fail(std::string why);

    std::shared_ptr<FramedServer> server_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer idle_;
    asio::steady_timer admit_;
    FrameDecoder decoder_;
    // Starts small (most clients send little) and doubles while reads fill it.
    static constexpr std::size_t kFirstReadBuffer = 512;
    static constexpr std::size_t kMaxReadBuffer = 64 * 1024;
    std::vector<char> buffer_ = std::vector<char>(kFirstReadBuffer);
    // Gathers what is pending into `iov` (at most `max` pieces); the count.
    int Gather(iovec* iov, int max) const;
    // The records to write, shared with every connection they go to, from
    // outFront_ on (frontOffset_ bytes of that one written). A list up to
    // kKeptFrames long stays for the next records; a longer one goes once
    // it is written. More than kMaxQueuedFrames waiting is a client that
    // does not read.
    static constexpr std::size_t kKeptFrames = 16;
    static constexpr std::size_t kMaxQueuedFrames = 1 << 16;
    std::vector<Frame> out_;
    std::size_t outFront_ = 0;
    std::size_t frontOffset_ = 0;
    std::size_t pending_ = 0;  // bytes
    std::size_t received_ = 0;
    std::uint64_t recordsEnd_ = 0;  // stream offset after the last record handed over
    std::uint64_t arrivalKey_ = 0;  // this stream at the server's ArrivalClock
    Clock::time_point readAt_;
    Clock::time_point receivedAt_;
    std::string closeWhy_;  // for the close after the flush
    std::string peer_;
    std::string address_;
    std::uint32_t ipv4_ = 0;
    bool flushQueued_ = false;  // in the server's list for the next flush
    bool writing_ = false;      // waiting for room in the socket
    bool reading_ = false;
    bool paused_ = false;
    bool closing_ = false;
    bool failed_ = false;
    bool closed_ = false;
};

class FramedServer : public std::enable_shared_from_this<FramedServer> {
  public:
    using Factory = std::function<std::shared_ptr<Connection>(asio::ip::tcp::socket)>;
    using Log = std::function<void(const std::string&)>;
    // Lines a client can cause at will, rate-limited by `key` (its address).
    using LimitedLog = std::function<void(const std::string& key, const std::string& line)>;

    // Make it with std::make_shared: handlers keep it alive until they ran.
    FramedServer(asio::io_context& io, Limits limits, Factory make, Log log = {},
                 LimitedLog limitedLog = {});
    ~FramedServer();

    // Binds host:port (address reuse, the system's backlog) and starts
    // accepting. False with `error` set to `badAddress` and the host, or to
    // `socketFault` and the system's reason.
    bool Listen(const std::string& host, std::uint16_t port, std::string* error,
                std::string_view badAddress, std::string_view socketFault);
    // Stops accepting and closes every connection.
    void Stop();
    std::uint16_t Port() const { return port_; }
    std::size_t ConnectionCount() const { return connections_.size(); }
    const Limits& Lim() const { return limits_; }
    asio::io_context& Io() { return io_; }

    // Called each time a flush has written every queued connection (a
    // measuring hook).
    void OnFlushed(std::function<void()> hook) { onFlushed_ = std::move(hook); }
    // Sends `f` to each of `targets`.
    void SendToAll(std::span<Connection* const> targets, const Frame& f);
    // Connections written per turn of the io loop; the rest wait for the next.
    static constexpr std::size_t kFlushBatch = 256;
    // Records of one connection given to one write; as many waiting for a
    // socket that keeps up are written at once.
    static constexpr std::size_t kFlushPieces = 64;

  private:
    friend class Connection;
    void Accept();
    // Whether a new connection from `address` may stay.
    bool Admit(const std::string& address);
    void Refuse(const std::string& address, const std::string& why);
    void Forget(Connection& c);
    // `c` has something to write: it goes out with the next flush.
    void QueueFlush(Connection& c);
    // Writes the next batch of queued connections, from
    // Limits::parallelFanOutFrom of them on by two threads, each socket by
    // exactly one.
    void FlushBatch();
    // Returns the heap's free pages after a flush, at most once a second.
    void TrimSoon();
    void Say(const std::string& line) {
        if (log_)
            log_(line);
    }

    asio::io_context& io_;
    Limits limits_;
    Factory make_;
    Log log_;
    LimitedLog limitedLog_;
    std::unique_ptr<RateLimit> newPerAddress_;
    std::unordered_map<std::string, std::size_t> perAddress_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer retry_;
    std::unordered_set<std::shared_ptr<Connection>> connections_;
    std::uint16_t port_ = 0;
    bool stopped_ = false;
    // Connections with output for the next flush, written from flushAt_ on.
    std::vector<std::shared_ptr<Connection>> flushQueue_;
    std::size_t flushAt_ = 0;
    bool flushPosted_ = false;
    std::function<void()> onFlushed_;
    static constexpr auto kTrimEvery = std::chrono::seconds(1);
    asio::steady_timer trim_;
    bool trimArmed_ = false;
    asio::steady_timer::clock_type::time_point lastTrim_;
    // Scratch space of one batch, kept to spare allocations per flush.
    std::vector<Connection*> batch_;
    std::vector<OutPiece> pieces_;
    std::vector<iovec> iovs_;
    std::vector<long> written_;
    std::unique_ptr<ParallelWriter> writer_;
    std::unique_ptr<ArrivalClock> arrivals_;  // when Limits::markArrivals
};

}  // namespace net
