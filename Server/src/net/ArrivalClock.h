// When bytes reach the service's sockets, noted on a thread of its own. The io
// thread may read a socket long after its bytes came (a busy machine, a large
// flush ahead of it); the kernel then hands over lines sent seconds apart in
// one read. This thread wakes whenever bytes arrive and marks how far each
// stream had come by then, so the io thread can tell when each record it
// reads had arrived whole.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace net {

class ArrivalClock {
  public:
    using Clock = std::chrono::steady_clock;

    ArrivalClock();
    ~ArrivalClock();
    ArrivalClock(const ArrivalClock&) = delete;
    ArrivalClock& operator=(const ArrivalClock&) = delete;

    // Starts marking arrivals on `fd`; the key names the stream from then
    // on (0: not watched, the system refused).
    std::uint64_t Watch(int fd);
    // Stops, before the descriptor is closed.
    void Forget(std::uint64_t key);
    // The owner has read `total` bytes of the stream in all.
    void Consumed(std::uint64_t key, std::uint64_t total);
    // When the stream had first come to `end` bytes; `readAt` (when the owner
    // read them) if no mark tells. Ends are asked in increasing order.
    Clock::time_point ArrivalOf(std::uint64_t key, std::uint64_t end, Clock::time_point readAt);

  private:
    struct Mark {
        std::uint64_t end;
        Clock::time_point at;
    };
    struct Stream {
        int fd;
        std::uint64_t consumed = 0;
        std::vector<Mark> marks;
    };
    // Marks kept per stream; a stream that sends in crumbs while its records
    // wait gets no more, and its later records count from their reading.
    static constexpr std::size_t kMaxMarks = 16;

    void Run();

    std::mutex mutex_;
    std::unordered_map<std::uint64_t, Stream> streams_;
    std::uint64_t nextKey_ = 1;
    int epoll_ = -1;
    int wake_ = -1;  // an eventfd that ends the thread
    std::thread thread_;
};

}  // namespace net
