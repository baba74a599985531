// Room users on plain sockets for the load tool: they enter, say lines and
// time the public lines they get, with nothing of the client's engine (no
// HTML lines, no hop to a UI thread). With two thousand engines in one
// process the engine's single network thread and the UI thread cost twice
// what the service does per delivered line, so on a small machine the tool
// itself sets the latency; these keep the tool's share near the kernel's.
//
// Reading is spread over reader threads, each an epoll set over its share of
// the sockets. Every write (entering, lines, pings) is the caller's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace rawload {

struct Collected {
    std::vector<std::int64_t> latencies;  // ns, steady clock
    std::vector<std::int64_t> sentAt;     // ns, of the same lines
    std::size_t tooFast = 0;              // "too fast" notices while collecting
};

class RawClients {
  public:
    RawClients(std::uint16_t port, std::int32_t firstUser, int count, std::string digest,
               int readers);
    ~RawClients();
    RawClients(const RawClients&) = delete;
    RawClients& operator=(const RawClients&) = delete;

    // Connects and enters everybody, `wave` users at a time; false when an
    // entry was not answered within `limit`.
    bool EnterAll(int roomId, std::size_t wave, std::chrono::seconds limit);
    std::size_t Entered() const { return entered_; }
    std::size_t Refused() const { return refused_; }
    std::size_t Lost() const { return lost_; }

    // From now on the public lines that carry "T:<steady ns>" are timed.
    void Collect() { collecting_ = true; }
    void Say(std::size_t who, const std::string& html);
    // Keeps idle users from being taken for gone.
    void PingAll();
    // Stops reading and hands over what was timed.
    Collected Stop();

  private:
    struct Conn;
    struct Reader;
    void Read(Reader& r);
    void Handle(Reader& r, std::string_view record);
    void Send(Conn& c, const std::string& frame);

    std::uint16_t port_;
    std::int32_t firstUser_;
    std::string digest_;
    std::vector<std::unique_ptr<Conn>> conns_;
    std::vector<std::unique_ptr<Reader>> readers_;
    std::atomic<bool> stop_{false}, collecting_{false};
    std::atomic<std::size_t> entered_{0}, refused_{0}, lost_{0};
};

}  // namespace rawload
