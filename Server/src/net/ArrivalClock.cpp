/*
 * A background thread watches registered sockets with edge-triggered epoll and, on each arrival,
 * records a mark: the stream offset reached (bytes consumed plus bytes unread) with the time.
 * Readers report their consumed total through Consumed and ask ArrivalOf with the offset where a
 * record ends. Marks before that offset are discarded, and the earliest remaining mark's time, but
 * no later than readAt, is returned. Key 0 means not watched, and each method then does nothing or
 * returns readAt; all stream state is shared under mutex_.
 */
#include "net/ArrivalClock.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace net {

namespace {
// Reserved for the eventfd, so an event with this key means shut down.
constexpr std::uint64_t kWakeKey = 0;
}

// If any setup step fails no thread starts, and Watch then returns 0.
ArrivalClock::ArrivalClock() {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0)
        return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeKey;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev) != 0)
        return;
    thread_ = std::thread([this] { Run(); });
}

ArrivalClock::~ArrivalClock() {
    if (thread_.joinable()) {
        std::uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0)
        close(wake_);
    if (epoll_ >= 0)
        close(epoll_);
}

std::uint64_t ArrivalClock::Watch(int fd) {
    if (!thread_.joinable())
        return 0;
    std::lock_guard lock(mutex_);
    std::uint64_t key = nextKey_++;
    epoll_event ev{};
    // Edge-triggered: one wake-up per arrival, none for bytes that wait.
    ev.events = EPOLLIN | EPOLLET;
    ev.data.u64 = key;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0)
        return 0;
    streams_.emplace(key, Stream{fd});
    return key;
}

// Removing the entry under the lock means an event already taken by the thread finds no stream and
// is skipped.
void ArrivalClock::Forget(std::uint64_t key) {
    if (key == 0)
        return;
    std::lock_guard lock(mutex_);
    auto it = streams_.find(key);
    if (it == streams_.end())
        return;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.fd, nullptr);
    streams_.erase(it);
}

// Takes the running total consumed, not an increment; it is added to FIONREAD's count to place
// each mark.
void ArrivalClock::Consumed(std::uint64_t key, std::uint64_t total) {
    if (key == 0)
        return;
    std::lock_guard lock(mutex_);
    auto it = streams_.find(key);
    if (it != streams_.end())
        it->second.consumed = total;
}

// With marks at offsets 100 and 250, a record ending at 200 drops the first and gets the time of
// the mark at 250, when its last byte was known to be present.
ArrivalClock::Clock::time_point ArrivalClock::ArrivalOf(std::uint64_t key, std::uint64_t end,
                                                        Clock::time_point readAt) {
    if (key == 0)
        return readAt;
    std::lock_guard lock(mutex_);
    auto it = streams_.find(key);
    if (it == streams_.end())
        return readAt;
    auto& marks = it->second.marks;
    // Marks short of `end` are of records already judged.
    auto first =
        std::find_if(marks.begin(), marks.end(), [&](const Mark& m) { return m.end >= end; });
    marks.erase(marks.begin(), first);
    return marks.empty() ? readAt : std::min(marks.front().at, readAt);
}

void ArrivalClock::Run() {
    epoll_event events[64];
    for (;;) {
        int n = epoll_wait(epoll_, events, 64, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        for (int i = 0; i < n; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == kWakeKey)
                return;
            auto it = streams_.find(key);
            if (it == streams_.end())
                continue;  // forgotten meanwhile
            Stream& s = it->second;
            int unread = 0;
            if (ioctl(s.fd, FIONREAD, &unread) != 0 || unread <= 0)
                continue;
            // What was read plus what waits: how far the stream had come. A
            // read between the two makes this short, which only makes the
            // records it missed count from a later mark.
            const std::uint64_t reached = s.consumed + static_cast<std::uint64_t>(unread);
            // Only a mark beyond the last is added, and none once kMaxMarks are held, until
            // ArrivalOf removes some.
            if (s.marks.size() < kMaxMarks && (s.marks.empty() || reached > s.marks.back().end))
                s.marks.push_back({reached, now});
        }
    }
}

}  // namespace net
