// The gift ledger under load, without the network: G givers (threads) each
// give N gifts as fast as the ledger applies them, on a fresh database in
// the service's durability settings. Reports gifts per second and the p50 /
// p99 time of one applied gift (request in, new balance known), then checks
// that no coin was created or lost: the sum of all gold plus what the ledger
// rows took out of circulation equals the sum before.
//   LedgerBench [--givers 50] [--gifts 1000] [--dir /tmp/ledger-bench]
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "ServerConfig.h"
#include "ledger/GiftLedger.h"
#include "storage/SqliteStorage.h"

namespace {

using Clock = std::chrono::steady_clock;

// Read through a connection of its own, as an auditor would.
std::int64_t Scalar(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    sqlite3_step(s);
    const std::int64_t v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return v;
}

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
    const std::int64_t before = Scalar(path, "SELECT sum(gold) FROM accounts");

    std::vector<std::vector<double>> latency(static_cast<std::size_t>(givers));
    std::atomic<int> applied{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int g = 0; g < givers; ++g)
        threads.emplace_back([&, g] {
            auto& mine = latency[static_cast<std::size_t>(g)];
            for (int n = 0; n < gifts; ++n) {
                const auto t0 = Clock::now();
                const auto out =
                    ledger.Give(std::uint64_t(g) << 32 | std::uint64_t(n),
                                users[static_cast<std::size_t>(g)], users.back(), 101, 1, false);
                mine.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                if (out.Applied())
                    ++applied;
            }
        });
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> all;
    for (auto& l : latency)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    const std::int64_t after = Scalar(path, "SELECT sum(gold) FROM accounts");
    const std::int64_t out =
        Scalar(path, "SELECT coalesce(sum(cost - gold_gained), 0) FROM gift_ledger");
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
