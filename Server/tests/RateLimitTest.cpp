/*
 * Tests the keyed rate limiter in its two ways of use: Allow spends one of a burst that refills
 * one per interval, while Charge and Exhausted let a caller spend only on failures and check
 * separately. Times are passed in, so nothing depends on the real clock.
 */
#include <gtest/gtest.h>

#include "RateLimit.h"

TEST(RateLimit, BurstThenOnePerRefillEachKeyOnItsOwn) {
    using namespace std::chrono_literals;
    RateLimit limit(3, 10s);
    auto t = RateLimit::Clock::time_point{} + 1h;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.Allow("a", t)) << i;
    EXPECT_FALSE(limit.Allow("a", t));
    EXPECT_TRUE(limit.Allow("b", t)) << "another key has its own bucket";
    // Refill counts from t and a refusal does not restart it, so one use is back at exactly t +
    // 10s.
    EXPECT_FALSE(limit.Allow("a", t + 9s)) << "a refused try takes nothing but time";
    EXPECT_TRUE(limit.Allow("a", t + 10s));
    EXPECT_FALSE(limit.Allow("a", t + 10s));
    // A long pause refills no more than the burst.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.Allow("a", t + 1h)) << i;
    EXPECT_FALSE(limit.Allow("a", t + 1h));
}

TEST(RateLimit, FailuresOnlyAreCharged) {
    using namespace std::chrono_literals;
    RateLimit wrong(2, 1min);
    auto t = RateLimit::Clock::time_point{} + 1h;
    EXPECT_FALSE(wrong.Exhausted("10003", t));
    wrong.Charge("10003", t);
    EXPECT_FALSE(wrong.Exhausted("10003", t));
    wrong.Charge("10003", t);
    EXPECT_TRUE(wrong.Exhausted("10003", t));
    EXPECT_FALSE(wrong.Exhausted("10004", t));
    // Two charges at t fill the limit of two per minute; they still hold at 59s and lapse at a
    // full minute.
    EXPECT_TRUE(wrong.Exhausted("10003", t + 59s));
    EXPECT_FALSE(wrong.Exhausted("10003", t + 1min));
}
