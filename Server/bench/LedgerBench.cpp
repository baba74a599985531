// The gift ledger under load, without the network: G givers (threads) each
// give N gifts through the ledger's queue (batches committed together), one
// gift outstanding per giver, on a fresh database in the service's
// durability settings. Reports gifts per second and the p50 / p99 time of
// one applied gift (submitted, outcome back after the commit), then checks
// that no coin was created or lost: the sum of all gold plus what the ledger
// entries took out of circulation equals the sum before.
//   LedgerBench [--givers 50] [--gifts 1000] [--dir /tmp/ledger-bench]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "ServerConfig.h"
#include "ledger/GiftLedger.h"
#include "ledger/LedgerAudit.h"
#include "ledger/LedgerQueue.h"
#include "storage/SqliteStorage.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    int givers = 50, gifts = 1000;
    std::string dir = "/tmp/ledger-bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--givers"))
            givers = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--gifts"))
            gifts = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--dir"))
            dir = argv[i + 1];
    }
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ServerConfig config;
    config.passwordIterations = 1000;
    std::string error;
    const std::string path = dir + "/chatroom.db";
    auto db = OpenSqliteStorage(path, config, &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ledger::ILedgerStore& store = db->GiftLedger();
    ledger::TLedgerPrices prices;
    TGiftInfo rose;
    rose.Id = 101;
    rose.Group = 1;
    rose.Price = 1;
    prices.AddGift(rose, false);
    ledger::TGiftLedger ledger(store, prices, [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    });
    // Givers and their receivers are new accounts with plenty of gold.
    std::vector<std::int32_t> users;
    for (int i = 0; i < givers + 1; ++i) {
        NewAccount a;
        a.name = "bench" + std::to_string(i);
        a.passwordMd5 = "0123456789abcdef0123456789abcdef";
        users.push_back(db->Accounts().CreateAccount(a, nullptr)->number);
    }
    store.Transact([&](ledger::ILedgerTransaction& tx) {
        for (std::int32_t u : users)
            tx.SetBalance(u, {1'000'000, 0});
        return true;
    });
    const std::int64_t before = ledger::AuditLedger(path)->Total();

    // The outcomes come back on the ledger's thread itself here.
    ledger::TLedgerQueue queue(store, [](std::function<void()> task) { task(); });
    std::vector<std::vector<double>> latency(static_cast<std::size_t>(givers));
    std::atomic<int> applied{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int g = 0; g < givers; ++g)
        threads.emplace_back([&, g] {
            auto& mine = latency[static_cast<std::size_t>(g)];
            std::mutex m;
            std::condition_variable cv;
            for (int n = 0; n < gifts; ++n) {
                const auto t0 = Clock::now();
                bool back = false;
                queue.Submit(
                    [&] {
                        return ledger.Give(std::uint64_t(g) << 32 | std::uint64_t(n),
                                           users[static_cast<std::size_t>(g)], users.back(), 101, 1,
                                           false);
                    },
                    [&](const ledger::TOutcome& out) {
                        if (out.Applied())
                            ++applied;
                        std::lock_guard lock(m);
                        back = true;
                        cv.notify_one();
                    });
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return back; });
                mine.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
        });
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    queue.Stop();

    std::vector<double> all;
    for (auto& l : latency)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    const auto audit = ledger::AuditLedger(path);
    const std::int64_t after = audit->held, out = audit->takenOut;
    std::printf("givers %d, gifts %d each: %d applied in %.2f s = %.0f gifts/s\n", givers, gifts,
                applied.load(), seconds, applied.load() / seconds);
    std::printf("one gift: p50 %.0f us, p99 %.0f us\n", all[all.size() / 2],
                all[all.size() * 99 / 100]);
    const bool exact = after + out == before;
    std::printf("gold before %lld, after %lld + taken out %lld: %s\n",
                static_cast<long long>(before), static_cast<long long>(after),
                static_cast<long long>(out), exact ? "exact" : "MISMATCH");
    db.reset();
    std::filesystem::remove_all(dir);
    return exact ? 0 : 1;
}
