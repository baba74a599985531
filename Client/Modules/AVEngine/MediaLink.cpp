/*
 * Runs a UDP link to the media relay. Open connects a datagram socket. Start announces the role,
 * makes a viewer ask for a keyframe at once, and starts Run on its own thread. Run polls in 100 ms
 * rounds, re-announces every kRefreshMs, makes a stalled viewer announce again and re-request a
 * keyframe, and passes on only packets that belong to role_.holder. Close stops the thread and
 * sends Leave, and the destructor closes the socket after that.
 */
#include "MediaLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "common/MediaWire.h"

namespace {

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TMediaLink::~TMediaLink() {
    // The socket is closed only after Close has joined the thread that reads it.
    Close();
    if (fd_ >= 0)
        close(fd_);
}

bool TMediaLink::Open(const std::string& host, std::uint16_t port) {
    sockaddr_in relay{};
    relay.sin_family = AF_INET;
    relay.sin_port = htons(port);
    // Port 0 is rejected, and only numeric IPv4 text is accepted.
    if (port == 0 || inet_pton(AF_INET, host.c_str(), &relay.sin_addr) != 1)
        return false;
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    // Requests a 1 MiB receive buffer; the kernel may grant less.
    int buffer = 1 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    // Connecting the UDP socket restricts incoming datagrams to the relay's address and lets send
    // work without an address.
    if (connect(fd_, reinterpret_cast<sockaddr*>(&relay), sizeof relay) != 0) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

void TMediaLink::Start(const TRole& role, PacketFn onMedia,
                       std::function<void()> onKeyframeRequest) {
    // Role and callbacks are set before the thread starts, so Run reads them without a lock.
    role_ = role;
    onMedia_ = std::move(onMedia);
    onKeyframeRequest_ = std::move(onKeyframeRequest);
    stop_ = false;
    Announce();
    if (!role_.publish)
        RequestKeyframe();
    thread_ = std::thread([this] { Run(); });
}

void TMediaLink::Send(const std::uint8_t* data, std::size_t size) {
    // fd_ is read once. MSG_DONTWAIT drops a packet rather than block the calling pipeline thread,
    // and send errors are ignored.
    const int fd = fd_;
    if (fd >= 0)
        ::send(fd, data, size, MSG_DONTWAIT);
}

void TMediaLink::RequestKeyframe() {
    // A PLI naming self as sender and the holder's video SSRC as the media to refresh.
    const auto pli = mediawire::EncodePli(role_.self, mediawire::VideoSsrc(role_.holder));
    Send(pli.data(), pli.size());
}

void TMediaLink::Announce() {
    const auto kind = role_.publish ? mediawire::Announce::Publish : mediawire::Announce::Join;
    const auto m = mediawire::EncodeAnnounce({kind, role_.self, role_.holder});
    Send(m.data(), m.size());
}

void TMediaLink::Close() {
    if (thread_.joinable()) {
        // Run checks stop_ once per 100 ms poll round, so the join waits about that long plus any
        // draining.
        stop_ = true;
        thread_.join();
        const auto bye =
            mediawire::EncodeAnnounce({mediawire::Announce::Leave, role_.self, role_.holder});
        // Leave is sent after the join, so no announce from Run can follow it.
        Send(bye.data(), bye.size());
    }
}

void TMediaLink::Run() {
    std::uint8_t buffer[2048];
    // All timers start now, so the first stall request comes stallMs after Start.
    std::int64_t announced = NowMs();
    std::int64_t heard = announced;
    std::int64_t stalledAsked = announced;
    pollfd fd{fd_, POLLIN, 0};
    while (!stop_) {
        const int ready = poll(&fd, 1, 100);
        const std::int64_t now = NowMs();
        if (now - announced >= mediawire::kRefreshMs) {
            Announce();
            announced = now;
        }
        // Example with stallMs 2500: after the last packet at time t, requests go out at t+2500,
        // t+5000, and so on while silence lasts.
        if (!role_.publish && now - heard >= role_.stallMs && now - stalledAsked >= role_.stallMs) {
            // Nothing for a while: the holder may have restarted, or the
            // relay forgotten us. Ask again for everything.
            Announce();
            RequestKeyframe();
            stalledAsked = now;
        }
        if (ready <= 0)
            continue;
        // Drains every queued datagram without blocking, until recv reports nothing more or fails.
        for (;;) {
            const ssize_t size = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (size <= 0)
                break;
            const auto n = std::size_t(size);
            if (role_.publish) {
                // A publisher acts only on PLIs for its own holder's streams.
                if (auto pli = mediawire::DecodePli(buffer, n);
                    pli && mediawire::HolderOfSsrc(pli->mediaSsrc) == role_.holder &&
                    onKeyframeRequest_) {
                    onKeyframeRequest_();
                }
            } else if (mediawire::IsRtp(buffer, n) &&
                       mediawire::HolderOfSsrc(mediawire::RtpSsrc(buffer)) == role_.holder) {
                heard = now;
                if (onMedia_)
                    onMedia_(buffer, n);
            }
        }
    }
}
