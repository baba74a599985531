// Password digests the service has lately found to match an account's stored
// hash, so that a user who logged in to the hall enters rooms (and logs in
// again) without another deliberately slow hash. The hall and the rooms run in
// one process and share one instance.
//
// Only a keyed MAC of (account, digest, stored hash) is kept, under a key
// drawn at random per process: memory never holds a digest that would log
// in. The stored hash is part of the MAC, so a changed password (a new hash
// with a new salt) no longer matches at once, whichever path changed it.
// Entries expire, and the table is bounded: the least recently used entry
// makes room for a new one. Safe to call from any thread.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string_view>
#include <unordered_map>

class VerifiedCredentials {
  public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        // About 150 bytes each: 64k accounts take about 10 MB.
        std::size_t capacity = 65536;
        Clock::duration lifetime = std::chrono::hours(12);
    };

    VerifiedCredentials();
    explicit VerifiedCredentials(Limits limits,
                                 std::function<Clock::time_point()> now = Clock::now);

    // Whether `digest` was found to match `storedHash` for `account` within
    // the lifetime (and the entry is still held).
    bool Known(std::int32_t account, std::string_view digest, std::string_view storedHash);
    // After a slow check found `digest` matching `storedHash`.
    void Remember(std::int32_t account, std::string_view digest, std::string_view storedHash);
    // After a wrong digest or a password change.
    void Forget(std::int32_t account);
    std::size_t Size() const;

    // The usual check: a known digest answers at once; otherwise `slowCheck`
    // decides, and its answer is remembered (a match) or clears the account
    // (a mismatch).
    bool Check(std::int32_t account, std::string_view digest, std::string_view storedHash,
               const std::function<bool()>& slowCheck);

  private:
    using Mac = std::array<unsigned char, 32>;
    struct Entry {
        Mac mac;
        Clock::time_point expires;
        std::list<std::int32_t>::iterator age;
    };
    Mac MacOf(std::int32_t account, std::string_view digest, std::string_view storedHash) const;

    Limits limits_;
    std::function<Clock::time_point()> now_;
    std::array<unsigned char, 32> key_{};
    mutable std::mutex mutex_;
    std::unordered_map<std::int32_t, Entry> entries_;
    std::list<std::int32_t> byUse_;  // most recently used first
};
