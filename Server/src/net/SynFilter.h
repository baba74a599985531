// Turns away new connections from some IPv4 addresses inside the kernel: a
// socket filter on the listening socket drops their SYNs, so a flooding
// address costs the service nothing, cannot fill the listen queue that good
// clients' connects wait in, and its own connects wait for their SYNs to be
// sent again. Linux only; on another system, or for an IPv6 listener, it
// does nothing and refusing after accept remains.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace net {

class SynFilter {
  public:
    using Clock = std::chrono::steady_clock;
    // Past this many, the address blocked longest ago is let go first.
    static constexpr std::size_t kMaxBlocked = 128;

    // `listenFd`: an IPv4 listening socket.
    explicit SynFilter(int listenFd) : fd_(listenFd) {}
    // Drops SYNs from `ipv4` (network byte order) until `until`; false when
    // the filter could not be set.
    bool Block(std::uint32_t ipv4, Clock::time_point until);
    // Lets go of the addresses whose time is up; true when any is still blocked.
    bool Expire(Clock::time_point now);
    std::size_t Blocked() const { return until_.size(); }

  private:
    bool Apply();

    int fd_;
    std::unordered_map<std::uint32_t, Clock::time_point> until_;
};

}  // namespace net
