/*
 * An HMAC-keyed cache with expiry and least-recently-used eviction. entries_ maps an account to
 * its MAC, its expiry and its position in byUse_, whose front is the most recently used account.
 * Known and Remember move the account they touch to the front, and Remember evicts from the back
 * when the table is full. Check wraps both around the caller's slow password check.
 */
#include "VerifiedCredentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <string>

VerifiedCredentials::VerifiedCredentials() : VerifiedCredentials(Limits{}) {}

VerifiedCredentials::VerifiedCredentials(Limits limits, std::function<Clock::time_point()> now)
    : limits_(limits), now_(std::move(now)) {
    // A fresh random key for each instance. Construction throws rather than go on without one.
    if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1)
        throw std::runtime_error("no random bytes for the credential key");
    // Capacity is at least 1, so the eviction in Remember runs only when an entry exists to evict.
    if (limits_.capacity == 0)
        limits_.capacity = 1;
}

VerifiedCredentials::Mac VerifiedCredentials::MacOf(std::int32_t account, std::string_view digest,
                                                    std::string_view storedHash) const {
    // Lengths keep the fields apart: no two triples give the same input.
    std::string input = std::to_string(account) + ':' + std::to_string(digest.size()) + ':';
    input.append(digest);
    input += ':';
    input.append(storedHash);
    Mac mac{};
    unsigned int length = 0;
    // Any HMAC failure, or an output of the wrong length, throws instead of returning a partial
    // MAC.
    if (!HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
              reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac.data(),
              &length) ||
        length != mac.size())
        throw std::runtime_error("HMAC failed");
    return mac;
}

bool VerifiedCredentials::Known(std::int32_t account, std::string_view digest,
                                std::string_view storedHash) {
    const Mac mac = MacOf(account, digest, storedHash);
    std::lock_guard lock(mutex_);
    auto it = entries_.find(account);
    if (it == entries_.end())
        return false;
    // An expired entry is removed when it is looked up, so expiry needs no timer.
    if (now_() >= it->second.expires) {
        byUse_.erase(it->second.age);
        entries_.erase(it);
        return false;
    }
    // Constant-time comparison. A mismatch leaves the entry and its place in byUse_ as they were.
    if (CRYPTO_memcmp(mac.data(), it->second.mac.data(), mac.size()) != 0)
        return false;
    byUse_.splice(byUse_.begin(), byUse_, it->second.age);
    return true;
}

void VerifiedCredentials::Remember(std::int32_t account, std::string_view digest,
                                   std::string_view storedHash) {
    const Mac mac = MacOf(account, digest, storedHash);
    std::lock_guard lock(mutex_);
    const auto expires = now_() + limits_.lifetime;
    auto it = entries_.find(account);
    // An account holds one entry. Remembering it again replaces its MAC, restarts its lifetime and
    // marks it most recently used.
    if (it != entries_.end()) {
        it->second.mac = mac;
        it->second.expires = expires;
        byUse_.splice(byUse_.begin(), byUse_, it->second.age);
        return;
    }
    // When full, the least recently used account, at the back of byUse_, makes room.
    if (entries_.size() >= limits_.capacity) {
        entries_.erase(byUse_.back());
        byUse_.pop_back();
    }
    byUse_.push_front(account);
    entries_.emplace(account, Entry{mac, expires, byUse_.begin()});
}

void VerifiedCredentials::Forget(std::int32_t account) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(account);
    if (it == entries_.end())
        return;
    byUse_.erase(it->second.age);
    entries_.erase(it);
}

std::size_t VerifiedCredentials::Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

bool VerifiedCredentials::Check(std::int32_t account, std::string_view digest,
                                std::string_view storedHash,
                                const std::function<bool()>& slowCheck) {
    if (Known(account, digest, storedHash))
        return true;
    // A failed slow check drops whatever was remembered for the account, so an earlier digest that
    // matched stops working too.
    if (!slowCheck()) {
        Forget(account);
        return false;
    }
    Remember(account, digest, storedHash);
    return true;
}
