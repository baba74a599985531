// Digests found right lately: what matches, for how long, how many are held.
#include <gtest/gtest.h>

#include <string>

#include "VerifiedCredentials.h"

namespace {

using namespace std::chrono_literals;
using Clock = VerifiedCredentials::Clock;

const std::string kDigest = "0123456789abcdef0123456789abcdef";
const std::string kHash = "pbkdf2-sha256$1000$aa$bb";

// A clock the test moves by hand.
struct ManualClock {
    Clock::time_point now{};
    std::function<Clock::time_point()> Fn() {
        return [this] { return now; };
    }
};

}  // namespace

TEST(VerifiedCredentials, OnlyTheSameAccountDigestAndStoredHashMatch) {
    VerifiedCredentials known;
    known.Remember(10003, kDigest, kHash);
    struct Case {
        const char* what;
        std::int32_t account;
        std::string digest, hash;
        bool known;
    } cases[] = {
        {"as remembered", 10003, kDigest, kHash, true},
        {"another digest", 10003, "f123456789abcdef0123456789abcdef", kHash, false},
        {"digest in capitals", 10003, "0123456789ABCDEF0123456789ABCDEF", kHash, false},
        {"password changed (new salt)", 10003, kDigest, "pbkdf2-sha256$1000$cc$bb", false},
        {"another account", 10004, kDigest, kHash, false},
        {"fields shifted", 10003, kDigest + ":", kHash.substr(1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(known.Known(c.account, c.digest, c.hash), c.known) << c.what;

    known.Forget(10003);
    EXPECT_FALSE(known.Known(10003, kDigest, kHash)) << "forgotten";
}

TEST(VerifiedCredentials, EntriesExpireAndTheLeastRecentlyUsedMakesRoom) {
    ManualClock clock;
    VerifiedCredentials known({3, 10min}, clock.Fn());
    for (std::int32_t a : {1, 2, 3})
        known.Remember(a, kDigest, kHash);
    clock.now += 5min;
    EXPECT_TRUE(known.Known(1, kDigest, kHash));  // 1 is now the most recently used
    known.Remember(4, kDigest, kHash);            // past the bound: 2 goes
    EXPECT_EQ(known.Size(), 3u);
    EXPECT_FALSE(known.Known(2, kDigest, kHash));
    EXPECT_TRUE(known.Known(3, kDigest, kHash));

    // A use does not extend the lifetime; a new match does.
    known.Remember(3, kDigest, kHash);
    clock.now += 5min;
    EXPECT_FALSE(known.Known(1, kDigest, kHash)) << "ten minutes after it was found right";
    EXPECT_TRUE(known.Known(3, kDigest, kHash));
    EXPECT_EQ(known.Size(), 2u) << "an expired entry found is dropped";
}

TEST(VerifiedCredentials, CheckHashesOnlyWhatItDoesNotKnowAndForgetsOnAWrongDigest) {
    VerifiedCredentials known;
    int hashed = 0;
    auto check = [&](const std::string& digest) {
        return known.Check(10003, digest, kHash, [&] {
            ++hashed;
            return digest == kDigest;
        });
    };
    EXPECT_TRUE(check(kDigest));
    EXPECT_TRUE(check(kDigest));
    EXPECT_EQ(hashed, 1);

    const std::string wrong = "ffffffffffffffffffffffffffffffff";
    EXPECT_FALSE(check(wrong));
    EXPECT_FALSE(check(wrong)) << "a wrong digest is never remembered";
    EXPECT_EQ(hashed, 3);
    EXPECT_TRUE(check(kDigest));
    EXPECT_EQ(hashed, 4) << "after a wrong digest the right one is hashed again";
}
