/*
 * Sends many sockets their bytes with non-blocking sendmsg and splits one batch between the
 * calling thread and a helper thread. Write posts a round in state_, and both threads claim chunks
 * through next_. The caller then either withdraws a round the helper never claimed, or waits on
 * done_ until the helper marks that round finished.
 */
#include "net/ParallelWriter.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace net {

long WritePiece(const OutPiece& p) {
    msghdr m{};
    m.msg_iov = const_cast<iovec*>(p.iov);
    m.msg_iovlen = static_cast<std::size_t>(p.count);
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. MSG_DONTWAIT makes a full send buffer
    // fail with EAGAIN instead of blocking.
    ssize_t n = ::sendmsg(p.fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    return n < 0 ? -errno : n;
}

ParallelWriter::ParallelWriter() : helper_([this] { Run(); }) {}

ParallelWriter::~ParallelWriter() {
    stop_ = true;
    state_.fetch_add(kStep, std::memory_order_release);
    state_.notify_one();
    helper_.join();
}

void ParallelWriter::Write(std::span<const OutPiece> pieces, std::span<long> results) {
    pieces_ = pieces;
    results_ = results;
    next_.store(0, std::memory_order_relaxed);
    round_ += kStep;
    state_.store(round_ | kPosted, std::memory_order_release);
    state_.notify_one();
    WriteChunks();
    std::uint32_t posted = round_ | kPosted;
    // This fails once the helper has moved the round to kWorking. The helper may still be writing
    // results_ then, so the caller must wait below.
    if (state_.compare_exchange_strong(posted, round_ | kWithdrawn, std::memory_order_acq_rel))
        return;  // the helper never started: every chunk was written here
    const std::uint32_t finished = round_ | kPosted;
    for (std::uint32_t d = done_.load(std::memory_order_acquire); d != finished;
         d = done_.load(std::memory_order_acquire))
        done_.wait(d, std::memory_order_acquire);
}

void ParallelWriter::WriteChunks() {
    const std::size_t n = pieces_.size();
    // Each fetch_add claims 16 indices. For 40 pieces the claims are 0, 16 and 32, and 48 ends the
    // loop, so every piece is sent by exactly one thread.
    for (std::size_t i; (i = next_.fetch_add(kChunk, std::memory_order_relaxed)) < n;) {
        for (std::size_t end = std::min(n, i + kChunk); i < end; ++i) {
            results_[i] = WritePiece(pieces_[i]);
        }
    }
}

void ParallelWriter::Run() {
    std::uint32_t last = 0;
    for (;;) {
        state_.wait(last, std::memory_order_acquire);
        std::uint32_t s = state_.load(std::memory_order_acquire);
        last = s;
        if (stop_)
            return;
        if ((s & (kStep - 1)) != kPosted)
            continue;
        const std::uint32_t round = s & ~(kStep - 1);
        // Withdrawn meanwhile, or already the next round: look again.
        if (!state_.compare_exchange_strong(s, round | kWorking, std::memory_order_acq_rel))
            continue;
        // state_ stays at round|kWorking after this round, so the next wait sleeps until Write
        // posts a new round.
        last = round | kWorking;
        WriteChunks();
        done_.store(round | kPosted, std::memory_order_release);
        done_.notify_one();
    }
}

}  // namespace net
