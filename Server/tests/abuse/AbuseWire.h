// Blocking loopback sockets for the abuse check: a source address of one's
// own (attackers come from 127.0.0.2, the good client from 127.0.0.1), every
// wait bounded, framed records and plain HTTP.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/Framing.h"

namespace abuse {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class Wire {
  public:
    Wire() = default;
    Wire(const Wire&) = delete;
    Wire& operator=(const Wire&) = delete;
    Wire(Wire&& o) noexcept
        : fd_(o.fd_), connected_(o.connected_), decoder_(std::move(o.decoder_)) {
        o.fd_ = -1;
    }
    ~Wire() { Close(); }

    // False when the connection is not made within `limit`.
    bool Connect(std::uint16_t port, const char* from, std::chrono::milliseconds limit = 1000ms) {
        if (!Start(port, from))
            return false;
        if (connected_)
            return true;
        if (!Wait(POLLOUT, Clock::now() + limit))
            return false;
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        connected_ = err == 0;
        return connected_;
    }
    // Starts a connection without waiting for it (floods open many at once).
    bool Start(std::uint16_t port, const char* from) {
        Close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd_ < 0)
            return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &a.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return false;
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        a.sin_port = htons(port);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        return connected_ || errno == EINPROGRESS;
    }
    bool Open() const { return fd_ >= 0; }
    // Connected and not closed by the peer (as far as can be seen now).
    bool Alive() const {
        char c;
        if (fd_ < 0 || !connected_)
            return false;
        ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n > 0 || (n < 0 && errno == EAGAIN);
    }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        connected_ = false;
        decoder_ = FrameDecoder(1 << 20);
    }

    bool Send(std::string_view bytes, std::chrono::milliseconds limit = 1000ms) {
        auto deadline = Clock::now() + limit;
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n > 0) {
                connected_ = true;
                bytes.remove_prefix(std::size_t(n));
                continue;
            }
            if (n < 0 && errno == EAGAIN && Wait(POLLOUT, deadline))
                continue;
            return false;
        }
        return true;
    }
    bool SendRecord(std::string_view record) { return Send(EncodeFrame(record)); }

    // The next record before `deadline`, or nothing (closed, garbage, late).
    std::optional<std::string> Record(Clock::time_point deadline) {
        for (;;) {
            if (auto r = decoder_.Next())
                return r;
            char buf[8192];
            ssize_t n = ReadSome(buf, sizeof buf, deadline);
            if (n <= 0 || !decoder_.Feed(buf, std::size_t(n)))
                return std::nullopt;
        }
    }

    // Everything until the peer closes or `deadline`.
    std::string ReadAll(Clock::time_point deadline) {
        std::string got;
        char buf[16384];
        ssize_t n;
        while ((n = ReadSome(buf, sizeof buf, deadline)) > 0)
            got.append(buf, std::size_t(n));
        return got;
    }

    // True when the peer has closed (or reset) the connection by `deadline`.
    bool ClosedByPeer(Clock::time_point deadline) {
        char buf[4096];
        ssize_t n;
        while ((n = ReadSome(buf, sizeof buf, deadline)) > 0) {
        }
        return n == 0 || (n < 0 && errno != EAGAIN);
    }

  private:
    ssize_t ReadSome(char* buf, std::size_t size, Clock::time_point deadline) {
        for (;;) {
            ssize_t n = ::recv(fd_, buf, size, 0);
            if (n >= 0)
                return n;
            if (errno != EAGAIN)
                return -1;
            if (!Wait(POLLIN, deadline)) {
                errno = EAGAIN;
                return -1;
            }
        }
    }
    bool Wait(short events, Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd_, events, 0};
        return ::poll(&p, 1, int(std::max<std::int64_t>(0, left.count()))) > 0;
    }

    int fd_ = -1;
    bool connected_ = false;
    FrameDecoder decoder_{1 << 20};
};

// One HTTP/1.1 request on a fresh connection; the whole response, or empty.
inline std::string HttpOnce(std::uint16_t port, const char* from, const std::string& request,
                            std::chrono::milliseconds limit = 2000ms) {
    Wire w;
    if (!w.Connect(port, from, limit) || !w.Send(request))
        return {};
    return w.ReadAll(Clock::now() + limit);
}

}  // namespace abuse
