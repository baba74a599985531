// A stand-in for the UI thread that needs no Qt: what a module posts from
// any of its threads waits in a queue until the test pumps it on its own
// thread, so callbacks run where the program would run them.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "common/ModuleApi.h"

class TQueuedApplication : public IApplication {
  public:
    void Post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

    // Runs posted tasks until `done` holds or the time is up; answers
    // `done()`. Waits in short slices because `done` may also turn true by
    // something other than a posted task.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + limit;
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                const auto slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(5));
                if (!wake_.wait_until(lock, slice, [&] { return !tasks_.empty(); })) {
                    if (Clock::now() >= deadline)
                        return done();
                    continue;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            if (task)
                task();
        }
        return true;
    }

    // Runs whatever arrives within `span`.
    void PumpFor(std::chrono::milliseconds span) {
        PumpUntil([] { return false; }, span);
    }

    // Waits, running nothing, until a task is queued; false when none came
    // within `limit`.
    bool WaitUntilQueued(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, limit, [&] { return !tasks_.empty(); });
    }

    // Runs what is queued now and what those tasks queue, without waiting:
    // once nothing posts any more, everything posted so far has run.
    void RunQueued() {
        PumpUntil([&] {
            std::lock_guard lock(mutex_);
            return tasks_.empty();
        });
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
};
