// Writes to many sockets on two threads, each its own bytes. The sockets are
// taken in small chunks by the calling thread and a helper thread alike, so a
// helper that is slow to wake (a busy machine) costs nothing: the caller does
// the work and withdraws the round. The kernel's per-socket send cost is what
// a big room's line costs, so this nearly halves the time to the last member.
#pragma once

#include <sys/uio.h>
#include <atomic>

#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>

namespace net {

// What one socket is to be given, gathered from its records.
struct OutPiece {
    int fd;
    const iovec* iov;
    int count;
};

// Hands `p` to its socket without waiting: the bytes taken, or -errno.
long WritePiece(const OutPiece& p);

class ParallelWriter {
  public:
    ParallelWriter();
    ~ParallelWriter();
    ParallelWriter(const ParallelWriter&) = delete;
    ParallelWriter& operator=(const ParallelWriter&) = delete;

    // results[i]: bytes written of pieces[i], or -errno.
    void Write(std::span<const OutPiece> pieces, std::span<long> results);

  private:
    // The low bits of state_ tell the phase of the round in its upper bits.
    static constexpr std::uint32_t kPosted = 1, kWorking = 2, kWithdrawn = 3, kStep = 4;
    static constexpr std::size_t kChunk = 16;

    void WriteChunks();
    void Run();

    // Set before a round is posted; the helper reads them once it owns it.
    std::span<const OutPiece> pieces_;
    std::span<long> results_;
    std::uint32_t round_ = 0;  // caller's thread only
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::atomic<std::uint32_t> state_{0};
    std::atomic<std::uint32_t> done_{0};
    std::thread helper_;
};

}  // namespace net
