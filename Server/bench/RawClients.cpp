/*
 * Room users on raw sockets. The constructor starts the reader threads, each waiting on its own
 * epoll set. EnterAll connects the users one by one and registers each socket with reader i %
 * readers. It sends each user's EnterReq and, after every wave, waits until Handle has counted an
 * EnterOk or EnterFailed for every user so far. Say and PingAll write on the caller's thread. Stop
 * ends and joins the readers, then merges each reader's Collected, which only that reader's thread
 * touches until then.
 */
#include "RawClients.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/Framing.h"
#include "common/GbkText.h"
#include "common/RoomProtocol.h"

namespace rawload {

namespace {

// Nanoseconds on the steady clock, the clock RoomLoad's NowNs stamps the "T:" lines with, so the
// two values can be subtracted.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The message type's code as the uint16 PeekCode returns, so one record's code can be compared
// against each type.
template <typename T>
constexpr std::uint16_t CodeOf() {
    return static_cast<std::uint16_t>(T::kCode);
}

}  // namespace

struct RawClients::Conn {
    int fd = -1;
    FrameDecoder decoder{room::kMaxRecord};
};

struct RawClients::Reader {
    int ep = -1;
    std::thread thread;
    Collected collected;  // this reader's thread only, until Stop
    std::string tooFast = Utf8ToGbk("说话太快");
};

RawClients::RawClients(std::uint16_t port, std::int32_t firstUser, int count, std::string digest,
                       int readers)
    : port_(port), firstUser_(firstUser), digest_(std::move(digest)) {
    conns_.resize(static_cast<std::size_t>(count));
    // At least one reader, even when `readers` is zero or negative.
    for (int i = 0; i < std::max(1, readers); ++i) {
        auto r = std::make_unique<Reader>();
        r->ep = epoll_create1(EPOLL_CLOEXEC);
        readers_.push_back(std::move(r));
    }
    // Each thread gets a pointer to its Reader; the unique_ptr keeps that address fixed. The
    // threads start before any socket is added, so their epoll_wait just times out every 50 ms
    // until then.
    for (auto& r : readers_)
        r->thread = std::thread([this, reader = r.get()] { Read(*reader); });
}

RawClients::~RawClients() {
    Stop();
}

bool RawClients::EnterAll(int roomId, std::size_t wave, std::chrono::seconds limit) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (std::size_t i = 0; i < conns_.size(); ++i) {
        auto c = std::make_unique<Conn>();
        c->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // On a failed socket or connect, this and all later entries of conns_ stay null; PingAll
        // and Stop skip null entries.
        if (c->fd < 0 || connect(c->fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            return false;
        int one = 1;
        setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Non-blocking only after the connect, so the connect itself blocks; Send copes with
        // EAGAIN from here on.
        fcntl(c->fd, F_SETFL, O_NONBLOCK);
        epoll_event ev{};
        ev.events = EPOLLIN;
        // The reader gets back the Conn itself; moving the unique_ptr into conns_ keeps this
        // address.
        ev.data.ptr = c.get();
        epoll_ctl(readers_[i % readers_.size()]->ep, EPOLL_CTL_ADD, c->fd, &ev);
        room::EnterReq req;
        req.roomId = roomId;
        req.userId = firstUser_ + static_cast<std::int32_t>(i);
        req.passwordDigest = digest_;
        req.hallValue = 10086;
        conns_[i] = std::move(c);
        Send(*conns_[i], EncodeFrame(room::Encode(req)));
        // Example: wave 100 with 250 users waits after users 100, 200 and 250.
        if ((i + 1) % wave == 0 || i + 1 == conns_.size()) {
            auto until = std::chrono::steady_clock::now() + limit;
            // A connection that was lost before it was answered adds to neither counter, so such a
            // wave waits until `limit` and fails.
            while (entered_ + refused_ < i + 1) {
                if (std::chrono::steady_clock::now() > until)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    return true;
}

void RawClients::Send(Conn& c, const std::string& frame) {
    std::size_t done = 0;
    while (done < frame.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
        ssize_t n = send(c.fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{c.fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            return;  // gone: the reader counts it
        }
    }
}

void RawClients::Say(std::size_t who, const std::string& html) {
    room::ChatReq req;
    req.body = html;
    Send(*conns_[who], EncodeFrame(room::Encode(req)));
}

void RawClients::PingAll() {
    const std::string ping = EncodeFrame(room::Encode(room::PingReq{}));
    for (auto& c : conns_)
        if (c)
            Send(*c, ping);
}

void RawClients::Read(Reader& r) {
    std::vector<char> buffer(64 * 1024);
    epoll_event events[256];
    while (!stop_) {
        int n = epoll_wait(r.ep, events, 256, 50);
        for (int i = 0; i < n; ++i) {
            auto* c = static_cast<Conn*>(events[i].data.ptr);
            ssize_t got = recv(c->fd, buffer.data(), buffer.size(), 0);
            // A readiness report with nothing to read yet.
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // got 0 is the peer closing. Bad framing ends the connection too: it leaves the epoll
            // set and counts as lost, and its fd stays open until Stop.
            if (got <= 0 || !c->decoder.Feed(buffer.data(), static_cast<std::size_t>(got))) {
                epoll_ctl(r.ep, EPOLL_CTL_DEL, c->fd, nullptr);
                ++lost_;
                continue;
            }
            while (auto record = c->decoder.Next())
                Handle(r, *record);
        }
    }
}

void RawClients::Handle(Reader& r, std::string_view record) {
    const std::uint16_t code = room::PeekCode(record);
    if (code == CodeOf<room::ChatLineMsg>()) {
        room::ChatLineMsg m;
        if (!collecting_ || !room::Decode(record, m))
            return;
        auto t = m.body.find("T:");
        if (t == std::string::npos)
            return;
        // The digits after "T:" are the sender's NowNs at the time the line was said.
        std::int64_t sent = std::strtoll(m.body.c_str() + t + 2, nullptr, 10);
        r.collected.latencies.push_back(NowNs() - sent);
        r.collected.sentAt.push_back(sent);
    } else if (code == CodeOf<room::NoticeMsg>()) {
        room::NoticeMsg m;
        // The "too fast" notice is matched as a GBK substring, since Utf8ToGbk converted the text
        // to GBK.
        if (collecting_ && room::Decode(record, m) && m.text.find(r.tooFast) != std::string::npos)
            ++r.collected.tooFast;
    } else if (code == CodeOf<room::EnterOkMsg>()) {
        ++entered_;
    } else if (code == CodeOf<room::EnterFailedMsg>()) {
        ++refused_;
    } else if (code == CodeOf<room::ClosedMsg>()) {
        ++lost_;
    }
}

Collected RawClients::Stop() {
    Collected all;
    // Only the first call collects; later calls, such as the destructor's after an explicit Stop,
    // return an empty Collected.
    if (stop_.exchange(true))
        return all;
    for (auto& r : readers_) {
        r->thread.join();
        all.latencies.insert(all.latencies.end(), r->collected.latencies.begin(),
                             r->collected.latencies.end());
        all.sentAt.insert(all.sentAt.end(), r->collected.sentAt.begin(), r->collected.sentAt.end());
        all.tooFast += r->collected.tooFast;
        close(r->ep);
    }
    for (auto& c : conns_)
        if (c)
            close(c->fd);
    return all;
}

}  // namespace rawload
