/*
 * Token buckets per key behind one mutex. At finds or creates a key's bucket (new ones start
 * full), tops it up for the time since it was last touched and stamps it with now. Allow and
 * Charge then spend from that bucket, while Exhausted only reads it.
 */
#include "RateLimit.h"

#include <algorithm>

namespace {
// Past this many keys, those with a full bucket again are dropped.
constexpr std::size_t kPruneAt = 4096;
}  // namespace

// The refill is fractional: with refill_ at 100 ms and 250 ms elapsed, gained is 2.5. A zero
// refill_ refills straight to burst_. A clock reading earlier than b.at adds nothing, and the
// result never passes burst_.
double RateLimit::Refilled(const Bucket& b, Clock::time_point now) const {
    double gained = refill_.count() > 0 ? double((now - b.at).count()) / double(refill_.count())
                                        : double(burst_);
    return std::min(double(burst_), b.left + std::max(0.0, gained));
}

RateLimit::Bucket& RateLimit::At(const std::string& key, Clock::time_point now) {
    // Pruning starts only once the table reaches kPruneAt keys, and it runs before the insert. Any
    // key still below a full bucket keeps its entry.
    if (buckets_.size() >= kPruneAt) {
        std::erase_if(buckets_, [&](const auto& kv) { return Refilled(kv.second, now) >= burst_; });
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{double(burst_), now});
    Bucket& b = it->second;
    b.left = Refilled(b, now);
    b.at = now;
    return b;
}

bool RateLimit::Allow(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Bucket& b = At(key, now);
    if (b.left < 1.0)
        return false;
    b.left -= 1.0;
    return true;
}

bool RateLimit::Exhausted(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    return it != buckets_.end() && Refilled(it->second, now) < 1.0;
}

void RateLimit::Charge(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Bucket& b = At(key, now);
    b.left = std::max(0.0, b.left - 1.0);
}
