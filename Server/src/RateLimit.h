// How often one key (an address, an account) may do something: a bucket of
// `burst` allowances per key, one more coming back every `refill`. Safe to
// call from any thread; keys whose bucket is full again are forgotten, so an
// attack from many addresses does not grow the table without end.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimit {
  public:
    using Clock = std::chrono::steady_clock;

    RateLimit(unsigned burst, Clock::duration refill) : burst_(burst), refill_(refill) {}

    // Takes one allowance for `key`; false (taking nothing) when none is left.
    bool Allow(const std::string& key, Clock::time_point now = Clock::now());
    // For limits on failures only (wrong passwords): whether `key` has an
    // allowance left, and taking one after a failure (never below zero).
    bool Exhausted(const std::string& key, Clock::time_point now = Clock::now());
    void Charge(const std::string& key, Clock::time_point now = Clock::now());

  private:
    struct Bucket {
        double left;
        Clock::time_point at;
    };
    double Refilled(const Bucket& b, Clock::time_point now) const;
    Bucket& At(const std::string& key, Clock::time_point now);

    unsigned burst_;
    Clock::duration refill_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};
