#include "net/FramedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "net/ParallelWriter.h"

namespace net {

using asio::ip::tcp;

namespace {

// The address part of an accepted peer, as asio writes it ("?" if unknown).
std::string AddressText(const sockaddr_storage& a) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (a.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
    else if (a.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text,
                    sizeof text);
    return text;
}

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
    asio::error_code ec;
    auto remote = socket_.remote_endpoint(ec);
    address_ = ec ? "?" : remote.address().to_string();
    peer_ = ec ? "?" : address_ + ":" + std::to_string(remote.port());
    if (!ec && remote.address().is_v4()) {
        auto bytes = remote.address().to_v4().to_bytes();
        std::memcpy(&ipv4_, bytes.data(), 4);
    }
    if (server.limits_.noDelay)
        socket_.set_option(tcp::no_delay(true), ec);
    socket_.non_blocking(true, ec);
}

Connection::~Connection() = default;

void Connection::Start() {
    ArmIdle();
    if (unsigned within = server_->limits_.admitWithinMs) {
        admit_.expires_after(std::chrono::milliseconds(within));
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

void Connection::Send(const Frame& f) {
    if (closed_ || closing_)
        return;
    if (Idle()) {
        // Nothing waiting: hand the frame to the socket at once, which is
        // what happens to nearly every frame, and queue only what the socket
        // would not take.
        ssize_t n =
            ::send(socket_.native_handle(), f->data(), f->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        Written(f, n < 0 ? -errno : n);
        return;
    }
    queued_ += f->size();
    const std::size_t bound = server_->limits_.maxQueuedBytes;
    if (bound != 0 && queued_ > bound) {
        // A client that cannot keep up would make the service hold ever more
        // for it: drop it instead.
        Fail("too slow to read, closed");
        return;
    }
    out_.push_back(f);
    Flush();
}

void Connection::Written(const Frame& f, long n) {
    if (n == static_cast<long>(f->size()))
        return;
    if (n < 0 && n != -EAGAIN && n != -EWOULDBLOCK) {
        Fail(WriteFailed(static_cast<int>(-n)));
        return;
    }
    std::size_t taken = n < 0 ? 0 : static_cast<std::size_t>(n);
    out_.push_back(f);
    frontOffset_ = taken;
    queued_ += f->size() - taken;
    Flush();
}

void Connection::Fail(std::string why) {
    if (closed_ || failed_)
        return;
    failed_ = closing_ = true;
    asio::post(socket_.get_executor(),
               [self = shared_from_this(), why = std::move(why)] { self->Close(why); });
}

void Connection::CloseAfterFlush(std::string why) {
    if (closed_)
        return;
    closing_ = true;
    closeWhy_ = std::move(why);
    if (!writing_ && out_.empty())
        Close(closeWhy_);
}

void Connection::Close(const std::string& why) {
    if (closed_)
        return;
    closed_ = true;
    auto self = shared_from_this();
    // Before the peer can see the end (the owner logs why); nothing more is
    // sent to this connection from here on.
    OnClosed(why);
    asio::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    idle_.cancel();
    admit_.cancel();
    // A write in flight still refers to its frames; they go with it.
    if (!writing_)
        out_.clear();
    server_->Forget(*this);
}

void Connection::ArmIdle() {
    idle_.expires_after(std::chrono::milliseconds(server_->limits_.idleTimeoutMs));
    idle_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
        if (!ec && !self->closed_)
            self->Close("idle, closed");
    });
}

void Connection::Read() {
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
        Close(ec == asio::error::eof ? std::string() : "read failed: " + ec.message());
        return;
    }
    received_ += n;
    const std::size_t allowance = server_->limits_.maxReceivedBytes;
    if (allowance != 0 && received_ > allowance) {
        Close("byte allowance exceeded, closed");
        return;
    }
    OnRead();
    if (!decoder_.Feed(buffer_.data(), n)) {
        Close(decoder_.Error() == FrameError::Empty ? "empty record, closed"
                                                    : "oversized record, closed");
        return;
    }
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
    while (!closed_ && !closing_ && !paused_) {
        auto record = decoder_.Next();
        if (!record)
            break;
        any = true;
        OnRecord(std::move(*record));
    }
    if (any && !closed_)
        ArmIdle();
    if (!closed_ && !paused_ && !reading_)
        Read();
}

void Connection::Flush() {
    if (writing_ || out_.empty() || closed_)
        return;
    writing_ = true;
    std::size_t count = std::min<std::size_t>(out_.size(), 256);
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        buffers.push_back(asio::buffer(*out_[i]));
    buffers[0] += frontOffset_;
    asio::async_write(
        socket_, buffers,
        [self = shared_from_this(), count](const asio::error_code& ec, std::size_t n) {
            self->writing_ = false;
            if (self->closed_)
                return;
            if (ec) {
                self->Close("write failed: " + ec.message());
                return;
            }
            self->queued_ -= n;
            self->frontOffset_ = 0;
            self->out_.erase(self->out_.begin(), self->out_.begin() + static_cast<long>(count));
            if (!self->out_.empty())
                self->Flush();
            else if (self->closing_)
                self->Close(self->closeWhy_);
        });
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
      unblock_(io) {
    if (limits_.newPerAddressBurst)
        newPerAddress_ = std::make_unique<RateLimit>(
            limits_.newPerAddressBurst, std::chrono::milliseconds(limits_.newPerAddressEveryMs));
}

FramedServer::~FramedServer() = default;

bool FramedServer::Listen(const std::string& host, std::uint16_t port, std::string* error,
                          std::string_view badAddress, std::string_view socketFault) {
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
    unblock_.cancel();
    auto connections = std::move(connections_);
    connections_.clear();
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

bool FramedServer::Admit(const std::string& address, std::uint32_t ipv4) {
    if (newPerAddress_ && !newPerAddress_->Allow(address)) {
        Refuse(address, "too many new connections from one address");
        // A flood: let the kernel drop its next connects for a while.
        if (synFilter_ && ipv4 != 0) {
            auto every = std::chrono::milliseconds(limits_.newPerAddressEveryMs);
            synFilter_->Block(ipv4, std::chrono::steady_clock::now() +
                                        std::max<std::chrono::milliseconds>(every, kBlockFor));
            ExpireBlocks();
        }
        return false;
    }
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
            retry_.expires_after(std::chrono::milliseconds(200));
            retry_.async_wait([self = shared_from_this()](const asio::error_code& e) {
                if (!e && !self->stopped_)
                    self->Accept();
            });
            return;
        }
        std::string address = AddressText(from);
        std::uint32_t ipv4 = from.ss_family == AF_INET
                                 ? reinterpret_cast<const sockaddr_in&>(from).sin_addr.s_addr
                                 : 0;
        if (!Admit(address, ipv4)) {
            ::close(fd);
            continue;
        }
        asio::error_code ec;
        tcp::socket socket(io_);
        socket.assign(from.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
        if (ec) {
            ::close(fd);
            continue;
        }
        auto c = make_(std::move(socket));
        connections_.insert(c);
        ++perAddress_[c->Address()];
        c->Start();
    }
    if (!stopped_)
        Accept();
}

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
    if (!connections_.erase(c.shared_from_this()))
        return;
    auto at = perAddress_.find(c.Address());
    if (at != perAddress_.end() && --at->second == 0)
        perAddress_.erase(at);
}

void FramedServer::SendToAll(std::span<Connection* const> targets, const Frame& f) {
    const std::size_t from = limits_.parallelFanOutFrom;
    if (from == 0 || targets.size() < from) {
        for (Connection* c : targets)
            c->Send(f);
        return;
    }
    idle_.clear();
    idleFds_.clear();
    for (Connection* c : targets) {
        if (c->Idle()) {
            idle_.push_back(c);
            idleFds_.push_back(c->Fd());
        } else {
            c->Send(f);
        }
    }
    if (idle_.size() < from) {
        for (Connection* c : idle_)
            c->Send(f);
        return;
    }
    if (!writer_)
        writer_ = std::make_unique<ParallelWriter>();
    written_.resize(idle_.size());
    writer_->Write(*f, idleFds_, written_);
    for (std::size_t i = 0; i < idle_.size(); ++i)
        idle_[i]->Written(f, written_[i]);
}

}  // namespace net
