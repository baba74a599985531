/*
 * Check holds mutex_ only while it reads or changes known_ and running_, and runs verify_ outside
 * the lock, so slow hashing for one account never blocks the others. Remembered is called only
 * under that lock.
 */
#include "web/KeyCheck.h"

#include <openssl/crypto.h>

// Good only when the cached digest matched this same stored hash, so changing the password makes
// it stale. Sizes are compared first because CRYPTO_memcmp needs equal lengths.
bool KeyCheck::Remembered(std::int32_t number, const std::string& digest,
                          const std::string& storedHash) {
    auto known = known_.find(number);
    return known != known_.end() && known->second.second == storedHash &&
           known->second.first.size() == digest.size() &&
           CRYPTO_memcmp(known->second.first.data(), digest.data(), digest.size()) == 0;
}

KeyCheck::Result KeyCheck::Check(std::int32_t number, const std::string& digest,
                                 const std::string& storedHash, const std::string& address) {
    const std::string account = std::to_string(number);
    // The key includes the hash, so checks against an old and a new hash never share a result.
    const std::string flightKey = account + ' ' + digest + ' ' + storedHash;
    std::promise<bool> mine;
    std::shared_future<bool> result;
    bool verifying = false;
    {
        std::lock_guard lock(mutex_);
        if (Remembered(number, digest, storedHash))
            return Result::Good;
        auto flight = running_.find(flightKey);
        if (flight != running_.end()) {
            result = flight->second;
        } else {
            // Limits apply only to a check that would start hashing; joining a running flight is
            // never refused.
            if (wrongByAccount_.Exhausted(account) || wrongByAddress_.Exhausted(address))
                return Result::TooManyWrong;
            result = mine.get_future().share();
            running_.emplace(flightKey, result);
            verifying = true;
        }
    }
    if (!verifying)
        return result.get() ? Result::Good : Result::Wrong;

    bool good = false;
    // An exception from verify_ counts as wrong, and the flight is still removed and the future
    // set, so waiters are not left blocked.
    try {
        good = verify_(digest, storedHash);
    } catch (...) {
    }
    {
        std::lock_guard lock(mutex_);
        running_.erase(flightKey);
        if (good) {
            // Clearing everything when full bounds memory, at the cost of verifying each account
            // again once.
            if (known_.size() >= maxRemembered_)
                known_.clear();
            known_[number] = {digest, storedHash};
        }
    }
    if (!good) {
        wrongByAccount_.Charge(account);
        wrongByAddress_.Charge(address);
    }
    // Set only after the cache is updated and the flight is removed, so waiters and later callers
    // see the same outcome.
    mine.set_value(good);
    return good ? Result::Good : Result::Wrong;
}
