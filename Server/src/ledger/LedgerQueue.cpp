/*
 * Runs submitted work on one worker thread in batches, each inside store_.Batch, and posts the
 * done callbacks back through post_ in submission order. mutex_ guards waiting_ and stopping_.
 */
#include "ledger/LedgerQueue.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/GbkText.h"

namespace ledger {

TLedgerQueue::TLedgerQueue(ILedgerStore& store, TPost post, std::size_t maxBatch)
    : store_(store), post_(std::move(post)), maxBatch_(maxBatch ? maxBatch : 1) {
    // The thread is started last, in the body, so every member it uses already exists.
    thread_ = std::thread([this] { Run(); });
}

TLedgerQueue::~TLedgerQueue() {
    Stop();
}

void TLedgerQueue::Submit(std::function<TOutcome()> work,
                          std::function<void(const TOutcome&)> done) {
    {
        std::lock_guard lock(mutex_);
        // Once stopping, the job is dropped and done is never called.
        if (stopping_)
            return;
        waiting_.push_back({std::move(work), std::move(done)});
    }
    wake_.notify_one();
}

void TLedgerQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void TLedgerQueue::Run() {
    std::deque<TJob> jobs;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            // While waiting_ still holds jobs, batches keep running even after Stop, so queued
            // work drains before the thread returns.
            if (waiting_.empty())
                return;  // stopping, and nothing left
            const std::size_t n = std::min(maxBatch_, waiting_.size());
            for (std::size_t i = 0; i < n; ++i) {
                jobs.push_back(std::move(waiting_.front()));
                waiting_.pop_front();
            }
        }
        RunBatch(jobs);
        jobs.clear();
    }
}

void TLedgerQueue::RunBatch(std::deque<TJob>& jobs) {
    auto outcomes = std::make_shared<std::vector<TOutcome>>();
    outcomes->reserve(jobs.size());
    const bool committed = store_.Batch([&] {
        for (TJob& job : jobs)
            outcomes->push_back(job.work());
    });
    if (!committed) {
        // Nothing of the batch was written (it may have stopped short on an
        // error); refusals and repeats, checked against what was committed
        // before, still hold.
        outcomes->resize(jobs.size());
        for (TOutcome& out : *outcomes)
            if (out.Applied() ||
                (out.result == TOutcome::TResult::Refused && out.refusal.empty())) {
                out = TOutcome{};
                out.refusal = Utf8ToGbk("服务器忙，请稍后再试。");
            }
    }
    auto done = std::make_shared<std::vector<std::function<void(const TOutcome&)>>>();
    done->reserve(jobs.size());
    for (TJob& job : jobs)
        done->push_back(std::move(job.done));
    // Both vectors are held by shared_ptr so the posted lambda stays copyable, as std::function
    // requires.
    post_([outcomes, done] {
        for (std::size_t i = 0; i < done->size(); ++i)
            (*done)[i]((*outcomes)[i]);
    });
}

}  // namespace ledger
