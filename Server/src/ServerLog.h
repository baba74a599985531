// The service's own log file: one timestamped line per event, flushed at
// once, safe to call from any thread. Lines also go to stderr when asked.
// The file is rotated by size (server.log.1, .2, ... keep the older lines),
// and events a client can trigger at will are rate-limited per key.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class ServerLog {
  public:
    ServerLog() = default;
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // Appends to `path`; false when the file cannot be opened (lines are then
    // only echoed).
    bool Open(const std::string& path, bool echoToStderr);
    // Past `maxBytes` the file becomes path.1 (path.1 becomes path.2, ...) and
    // a new one starts; `keep` old files are kept.
    void SetRotation(std::uint64_t maxBytes, unsigned keep);
    // How often WriteLimited lets a line through for one key.
    void SetLimitInterval(std::chrono::milliseconds interval);

    void Write(std::string_view line);
    // At most one line per `key` (such as a client address) per interval; the
    // next line that passes tells how many were dropped since the last one.
    void WriteLimited(std::string_view key, std::string_view line);

  private:
    using Clock = std::chrono::steady_clock;
    struct Window {
        Clock::time_point start;
        std::uint64_t dropped = 0;
    };

    void WriteLocked(std::string_view line);
    void RotateLocked();
    void ForgetQuietKeysLocked(Clock::time_point now);

    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::string path_;
    std::uint64_t size_ = 0;
    std::uint64_t maxBytes_ = 16u << 20;
    unsigned keep_ = 3;
    bool echo_ = false;
    std::chrono::milliseconds interval_{10000};
    std::unordered_map<std::string, Window> windows_;
};
