/*
 * Tests KeyCheck, which checks a password digest against a stored hash through a supplied Verify
 * function, remembers good results and limits wrong guesses per account and per address. It also
 * tests Refreshed, which keeps a built value until it reaches a given age. SlowVerify stands in
 * for the hash: it counts its calls and sleeps in each, so concurrent callers overlap and any
 * repeated hashing shows in the count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "web/KeyCheck.h"
#include "web/Refreshed.h"

using namespace std::chrono_literals;
using Result = KeyCheck::Result;

namespace {

// A stand-in for the slow hash: a digest matches a stored "hash" equal to it.
struct SlowVerify {
    std::atomic<int> calls{0};
    KeyCheck::Verify Fn() {
        return [this](std::string_view digest, std::string_view stored) {
            ++calls;
            // The 50 ms sleep keeps the first check running while the other threads arrive, so
            // they must share its result instead of hashing again.
            std::this_thread::sleep_for(50ms);
            return digest == stored;
        };
    }
};

}  // namespace

TEST(KeyCheck, ConcurrentChecksOfOneDigestHashOnceAndItIsRemembered) {
    SlowVerify verify;
    KeyCheck keys(verify.Fn());
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (keys.Check(10003, "aa", "aa", "127.0.0.1") == Result::Good)
                ++good;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good, 8);
    EXPECT_EQ(verify.calls, 1);
    // One hash served all eight threads; the remembered result also serves a different address.
    EXPECT_EQ(keys.Check(10003, "aa", "aa", "127.0.0.9"), Result::Good);
    EXPECT_EQ(verify.calls, 1);
    // A new stored hash (the password changed) is checked again.
    EXPECT_EQ(keys.Check(10003, "aa", "bb", "127.0.0.1"), Result::Wrong);
    EXPECT_EQ(verify.calls, 2);
}

TEST(KeyCheck, WrongDigestsAreLimitedPerAccountAndPerAddressWithoutHashing) {
    SlowVerify verify;
    KeyCheck keys(verify.Fn());
    ASSERT_EQ(keys.Check(1, "right", "right", "10.0.0.1"), Result::Good);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(keys.Check(1, "wrong" + std::to_string(i), "right", "10.0.0.2"), Result::Wrong);
    int calls = verify.calls;
    // Five wrong digests came from one address, and the sixth try on the account is refused from a
    // new address, so this count follows the account.
    EXPECT_EQ(keys.Check(1, "wrong9", "right", "10.0.0.3"), Result::TooManyWrong);
    EXPECT_EQ(verify.calls, calls) << "refused without hashing";
    EXPECT_EQ(keys.Check(1, "right", "right", "10.0.0.1"), Result::Good)
        << "the owner's remembered digest is still good";

    // One address guessing across accounts: 20 wrong, then refused.
    for (int account = 100; account < 120; ++account)
        EXPECT_EQ(keys.Check(account, "x", "y", "10.0.0.4"), Result::Wrong);
    // Twenty wrong guesses from one address over twenty accounts reach the address limit. Account
    // 200 has no wrong tries of its own and is still refused, while another address gets through.
    EXPECT_EQ(keys.Check(200, "x", "y", "10.0.0.4"), Result::TooManyWrong);
    EXPECT_EQ(keys.Check(200, "y", "y", "10.0.0.5"), Result::Good);
}

TEST(Refreshed, OneCallerRebuildsAnOldValueWhileOthersTakeTheOldOne) {
    std::atomic<int> builds{0};
    std::atomic<bool> hold{false}, release{false};
    // The builder numbers its builds. While `hold` is set and `release` is not, it spins, which
    // keeps a rebuild in progress for as long as the test needs.
    Refreshed<int> value(
        [&] {
            int n = ++builds;
            while (hold && !release)
                std::this_thread::sleep_for(1ms);
            return n;
        },
        200ms);
    EXPECT_EQ(*value.Get(), 1);
    EXPECT_EQ(*value.Get(), 1);
    EXPECT_EQ(builds, 1) << "built once while young";

    // 250 ms passes the 200 ms age, so the next Get starts a rebuild.
    std::this_thread::sleep_for(250ms);
    hold = true;
    std::thread rebuilding([&] { EXPECT_EQ(*value.Get(), 2); });
    // Waits until the rebuild has begun, so the async caller below certainly arrives while it is
    // running.
    while (builds < 2)
        std::this_thread::sleep_for(1ms);
    // The build waits for `release`: a caller that waited for it would hang.
    auto old = std::async(std::launch::async, [&] { return *value.Get(); });
    auto status = old.wait_for(2s);
    release = true;
    rebuilding.join();
    ASSERT_EQ(status, std::future_status::ready) << "waited for the rebuild";
    EXPECT_EQ(old.get(), 1) << "the old value while another caller rebuilds";
    EXPECT_EQ(*value.Get(), 2);
    EXPECT_EQ(builds, 2);
}
