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
    EXPECT_FALSE(limit.Allow("a", t + 9s)) << "a refused try takes nothing but time";
    EXPECT_TRUE(limit.Allow("a", t + 10s));
    EXPECT_FALSE(limit.Allow("a", t + 10s));
    // A long pause refills no more than the burst.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.Allow("a", t + 1h)) << i;
    EXPECT_FALSE(limit.Allow("a", t + 1h));
}
