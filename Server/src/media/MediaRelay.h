// The service's media relay: one UDP port carrying plain RTP and RTCP (see
// common/MediaWire.h). Each admitted publisher's packets are copied to the
// viewers the room service admitted for that holder; keyframe requests go
// back to the publisher. Anything from an address that has not announced
// itself and been admitted is dropped, as are packets that waited too long
// and those over an address's packet or byte budget.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "media/MediaAdmission.h"

namespace media {

struct RelayLimits {
    // Per source address, refilled continuously: a 640x480 stream with its
    // audio stays far below both.
    std::uint32_t packetsPerSecond = 1500;
    std::uint32_t bytesPerSecond = 1'500'000;
    // A packet that sat in the socket longer than this is no use to anybody.
    std::uint32_t maxQueueDelayMs = 200;
    // Viewers per holder.
    std::uint32_t maxViewers = 2000;
};

struct RelayCounters {
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> forwarded{0};  // datagrams sent, one per viewer
    std::atomic<std::uint64_t> refused{0};    // not admitted or not announced
    std::atomic<std::uint64_t> overLimit{0};
    std::atomic<std::uint64_t> late{0};
    std::atomic<std::uint64_t> sendDropped{0};  // socket full
};

class MediaRelay {
  public:
    MediaRelay(IMediaAdmission& admission, RelayLimits limits = {});
    ~MediaRelay();
    MediaRelay(const MediaRelay&) = delete;
    MediaRelay& operator=(const MediaRelay&) = delete;

    // Binds `host` (dotted IPv4, host order irrelevant) and `port` (0 picks
    // one) and starts the relay thread. False when the port cannot be bound.
    bool Start(const char* host, std::uint16_t port);
    void Stop();
    std::uint16_t Port() const { return port_; }
    const RelayCounters& Counters() const { return counters_; }
    // CPU time the relay thread has used (benchmarks), and the part of it
    // spent in the relay's own code rather than the kernel (up to date after
    // Stop, else within half a second).
    std::uint64_t ThreadCpuNs() const;
    std::uint64_t ThreadUserNs() const { return userNs_; }

  private:
    struct State;
    void Run();

    IMediaAdmission& admission_;
    RelayLimits limits_;
    RelayCounters counters_;
    int fd_ = -1;
    int wakeFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> userNs_{0};
    std::unique_ptr<State> state_;
    std::thread thread_;
};

}  // namespace media
