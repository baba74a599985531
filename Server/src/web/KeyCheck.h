// The web pages name the account and its password digest in every request
// (?user=&key=). Checking a digest against the stored PBKDF2 hash takes tens of
// milliseconds of a core, far more than a page, so:
// - a digest once verified is remembered with the hash it matched, and is
//   good until that hash changes;
// - requests that check the same digest at the same time wait for one
//   verification instead of each running it (a client that opens many
//   connections at once, or a crowd behind one account);
// - wrong digests are limited per account and per address: past the limit a
//   check is refused without hashing. A remembered digest is still good then,
//   so somebody guessing cannot lock the account's owner out of his pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "RateLimit.h"

class KeyCheck {
  public:
    using Verify = std::function<bool(std::string_view digest, std::string_view storedHash)>;
    enum class Result { Good, Wrong, TooManyWrong };

    explicit KeyCheck(Verify verify, std::size_t maxRemembered = 20000)
        : verify_(std::move(verify)), maxRemembered_(maxRemembered) {}

    // Whether `digest` (lower-case hex) matches account `number` whose stored
    // hash is `storedHash`; `address` is the asking client's. Any thread.
    Result Check(std::int32_t number, const std::string& digest, const std::string& storedHash,
                 const std::string& address);

  private:
    bool Remembered(std::int32_t number, const std::string& digest, const std::string& storedHash);

    Verify verify_;
    std::size_t maxRemembered_;
    std::mutex mutex_;
    // number -> (digest, the stored hash it matched)
    std::unordered_map<std::int32_t, std::pair<std::string, std::string>> known_;
    // "number digest hash" -> the verification running for it
    std::unordered_map<std::string, std::shared_future<bool>> running_;
    RateLimit wrongByAccount_{5, std::chrono::seconds(12)};
    RateLimit wrongByAddress_{20, std::chrono::seconds(3)};
};
