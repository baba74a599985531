// A value worked out again at most once per `maxAge`, shared by every thread
// that asks: when it has grown old, the first caller builds it anew while the
// others take the old one instead of waiting or building it too. Only the
// very first callers, before any value exists, wait for a build.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

template <typename T>
class Refreshed {
  public:
    using Clock = std::chrono::steady_clock;

    Refreshed(std::function<T()> build, Clock::duration maxAge)
        : build_(std::move(build)), maxAge_(maxAge) {}

    std::shared_ptr<const T> Get() {
        {
            std::unique_lock lock(mutex_);
            auto now = Clock::now();
            if (value_ && (building_ || now - builtAt_ < maxAge_))
                return value_;
            if (!value_ && building_) {
                // Nothing to hand out yet: the build under way is the answer.
                built_.wait(lock, [&] { return value_ != nullptr || !building_; });
                if (value_)
                    return value_;
            }
            building_ = true;
        }
        std::shared_ptr<const T> fresh;
        try {
            fresh = std::make_shared<const T>(build_());
        } catch (...) {
            std::lock_guard lock(mutex_);
            building_ = false;
            built_.notify_all();
            throw;
        }
        std::lock_guard lock(mutex_);
        value_ = fresh;
        builtAt_ = Clock::now();
        building_ = false;
        built_.notify_all();
        return fresh;
    }

  private:
    std::function<T()> build_;
    Clock::duration maxAge_;
    std::mutex mutex_;
    std::condition_variable built_;
    std::shared_ptr<const T> value_;
    Clock::time_point builtAt_;
    bool building_ = false;
};
