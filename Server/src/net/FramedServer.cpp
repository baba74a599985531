/*
 * Implements the connections and the server declared in FramedServer.h. Input runs Accept,
 * AcceptWaiting, Admit, the factory, Start, Read, OnBytes, the decoder, Deliver and then OnRecord,
 * with the idle and admission timers re-armed or cancelled along the way. Output runs Send into
 * out_, then QueueFlush into the server's flushQueue_, then FlushBatch, which gathers iovecs and
 * writes them, then Wrote, which advances the queue; a socket that is full waits in WaitWritable.
 * Each connection holds the server through a shared_ptr, and the server holds its connections in
 * connections_ and flushQueue_ until Close calls Forget.
 */
#include "net/FramedServer.h"

#include <limits.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "net/ParallelWriter.h"
#include "net/SocketAddress.h"

namespace net {

using asio::ip::tcp;

namespace {

// Builds the close reason from the errno value that Wrote gets back negated.
std::string WriteFailed(int error) {
    return "write failed: " + std::system_category().message(error);
}

}  // namespace

// ---------------------------------------------------------------------------
// Connection

Connection::Connection(FramedServer& server, tcp::socket socket)
    : server_(server.shared_from_this()),
      socket_(std::move(socket)),
      idle_(socket_.get_executor()),
      admit_(socket_.get_executor()),
      decoder_(server.limits_.maxRecordSize) {
    // remote_endpoint fails if the peer is already gone; then both the address and the peer become
    // "?", and that text is also the per-address key.
    asio::error_code ec;
    auto remote = socket_.remote_endpoint(ec);
    address_ = ec ? "?" : remote.address().to_string();
    peer_ = ec ? "?" : address_ + ":" + std::to_string(remote.port());
    // Copies the raw bytes, so ipv4_ stays in network byte order; it stays 0 for IPv6 or an
    // unknown peer.
    if (!ec && remote.address().is_v4()) {
        auto bytes = remote.address().to_v4().to_bytes();
        std::memcpy(&ipv4_, bytes.data(), 4);
    }
    if (server.limits_.noDelay)
        socket_.set_option(tcp::no_delay(true), ec);
    // Writes go straight to the native handle, so a full socket must return EAGAIN rather than
    // block the io thread.
    socket_.non_blocking(true, ec);
}

// Only a nonzero key from Watch was ever registered; a connection never started still holds 0
// here.
Connection::~Connection() {
    // A connection that never closed (its io context ended first) is
    // forgotten all the same; Forget ignores a key already gone.
    if (server_->arrivals_)
        server_->arrivals_->Forget(arrivalKey_);
}

// Watch returns 0 when the system refuses, and the later calls on key 0 are left to ArrivalClock.
// The timers are armed before the first read, so a client that never sends anything is still
// closed.
void Connection::Start() {
    if (server_->arrivals_)
        arrivalKey_ = server_->arrivals_->Watch(socket_.native_handle());
    ArmIdle();
    if (unsigned within = server_->limits_.admitWithinMs) {
        admit_.expires_after(std::chrono::milliseconds(within));
        // Admitted cancels this wait, and the handler then sees operation_aborted and does
        // nothing.
        admit_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            if (!ec && !self->closed_)
                self->Close("not logged in in time, closed");
        });
    }
    Read();
}

void Connection::Admitted() {
    admit_.cancel();
}

// Dropped silently once closing. Example: bound 1000, pending_ 900 and a 200-byte frame gives 1100
// > 1000, so the connection fails. Fail, not Close, because the caller may be walking a list of
// connections.
void Connection::Send(const Frame& f) {
    if (closed_ || closing_)
        return;
    const std::size_t bound = server_->limits_.maxQueuedBytes;
    if ((bound != 0 && pending_ + f->size() > bound) ||
        out_.size() - outFront_ >= kMaxQueuedFrames) {
        // A client that cannot keep up would make the service hold ever more
        // for it: drop it instead.
        Fail("too slow to read, closed");
        return;
    }
    out_.push_back(f);
    pending_ += f->size();
    if (writing_)
        return;
    // With no wait in flight and 64 or more frames queued, the first 64 are written right away;
    // any that remain go through Wrote's wait.
    if (out_.size() - outFront_ >= FramedServer::kFlushPieces) {
        // Many records for one connection (a user list) while its socket
        // keeps up: out with them now rather than holding them all.
        std::array<iovec, FramedServer::kFlushPieces> iov;
        int count = Gather(iov.data(), static_cast<int>(iov.size()));
        Wrote(WritePiece({socket_.native_handle(), iov.data(), count}));
        return;
    }
    // flushQueued_ keeps a connection from entering the flush queue twice before the batch runs.
    if (!flushQueued_)
        server_->QueueFlush(*this);
}

// Only the front frame may be partly written. Example: a 100-byte front frame with frontOffset_ 30
// gives a first piece of 70 bytes that starts at offset 30.
int Connection::Gather(iovec* iov, int max) const {
    int n = 0;
    for (std::size_t i = outFront_; i < out_.size() && n < max; ++i, ++n) {
        std::size_t skip = i == outFront_ ? frontOffset_ : 0;
        iov[n].iov_base = const_cast<char*>(out_[i]->data() + skip);
        iov[n].iov_len = out_[i]->size() - skip;
    }
    return n;
}

// EAGAIN counts as zero bytes taken: pending_ stays above 0, so the connection waits for room.
void Connection::Wrote(long n) {
    if (n < 0 && n != -EAGAIN && n != -EWOULDBLOCK) {
        Fail(WriteFailed(static_cast<int>(-n)));
        return;
    }
    std::size_t taken = n < 0 ? 0 : static_cast<std::size_t>(n);
    pending_ -= taken;
    // Example: frames of 100 and 50 bytes with frontOffset_ 0, and 120 taken. The first frame is
    // released, outFront_ becomes 1 and frontOffset_ becomes 20.
    while (taken > 0) {
        std::size_t left = out_[outFront_]->size() - frontOffset_;
        if (taken < left) {
            frontOffset_ += taken;
            break;
        }
        taken -= left;
        out_[outFront_++].reset();
        frontOffset_ = 0;
    }
    if (pending_ > 0) {
        // Drop the written records from the front once they are the larger part.
        if (outFront_ > out_.size() / 2) {
            out_.erase(out_.begin(), out_.begin() + static_cast<long>(outFront_));
            outFront_ = 0;
        }
        WaitWritable();
        return;
    }
    // A list longer than kKeptFrames gives its memory back. A short one keeps its capacity for the
    // next records.
    outFront_ = 0;
    if (out_.capacity() > kKeptFrames)
        std::vector<Frame>().swap(out_);
    else
        out_.clear();
    // This completes CloseAfterFlush. After Fail the close is already posted, so it is not run
    // twice here.
    if (closing_ && !failed_)
        Close(closeWhy_);
}

// While writing_ is set, Send neither writes nor queues a direct write, and FlushBatch skips the
// connection; this wait alone writes. If more than IOV_MAX pieces are pending, Wrote finds bytes
// left and waits again.
void Connection::WaitWritable() {
    writing_ = true;
    socket_.async_wait(
        tcp::socket::wait_write, [self = shared_from_this()](const asio::error_code& ec) {
            self->writing_ = false;
            if (self->closed_ || self->failed_)
                return;
            if (ec) {
                self->Close("write failed: " + ec.message());
                return;
            }
            // Everything that piled up meanwhile, in one call.
            std::array<iovec, IOV_MAX> iov;
            int count = self->Gather(iov.data(), IOV_MAX);
            self->Wrote(WritePiece({self->socket_.native_handle(), iov.data(), count}));
        });
}

// closing_ makes Send drop frames and stops Deliver, and failed_ stops Wrote and the wait handler.
// The Close itself runs on a later turn, after the caller's loop.
void Connection::Fail(std::string why) {
    if (closed_ || failed_)
        return;
    failed_ = closing_ = true;
    asio::post(socket_.get_executor(),
               [self = shared_from_this(), why = std::move(why)] { self->Close(why); });
}

// If bytes remain or a wait is in flight, Wrote performs the close once pending_ reaches 0.
void Connection::CloseAfterFlush(std::string why) {
    if (closed_)
        return;
    closing_ = true;
    closeWhy_ = std::move(why);
    if (!writing_ && Pending() == 0)
        Close(closeWhy_);
}

void Connection::Close(const std::string& why) {
    if (closed_)
        return;
    closed_ = true;
    // Forget at the end drops the server's shared_ptr, and this keeps the object alive until Close
    // returns.
    auto self = shared_from_this();
    // Before the peer can see the end (the owner logs why); nothing more is
    // sent to this connection from here on.
    OnClosed(why);
    if (server_->arrivals_)
        server_->arrivals_->Forget(arrivalKey_);
    asio::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    // Cancelled timer waits complete with operation_aborted, and the read handler finds closed_
    // set; none of them act.
    idle_.cancel();
    admit_.cancel();
    std::vector<Frame>().swap(out_);
    outFront_ = frontOffset_ = pending_ = 0;
    server_->Forget(*this);
}

// expires_after cancels the earlier wait, so only the latest deadline can close the connection.
void Connection::ArmIdle() {
    idle_.expires_after(std::chrono::milliseconds(server_->limits_.idleTimeoutMs));
    idle_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
        if (!ec && !self->closed_)
            self->Close("idle, closed");
    });
}

void Connection::Read() {
    // Deliver starts a read only when none is outstanding, so at most one async_read_some runs at
    // a time.
    reading_ = true;
    socket_.async_read_some(asio::buffer(buffer_),
                            [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                                self->OnBytes(ec, n);
                            });
}

void Connection::OnBytes(const asio::error_code& ec, std::size_t n) {
    reading_ = false;
    if (closed_)
        return;
    if (ec) {
        // An end of stream from the peer gives an empty reason, which marks an orderly end.
        Close(ec == asio::error::eof ? std::string() : "read failed: " + ec.message());
        return;
    }
    // Every record completed by this read shares this time unless ArrivalClock has an earlier
    // mark.
    readAt_ = Clock::now();
    received_ += n;
    if (server_->arrivals_)
        server_->arrivals_->Consumed(arrivalKey_, received_);
    const std::size_t allowance = server_->limits_.maxReceivedBytes;
    // Example: allowance 1000, with 990 received before and a 20-byte read, gives 1010 > 1000. The
    // connection closes before anything is decoded.
    if (allowance != 0 && received_ > allowance) {
        Close("byte allowance exceeded, closed");
        return;
    }
    if (!decoder_.Feed(buffer_.data(), n)) {
        Close(decoder_.Error() == FrameError::Empty ? "empty record, closed"
                                                    : "oversized record, closed");
        return;
    }
    // A read that filled the buffer doubles it, from 512 up to 65536, and the next read gets the
    // larger buffer.
    if (n == buffer_.size() && buffer_.size() < kMaxReadBuffer)
        buffer_.resize(buffer_.size() * 2);
    Deliver();
}

void Connection::ResumeReading() {
    paused_ = false;
    Deliver();
}

void Connection::Deliver() {
    // Only whole records count as a sign of life: a byte now and then does
    // not keep a connection.
    bool any = false;
    // OnRecord may close, start closing or pause the connection, so each condition is checked
    // again before the next record.
    while (!closed_ && !closing_ && !paused_) {
        auto record = decoder_.Next();
        if (!record)
            break;
        any = true;
        // This is the stream offset just past this record, header included. It only grows, which
        // is the increasing order ArrivalOf requires.
        recordsEnd_ += kFrameHeaderSize + record->size();
        receivedAt_ = server_->arrivals_
                          ? server_->arrivals_->ArrivalOf(arrivalKey_, recordsEnd_, readAt_)
                          : readAt_;
        OnRecord(std::move(*record));
    }
    if (any && !closed_)
        ArmIdle();
    // A paused connection reads nothing until ResumeReading calls Deliver again.
    if (!closed_ && !paused_ && !reading_)
        Read();
}

// ---------------------------------------------------------------------------
// FramedServer

FramedServer::FramedServer(asio::io_context& io, Limits limits, Factory make, Log log,
                           LimitedLog limitedLog)
    : io_(io),
      limits_(limits),
      make_(std::move(make)),
      log_(std::move(log)),
      limitedLog_(std::move(limitedLog)),
      acceptor_(io),
      retry_(io),
      unblock_(io),
      trim_(io) {
    // Every use of arrivals_ checks it, because it is created only when markArrivals is set.
    if (limits_.markArrivals)
        arrivals_ = std::make_unique<ArrivalClock>();
    if (limits_.newPerAddressBurst)
        newPerAddress_ = std::make_unique<RateLimit>(
            limits_.newPerAddressBurst, std::chrono::milliseconds(limits_.newPerAddressEveryMs));
}

FramedServer::~FramedServer() = default;

bool FramedServer::Listen(const std::string& host, std::uint16_t port, std::string* error,
                          std::string_view badAddress, std::string_view socketFault) {
    // Each step runs only if the earlier ones succeeded, so error reports the first failure.
    asio::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) {
        if (error)
            *error = std::string(badAddress) + host;
        return false;
    }
    tcp::endpoint endpoint(address, port);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor_.bind(endpoint, ec);
    if (!ec)
        acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    // Accepting goes on until the queue is empty (AcceptWaiting).
    if (!ec)
        acceptor_.native_non_blocking(true, ec);
    if (!ec && endpoint.address().is_v4())
        synFilter_ = std::make_unique<SynFilter>(acceptor_.native_handle());
    if (ec) {
        if (error)
            *error = std::string(socketFault) + ec.message();
        return false;
    }
    // Read back from the socket, so port 0 reports the port the system picked.
    port_ = acceptor_.local_endpoint().port();
    Accept();
    return true;
}

void FramedServer::Stop() {
    if (stopped_)
        return;
    stopped_ = true;
    asio::error_code ec;
    acceptor_.close(ec);
    retry_.cancel();
    trim_.cancel();
    unblock_.cancel();
    // Close calls Forget, which erases from connections_. Iterating over a moved-out copy keeps
    // that erase from invalidating the loop; on the emptied set Forget finds nothing and returns.
    auto connections = std::move(connections_);
    connections_.clear();
    // Queued connections hold the server: let go of them.
    flushQueue_.clear();
    flushAt_ = 0;
    perAddress_.clear();
    for (auto& c : connections)
        c->Close();
}

void FramedServer::Refuse(const std::string& address, const std::string& why) {
    std::string line = why + ", refused " + address;
    if (limitedLog_)
        limitedLog_(address, line);
    else
        Say(line);
}

// The checks run in this order: the new-connection rate, then the per-address count, then the
// total cap.
bool FramedServer::Admit(const std::string& address, std::uint32_t ipv4) {
    if (newPerAddress_ && !newPerAddress_->Allow(address)) {
        Refuse(address, "too many new connections from one address");
        // A flood: let the kernel drop its next connects for a while.
        if (synFilter_ && ipv4 != 0) {
            // The block lasts the longer of one rate interval and kBlockFor.
            auto every = std::chrono::milliseconds(limits_.newPerAddressEveryMs);
            synFilter_->Block(ipv4, std::chrono::steady_clock::now() +
                                        std::max<std::chrono::milliseconds>(every, kBlockFor));
            ExpireBlocks();
        }
        return false;
    }
    // perAddress_ counts the connections of this address that are still open, so a closed one
    // frees its place.
    auto held = perAddress_.find(address);
    if (limits_.maxPerAddress && held != perAddress_.end() &&
        held->second >= limits_.maxPerAddress) {
        Refuse(address, "too many connections from one address");
        return false;
    }
    if (connections_.size() >= limits_.maxConnections) {
        Refuse(address, "connection limit reached");
        return false;
    }
    return true;
}

void FramedServer::Accept() {
    // Woken when connections wait, then take all of them: a flood of
    // connects must not fill the listen queue, or a good client's connect is
    // dropped and waits a second for its SYN to be sent again.
    acceptor_.async_wait(tcp::acceptor::wait_read,
                         [self = shared_from_this()](const asio::error_code& ec) {
                             // A wait cancelled by Stop's acceptor close ends here without
                             // accepting again.
                             if (self->stopped_ || ec == asio::error::operation_aborted)
                                 return;
                             self->AcceptWaiting();
                         });
}

void FramedServer::AcceptWaiting() {
    // Bounded, so the other connections' handlers get their turn in a flood.
    for (int taken = 0; taken < 256; ++taken) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        int fd = ::accept4(acceptor_.native_handle(), reinterpret_cast<sockaddr*>(&from), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors and the like: back off instead of spinning.
            Say("accept failed: " + std::system_category().message(errno));
            // Accept is not re-armed until this retry fires, so a full descriptor table is tried
            // again every 200 ms.
            retry_.expires_after(std::chrono::milliseconds(200));
            retry_.async_wait([self = shared_from_this()](const asio::error_code& e) {
                if (!e && !self->stopped_)
                    self->Accept();
            });
            return;
        }
        std::string address = net::AddressText(from);
        // Read from the raw sockaddr in network byte order, to match ipv4_ and what SynFilter is
        // given; 0 for IPv6.
        std::uint32_t ipv4 = from.ss_family == AF_INET
                                 ? reinterpret_cast<const sockaddr_in&>(from).sin_addr.s_addr
                                 : 0;
        if (!Admit(address, ipv4)) {
            ::close(fd);
            continue;
        }
        asio::error_code ec;
        tcp::socket socket(io_);
        // The protocol follows the address family; if assigning fails, the descriptor is closed
        // and nothing is counted.
        socket.assign(from.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
        if (ec) {
            ::close(fd);
            continue;
        }
        auto c = make_(std::move(socket));
        connections_.insert(c);
        // The count goes under the connection's own Address(), the same key Forget decrements.
        ++perAddress_[c->Address()];
        c->Start();
    }
    // Re-armed after 256 accepts as well; if connections still wait, the next wait fires on the
    // next turn.
    if (!stopped_)
        Accept();
}

// One 100 ms timer at most, re-armed for as long as Expire reports true.
void FramedServer::ExpireBlocks() {
    if (unblockArmed_)
        return;
    unblockArmed_ = true;
    unblock_.expires_after(std::chrono::milliseconds(100));
    unblock_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
        self->unblockArmed_ = false;
        if (ec || self->stopped_ || !self->synFilter_)
            return;
        if (self->synFilter_->Expire(std::chrono::steady_clock::now()))
            self->ExpireBlocks();
    });
}

void FramedServer::Forget(Connection& c) {
    // erase returns 0 for a connection already forgotten, so its address is counted down once.
    if (!connections_.erase(c.shared_from_this()))
        return;
    auto at = perAddress_.find(c.Address());
    if (at != perAddress_.end() && --at->second == 0)
        perAddress_.erase(at);
}

void FramedServer::TrimSoon() {
    if (trimArmed_)
        return;
    trimArmed_ = true;
    // A burst (a wave of entries, a backlog) leaves freed records between
    // live ones, pages the heap keeps: hand them back once a second at most.
    trim_.expires_at(std::max(lastTrim_ + kTrimEvery, asio::steady_timer::clock_type::now()));
    trim_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
        self->trimArmed_ = false;
        if (ec || self->stopped_)
            return;
        self->lastTrim_ = asio::steady_timer::clock_type::now();
        malloc_trim(0);
    });
}

void FramedServer::SendToAll(std::span<Connection* const> targets, const Frame& f) {
    for (Connection* c : targets)
        c->Send(f);
}

void FramedServer::QueueFlush(Connection& c) {
    c.flushQueued_ = true;
    flushQueue_.push_back(c.shared_from_this());
    // One post covers every connection queued before it runs.
    if (!flushPosted_) {
        flushPosted_ = true;
        // Behind the records already read this turn: whatever they send
        // joins this flush.
        asio::post(io_, [self = shared_from_this()] { self->FlushBatch(); });
    }
}

void FramedServer::FlushBatch() {
    flushPosted_ = false;
    batch_.clear();
    pieces_.clear();
    iovs_.clear();
    // At most kFlushBatch connections per call, taken from flushAt_ on.
    const std::size_t end = std::min(flushQueue_.size(), flushAt_ + kFlushBatch);
    for (; flushAt_ < end; ++flushAt_) {
        Connection& c = *flushQueue_[flushAt_];
        c.flushQueued_ = false;
        // Skipped: a connection with a wait in flight writes in that wait's handler, and Pending()
        // can be 0 after Send wrote directly.
        if (c.closed_ || c.failed_ || c.writing_ || c.Pending() == 0)
            continue;
        batch_.push_back(&c);
        std::size_t at = iovs_.size();
        // Each connection takes at most kFlushPieces slots. Example: gathers of 2, 64 and 5 pieces
        // start at 0, 2 and 66.
        iovs_.resize(
            at + std::min<std::size_t>(c.out_.size() - c.outFront_, FramedServer::kFlushPieces));
        int count = c.Gather(iovs_.data() + at, static_cast<int>(iovs_.size() - at));
        pieces_.push_back({c.socket_.native_handle(), nullptr, count});
    }
    // Pointed into iovs_ once it stopped growing.
    const iovec* next = iovs_.data();
    for (auto& p : pieces_) {
        p.iov = next;
        next += p.count;
    }
    written_.resize(batch_.size());
    const std::size_t from = limits_.parallelFanOutFrom;
    if (from != 0 && batch_.size() >= from) {
        if (!writer_)
            writer_ = std::make_unique<ParallelWriter>();
        writer_->Write(pieces_, written_);
    } else {
        for (std::size_t i = 0; i < pieces_.size(); ++i)
            written_[i] = WritePiece(pieces_[i]);
    }
    // Wrote may close a connection, and Forget then drops it from connections_. flushQueue_ still
    // holds it, so the raw pointers in batch_ stay valid.
    for (std::size_t i = 0; i < batch_.size(); ++i)
        batch_[i]->Wrote(written_[i]);
    if (flushAt_ < flushQueue_.size()) {
        // The rest after what the io loop has waiting meanwhile.
        if (!flushPosted_) {
            flushPosted_ = true;
            asio::post(io_, [self = shared_from_this()] { self->FlushBatch(); });
        }
        return;
    }
    // The queue is cleared only when everything has been written, so flushAt_ always indexes
    // entries still held.
    flushQueue_.clear();
    flushAt_ = 0;
    if (onFlushed_)
        onFlushed_();
    TrimSoon();
}

}  // namespace net
