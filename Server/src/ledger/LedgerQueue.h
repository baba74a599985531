// The ledger's own thread: requests wait in one queue, in the order the
// service handed them over; the thread takes every request waiting (up to a
// batch's worth), applies each in its own part of one transaction and
// commits them together, so one disk sync covers the batch. Only then are
// the outcomes handed back, in order, to the service's thread: nothing is
// acknowledged before it is durable, and a refusal inside a batch undoes
// only its own part. The service's thread never waits for the disk.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "ledger/GiftLedger.h"

namespace ledger {

class TLedgerQueue {
  public:
    // Runs a task on the service's thread.
    using TPost = std::function<void(std::function<void()>)>;
    TLedgerQueue(ILedgerStore& store, TPost post, std::size_t maxBatch = 512);
    ~TLedgerQueue();
    TLedgerQueue(const TLedgerQueue&) = delete;
    TLedgerQueue& operator=(const TLedgerQueue&) = delete;

    // `work` runs on the ledger's thread (its store calls join the batch);
    // `done` gets its outcome on the service's thread once the batch is
    // committed, as refused when the commit failed.
    void Submit(std::function<TOutcome()> work, std::function<void(const TOutcome&)> done);
    // Applies what is waiting, then ends the thread; later submissions are
    // dropped unanswered.
    void Stop();

  private:
    struct TJob {
        std::function<TOutcome()> work;
        std::function<void(const TOutcome&)> done;
    };
    void Run();
    void RunBatch(std::deque<TJob>& jobs);

    ILedgerStore& store_;
    TPost post_;
    const std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TJob> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace ledger
