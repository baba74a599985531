/*
 * A UDP relay working on one socket and one thread. Start binds the socket and launches Run, which
 * polls the socket and an eventfd and reads datagrams in batches of 64. A datagram is dropped if
 * it was truncated, if its kernel receive stamp is older than the delay limit, or if its source
 * address is over its token-bucket budget. RTP and sender reports from a stream's registered
 * publisher address are queued to every viewer, announcements update the per-holder stream table
 * after asking IMediaAdmission, and keyframe requests from a stream's viewers go back to its
 * publisher. Queued datagrams point into the receive buffers, so each batch is flushed with
 * sendmmsg before the next read; every half second a sweep expires silent endpoints.
 */
#include "media/MediaRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "common/MediaWire.h"

namespace media {

namespace {

// Also sets how many receive buffers exist: 64 of 1500 bytes, 96,000 bytes held at once.
constexpr int kBatch = 64;          // datagrams read per system call
// A longer datagram arrives with MSG_TRUNC set and is skipped unread.
constexpr int kMaxDatagram = 1500;  // larger ones are not ours
// When 1024 datagrams are pending, queue flushes first, so one packet fanned out to 2000 viewers
// goes out in two sendmmsg calls.
constexpr std::size_t kSendBatch = 1024;
constexpr std::int64_t kPliSpacingMs = 100;  // one keyframe serves all who asked meanwhile

// Monotonic milliseconds, used for bucket refill, expiry and keyframe spacing, so wall-clock
// changes cannot affect them.
std::int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Real-time nanoseconds, because the SO_TIMESTAMPNS receive stamps count on the real-time clock.
std::int64_t RealNowNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::uint64_t KeyOf(const sockaddr_in& a) {
    return (std::uint64_t(ntohl(a.sin_addr.s_addr)) << 16) | ntohs(a.sin_port);
}

// One receiving endpoint of a stream; seenMs is renewed by each admitted Join from the same key.
struct Viewer {
    std::uint64_t key;
    sockaddr_in address;
    std::uint32_t user;
    std::int64_t seenMs;
};

// Per-holder state: a refused or silent publisher only clears publishing, and sweep erases the
// entry once it has neither publisher nor viewers.
struct Stream {
    bool publishing = false;
    std::uint64_t publisherKey = 0;
    sockaddr_in publisher{};
    std::int64_t publisherSeenMs = 0;
    // Starting 100 ms in the past lets the first keyframe request pass the spacing check.
    std::int64_t lastPliMs = -kPliSpacingMs;
    std::vector<Viewer> viewers;
};

struct Bucket {
    double packets;
    double bytes;
    std::int64_t refilledMs;
};

}  // namespace

// Touched only by the relay thread, so it has no lock; out[i] and outIov[i] describe the same
// datagram.
struct MediaRelay::State {
    std::unordered_map<std::uint32_t, Stream> streams;  // by holder
    std::unordered_map<std::uint64_t, Bucket> buckets;  // by source address
    std::vector<mmsghdr> out;
    std::vector<iovec> outIov;
    std::int64_t lastSweepMs = 0;
};

// The admission object is held by reference and must outlive the relay.
MediaRelay::MediaRelay(IMediaAdmission& admission, RelayLimits limits)
    : admission_(admission), limits_(limits), state_(std::make_unique<State>()) {}

MediaRelay::~MediaRelay() {
    Stop();
}

// SO_TIMESTAMPNS makes the kernel attach each datagram's arrival time, which Run uses to drop late
// packets. On a bad address or a failed bind the socket is closed and fd_ reset.
bool MediaRelay::Start(const char* host, std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    int buffer = 4 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1 ||
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    socklen_t length = sizeof address;
    // Reads back the bound port, which differs from `port` when 0 was passed.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

// The eventfd write makes poll return at once instead of after its 500 ms timeout. Descriptors are
// reset to -1 after closing, so the destructor's second call closes nothing.
void MediaRelay::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (fd_ >= 0)
        close(fd_);
    if (wakeFd_ >= 0)
        close(wakeFd_);
    fd_ = wakeFd_ = -1;
}

// Returns 0 when no thread runs or its CPU clock cannot be read.
std::uint64_t MediaRelay::ThreadCpuNs() const {
    clockid_t clock{};
    timespec ts{};
    if (!thread_.joinable() ||
        pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &clock) != 0 ||
        clock_gettime(clock, &ts) != 0)
        return 0;
    return std::uint64_t(ts.tv_sec) * 1'000'000'000u + std::uint64_t(ts.tv_nsec);
}

void MediaRelay::Run() {
    State& s = *state_;
    std::vector<std::array<std::uint8_t, kMaxDatagram>> buffers(kBatch);
    std::array<mmsghdr, kBatch> in{};
    std::array<iovec, kBatch> inIov{};
    std::array<sockaddr_in, kBatch> from{};
    std::array<std::array<char, 64>, kBatch> control{};
    s.out.reserve(kSendBatch);
    s.outIov.reserve(kSendBatch);

    // Binds each header to its iovec only now, once queuing has stopped pushing. sendmmsg fails
    // only on the first unsent datagram, so skipping one moves past it; on a full socket the rest
    // are counted as dropped and abandoned, and EINTR retries.
    auto flush = [&] {
        for (std::size_t i = 0; i < s.out.size(); ++i) {
            s.out[i].msg_hdr.msg_iov = &s.outIov[i];
            s.out[i].msg_hdr.msg_iovlen = 1;
        }
        std::size_t done = 0;
        while (done < s.out.size()) {
            const int sent = sendmmsg(fd_, s.out.data() + done, unsigned(s.out.size() - done), 0);
            if (sent > 0) {
                done += std::size_t(sent);
                counters_.forwarded += std::uint64_t(sent);
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                counters_.sendDropped += s.out.size() - done;
                break;
            } else if (errno != EINTR) {
                ++done;  // one unreachable viewer must not hold up the rest
                ++counters_.sendDropped;
            }
        }
        s.out.clear();
        s.outIov.clear();
    };
    // Stores a pointer to `data`, not a copy, so the receive buffer must stay unchanged until
    // flush.
    auto queue = [&](const std::uint8_t* data, std::size_t size, const sockaddr_in& to) {
        if (s.out.size() == kSendBatch)
            flush();
        s.outIov.push_back(iovec{const_cast<std::uint8_t*>(data), size});
        mmsghdr m{};
        m.msg_hdr.msg_name = const_cast<sockaddr_in*>(&to);
        m.msg_hdr.msg_namelen = sizeof to;
        s.out.push_back(m);
    };

    // Token bucket per source address. A new address starts full; an old one gains tokens in
    // proportion to the time since its last packet, capped at one second's worth. With 50 packets
    // per second and an empty bucket, 20 ms later it holds 0.02 * 50 = 1 packet and the next one
    // passes. A refused packet takes no tokens.
    auto withinBudget = [&](std::uint64_t key, std::size_t size, std::int64_t now) {
        auto [it, fresh] = s.buckets.try_emplace(
            key, Bucket{double(limits_.packetsPerSecond), double(limits_.bytesPerSecond), now});
        Bucket& b = it->second;
        if (!fresh) {
            const double seconds = double(now - b.refilledMs) / 1000.0;
            b.packets = std::min<double>(limits_.packetsPerSecond,
                                         b.packets + seconds * limits_.packetsPerSecond);
            b.bytes = std::min<double>(limits_.bytesPerSecond,
                                       b.bytes + seconds * limits_.bytesPerSecond);
            b.refilledMs = now;
        }
        if (b.packets < 1 || b.bytes < double(size))
            return false;
        b.packets -= 1;
        b.bytes -= double(size);
        return true;
    };

    // A refused Publish clears publishing only if it came from the current publisher's address, so
    // another address's failed claim cannot stop a stream; an admitted one moves the stream to the
    // newest address. A refused Join removes that address as a viewer, an admitted one refreshes
    // it or adds it below maxViewers, and beyond that it is ignored without a count. Leave asks no
    // admission and only affects the sender's own address.
    auto announce = [&](const mediawire::AnnounceMsg& m, const sockaddr_in& a, std::int64_t now) {
        const std::uint64_t key = KeyOf(a);
        const std::uint32_t ip = ntohl(a.sin_addr.s_addr);
        switch (m.kind) {
            case mediawire::Announce::Publish: {
                if (m.sender != m.holder || !admission_.MayPublish(m.holder, ip)) {
                    ++counters_.refused;
                    auto it = s.streams.find(m.holder);
                    if (it != s.streams.end() && it->second.publisherKey == key)
                        it->second.publishing = false;
                    return;
                }
                Stream& st = s.streams[m.holder];
                st.publishing = true;
                st.publisherKey = key;
                st.publisher = a;
                st.publisherSeenMs = now;
                return;
            }
            case mediawire::Announce::Join: {
                const bool admitted = admission_.MayView(m.sender, m.holder, ip);
                auto it = s.streams.find(m.holder);
                if (!admitted) {
                    ++counters_.refused;
                    if (it != s.streams.end())
                        std::erase_if(it->second.viewers,
                                      [&](const Viewer& v) { return v.key == key; });
                    return;
                }
                Stream& st = it != s.streams.end() ? it->second : s.streams[m.holder];
                for (Viewer& v : st.viewers) {
                    if (v.key == key) {
                        v.user = m.sender;
                        v.seenMs = now;
                        return;
                    }
                }
                if (st.viewers.size() < limits_.maxViewers)
                    st.viewers.push_back(Viewer{key, a, m.sender, now});
                return;
            }
            case mediawire::Announce::Leave: {
                auto it = s.streams.find(m.holder);
                if (it == s.streams.end())
                    return;
                if (it->second.publisherKey == key)
                    it->second.publishing = false;
                std::erase_if(it->second.viewers, [&](const Viewer& v) { return v.key == key; });
                return;
            }
        }
    };

    // Publishers and viewers not heard from within kExpireMs lapse; buckets without a packet for
    // 10 s are dropped, and a returning address starts full again.
    auto sweep = [&](std::int64_t now) {
        for (auto it = s.streams.begin(); it != s.streams.end();) {
            Stream& st = it->second;
            if (st.publishing && now - st.publisherSeenMs > mediawire::kExpireMs)
                st.publishing = false;
            std::erase_if(st.viewers,
                          [&](const Viewer& v) { return now - v.seenMs > mediawire::kExpireMs; });
            it = (!st.publishing && st.viewers.empty()) ? s.streams.erase(it) : std::next(it);
        }
        std::erase_if(s.buckets,
                      [&](const auto& kv) { return now - kv.second.refilledMs > 10'000; });
    };

    // Records this thread's user CPU time for ThreadUserNs.
    auto noteUserTime = [this] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        userNs_ = std::uint64_t(usage.ru_utime.tv_sec) * 1'000'000'000u +
                  std::uint64_t(usage.ru_utime.tv_usec) * 1000u;
    };
    // The eventfd is never read: it only wakes poll, after which stop_ ends the loop. The 500 ms
    // timeout keeps sweeps running without traffic.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!stop_) {
        if (poll(fds, 2, 500) < 0 && errno != EINTR)
            break;
        const std::int64_t now = NowMs();
        // The sweep runs on the first pass, since lastSweepMs starts at 0, then at most every 500
        // ms.
        if (now - s.lastSweepMs >= 500) {
            sweep(now);
            noteUserTime();
            s.lastSweepMs = now;
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        // Reads batches until one comes back short, which means the socket is drained.
        for (;;) {
            // Each header is rebuilt because recvmmsg overwrites the name and control lengths and
            // the flags.
            for (int i = 0; i < kBatch; ++i) {
                inIov[i] = iovec{buffers[i].data(), kMaxDatagram};
                in[i].msg_hdr = msghdr{};
                in[i].msg_hdr.msg_iov = &inIov[i];
                in[i].msg_hdr.msg_iovlen = 1;
                in[i].msg_hdr.msg_name = &from[i];
                in[i].msg_hdr.msg_namelen = sizeof from[i];
                in[i].msg_hdr.msg_control = control[i].data();
                in[i].msg_hdr.msg_controllen = control[i].size();
            }
            const int count = recvmmsg(fd_, in.data(), kBatch, MSG_DONTWAIT, nullptr);
            if (count <= 0)
                break;
            // One stamp serves the whole batch.
            const std::int64_t realNow = RealNowNs();
            const std::int64_t nowMs = NowMs();
            counters_.received += std::uint64_t(count);
            for (int i = 0; i < count; ++i) {
                const std::uint8_t* data = buffers[i].data();
                const std::size_t size = in[i].msg_len;
                const sockaddr_in& a = from[i];
                if (in[i].msg_hdr.msg_flags & MSG_TRUNC)
                    continue;
                // With the default 200 ms limit, a datagram whose stamp is over 200,000,000 ns old
                // counts as late; goto leaves both loops at once.
                for (cmsghdr* c = CMSG_FIRSTHDR(&in[i].msg_hdr); c;
                     c = CMSG_NXTHDR(&in[i].msg_hdr, c)) {
                    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                        timespec ts{};
                        std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                        const std::int64_t waited =
                            realNow - (std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec);
                        if (waited > std::int64_t(limits_.maxQueueDelayMs) * 1'000'000) {
                            ++counters_.late;
                            goto next;
                        }
                    }
                }
                // Checked before parsing, so announcements and packets later refused spend the
                // budget too.
                if (!withinBudget(KeyOf(a), size, nowMs)) {
                    ++counters_.overLimit;
                    continue;
                }
                // Packet type 200 is an RTCP sender report, whose SSRC sits at offset 4 rather
                // than RTP's 8. The packet is copied only if that holder is publishing from this
                // very address.
                if (mediawire::IsRtp(data, size) ||
                    (mediawire::IsRtcp(data, size) && data[1] == 200)) {
                    // Media and the publisher's sender reports: to every viewer.
                    const std::uint32_t holder =
                        mediawire::HolderOfSsrc(mediawire::Load32(data + (data[1] == 200 ? 4 : 8)));
                    auto it = s.streams.find(holder);
                    if (it == s.streams.end() || !it->second.publishing ||
                        it->second.publisherKey != KeyOf(a)) {
                        ++counters_.refused;
                        continue;
                    }
                    for (const Viewer& v : it->second.viewers)
                        queue(data, size, v.address);
                } else if (auto m = mediawire::DecodeAnnounce(data, size)) {
                    announce(*m, a, nowMs);
                } else if (auto pli = mediawire::DecodePli(data, size)) {
                    auto it = s.streams.find(mediawire::HolderOfSsrc(pli->mediaSsrc));
                    if (it == s.streams.end() || !it->second.publishing) {
                        ++counters_.refused;
                        continue;
                    }
                    Stream& st = it->second;
                    const std::uint64_t key = KeyOf(a);
                    bool viewer = false;
                    for (const Viewer& v : st.viewers)
                        viewer = viewer || v.key == key;
                    if (!viewer) {
                        ++counters_.refused;
                    } else if (nowMs - st.lastPliMs >= kPliSpacingMs) {
                        st.lastPliMs = nowMs;
                        queue(data, size, st.publisher);
                    }
                }
            next:;
            }
            flush();  // the receive buffers are reused by the next batch
            // A short batch means nothing more is waiting, so control returns to poll.
            if (count < kBatch)
                break;
        }
    }
    // A last reading, so ThreadUserNs is current after Stop.
    noteUserTime();
}

}  // namespace media
