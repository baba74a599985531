// The gift ledger on SQLite: exact debits and credits, refusals that change
// nothing, a request applied once, two givers on one account never
// overspending, batches committed together, the lucky draw, the prices read
// from the catalogue files, and files of the two-table ledger joined.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <thread>

#include <sqlite3.h>

#include "ServerConfig.h"
#include "common/GbkText.h"
#include "ledger/GiftLedger.h"
#include "ledger/LedgerAudit.h"
#include "ledger/LedgerQueue.h"
#include "storage/SqliteStorage.h"

namespace {

using ledger::TBalance;
using ledger::TOutcome;
using R = TOutcome::TResult;

// SetUp gives the giver 1000 gold and the receiver nothing.
constexpr std::int32_t kGiver = 10001, kReceiver = 10002;

// Each test gets its own SQLite file in a temporary directory, a price list built in code, a clock
// that reads now_, and a lucky draw that pops the numbers queued in rolls_.
class LedgerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep each test's directory apart; a leftover directory of
        // the same name is removed first.
        dir_ = std::filesystem::temp_directory_path() /
               ("ledger-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ServerConfig config;
        config.passwordIterations = 1000;
        std::string error;
        db_ = OpenSqliteStorage((dir_ / "chatroom.db").string(), config, &error);
        ASSERT_TRUE(db_) << error;
        store_ = &db_->GiftLedger();
        // The catalogue most tests use: gift 101 at 10 in group 1, coin 402 at 100 in the currency
        // group, cheque 401, seal 3301 at 200 for 30 minutes, and lucky gift 601 at 20. Each is a
        // copy of rose, so the fields not set stay alike.
        TGiftInfo rose;
        rose.Id = 101;
        rose.Group = 1;
        rose.Price = 10;
        rose.Name = "rose";
        prices_.AddGift(rose, false);
        TGiftInfo coin = rose;
        coin.Id = 402;
        coin.Group = ledger::kCurrencyGroup;
        coin.Price = 100;
        prices_.AddGift(coin, false);
        TGiftInfo cheque = rose;
        cheque.Id = 401;
        cheque.Kind = kGiftKindCheque;
        cheque.Price = 0;
        prices_.AddGift(cheque, false);
        prices_.AddSeal({3301, "s", 200, 30});
        TGiftInfo lucky = rose;
        lucky.Id = 601;
        lucky.Group = ledger::kLuckyGroup;
        lucky.Price = 20;
        prices_.AddGift(lucky, false);
        ledger_ = std::make_unique<ledger::TGiftLedger>(
            *store_, prices_, [this] { return now_; },
            [this] {
                // A draw with nothing queued fails the test and then returns 999999, a roll the
                // lucky test shows pays nothing.
                EXPECT_FALSE(rolls_.empty()) << "a draw nobody expected";
                if (rolls_.empty())
                    return std::uint32_t(999'999);
                const std::uint32_t r = rolls_.front();
                rolls_.pop_front();
                return r;
            });
        Set(kGiver, {1000, 0});
        Set(kReceiver, {0, 0});
    }
    void TearDown() override {
        ledger_.reset();
        db_.reset();
        std::filesystem::remove_all(dir_);
    }
    void Set(std::int32_t user, TBalance b) {
        // Set's body returns true so its write takes effect; Get's body returns false, as it only
        // reads.
        ASSERT_TRUE(store_->Transact([&](ledger::ILedgerTransaction& tx) {
            tx.SetBalance(user, b);
            return true;
        }));
    }
    TBalance Get(std::int32_t user) {
        TBalance b;
        store_->Transact([&](ledger::ILedgerTransaction& tx) {
            // The balance is dereferenced unchecked, so Get is only used on accounts that exist.
            b = *tx.Balance(user);
            return false;
        });
        return b;
    }
    // Read through a connection of its own, as an auditor would.
    std::int64_t Rows() {
        // Only entries carrying a request number are counted, so debits written without one, such
        // as Spend's or the horn in kTwoLedgerFile, are left out.
        sqlite3* db = nullptr;
        sqlite3_open((dir_ / "chatroom.db").c_str(), &db);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM ledger_entries WHERE request IS NOT NULL", -1,
                           &s, nullptr);
        sqlite3_step(s);
        const std::int64_t n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }

    std::filesystem::path dir_;
    std::unique_ptr<IStorage> db_;
    ledger::ILedgerStore* store_ = nullptr;
    ledger::TLedgerPrices prices_;
    std::unique_ptr<ledger::TGiftLedger> ledger_;
    std::string Path() const { return (dir_ / "chatroom.db").string(); }
    // AuditLedger reads the file afresh. Tests compare Total before and after an operation to show
    // that coins neither appear nor vanish.
    std::int64_t Total() { return ledger::AuditLedger(Path())->Total(); }

    // A fixed clock lets seal expiry times be computed exactly.
    std::int64_t now_ = 1'000'000;
    std::deque<std::uint32_t> rolls_;  // the lucky draw's random numbers
};

TEST_F(LedgerTest, GiftMovesGoldToPointsOrGoldByClassAndAppliesARequestOnce) {
    TOutcome rose = ledger_->Give(1, kGiver, kReceiver, 101, 3, false);
    ASSERT_EQ(rose.result, R::Applied) << rose.refusal;
    // Three roses at 10 each: 1000 - 30 = 970 gold for the giver and 30 points for the receiver.
    EXPECT_EQ(rose.payer.gold, 970);
    EXPECT_EQ(rose.other.points, 30);
    EXPECT_EQ(rose.giftClass, ledger::kClassPoints);
    // The same request number again changes nothing and reports Repeated.
    EXPECT_EQ(ledger_->Give(1, kGiver, kReceiver, 101, 3, false).result, R::Repeated);
    EXPECT_EQ(Get(kGiver).gold, 970);

    TOutcome coin = ledger_->Give(2, kGiver, kReceiver, 402, 2, false);
    ASSERT_EQ(coin.result, R::Applied);
    EXPECT_EQ(coin.giftClass, ledger::kClassGold);
    // Two coins at 100 credit 200 gold to the receiver, not points. Rows is 2, one for each
    // applied request.
    EXPECT_EQ(Get(kReceiver).gold, 200);
    EXPECT_EQ(Get(kReceiver).points, 30);
    EXPECT_EQ(Rows(), 2);
}

TEST_F(LedgerTest, RefusedRequestsChangeNothing) {
    struct Case {
        std::int32_t gift, count, receiver;
        bool world;
    } cases[] = {
        {999, 1, kReceiver, false},  // not in the catalogue
        {101, 1, kReceiver, true},   // not a world gift
        {101, 0, kReceiver, false},
        {101, -5, kReceiver, false},
        {101, 101, kReceiver, false},         // 1010 gold: short
        {101, 2147483647, kReceiver, false},  // beyond any balance
        {401, 1, kReceiver, false},           // a cheque is not a plain gift
        {101, 1, kGiver, false},              // oneself
        {101, 1, 99999999, false},            // nobody
    };
    std::uint64_t request = 10;
    for (const Case& c : cases) {
        // Every case has a fresh request number, so no refusal can be taken for a repeat.
        TOutcome o = ledger_->Give(++request, kGiver, c.receiver, c.gift, c.count, c.world);
        EXPECT_EQ(o.result, R::Refused) << c.gift << "/" << c.count;
        EXPECT_FALSE(o.refusal.empty());
    }
    EXPECT_EQ(Get(kGiver).gold, 1000);
    EXPECT_EQ(Get(kReceiver).points, 0);
    // None of the nine refusals moved a balance or wrote an entry.
    EXPECT_EQ(Rows(), 0);
}

TEST_F(LedgerTest, SpendingOnTheServiceDebitsEveryTimeAndStopsWhereTheGoldEnds) {
    const std::int64_t total = Total();
    const std::string shortOfGold = Utf8ToGbk("金币不足");
    // No request number: two horns are two debits.
    EXPECT_EQ(ledger_->Spend(kGiver, 400, 1001, shortOfGold).result, R::Applied);
    TOutcome second = ledger_->Spend(kGiver, 400, 1001, shortOfGold);
    ASSERT_EQ(second.result, R::Applied);
    // 1000 - 400 - 400 = 200, so the third 400 is refused with the text the caller passed in.
    EXPECT_EQ(second.payer.gold, 200);
    TOutcome third = ledger_->Spend(kGiver, 400, 1001, shortOfGold);
    EXPECT_EQ(third.result, R::Refused);
    EXPECT_EQ(third.refusal, shortOfGold);
    EXPECT_EQ(ledger_->Spend(99999999, 1, 1001, shortOfGold).result, R::Refused);
    // An unknown payer and a negative amount are refused as well.
    EXPECT_EQ(ledger_->Spend(kGiver, -1, 1001, shortOfGold).result, R::Refused);
    EXPECT_EQ(Get(kGiver).gold, 200);
    EXPECT_EQ(Total(), total);  // the debits are entries: the coins still add up
}

TEST_F(LedgerTest, ChequesExchangeAndSeals) {
    Set(kGiver, {60'000'000, 5000});
    EXPECT_EQ(ledger_->Cheque(1, kGiver, kReceiver, 401, 49).result, R::Refused);
    EXPECT_EQ(ledger_->Cheque(2, kGiver, kReceiver, 401, 5001).result, R::Refused);
    EXPECT_EQ(ledger_->Cheque(3, kGiver, kReceiver, 101, 50).result, R::Refused);
    // 49 and 5001 are refused although the giver could pay for either, so the count has bounds.
    // 5000 cheques credit 50,000,000 gold, 10,000 each, and leave the giver 10,000,000, too little
    // for a second 5000.
    ASSERT_EQ(ledger_->Cheque(4, kGiver, kReceiver, 401, 5000).result, R::Applied);
    EXPECT_EQ(Get(kReceiver).gold, 50'000'000);
    EXPECT_EQ(ledger_->Cheque(5, kGiver, kReceiver, 401, 5000).result, R::Refused);  // short

    EXPECT_EQ(ledger_->Exchange(6, kGiver, 2000, 1009).result, R::Refused);  // not a member
    EXPECT_EQ(ledger_->Exchange(7, kGiver, 999, 1010).result, R::Refused);
    EXPECT_EQ(ledger_->Exchange(8, kGiver, 6000, 1010).result, R::Refused);  // more than held
    // 1000 points give 900 gold, taking points from 5000 to 4000; 999 is refused although it is
    // held, so there is a smallest amount.
    ASSERT_EQ(ledger_->Exchange(9, kGiver, 1000, 1010).result, R::Applied);
    EXPECT_EQ(Get(kGiver).points, 4000);
    EXPECT_EQ(Get(kGiver).gold, 10'000'000 + 900);

    EXPECT_EQ(ledger_->ClearSeal(10, kGiver, kReceiver).result, R::Refused);  // no seal
    EXPECT_EQ(ledger_->Seal(11, kGiver, kReceiver, 9999).result, R::Refused);
    TOutcome seal = ledger_->Seal(12, kGiver, kReceiver, 3301);
    ASSERT_EQ(seal.result, R::Applied);
    EXPECT_EQ(seal.seal.untilMs, now_ + 30 * 60000);
    ASSERT_TRUE(store_->CurrentSeal(kReceiver, now_));
    // A seal counts only before untilMs: at exactly now_ plus 30 minutes it already reads as
    // expired.
    EXPECT_FALSE(store_->CurrentSeal(kReceiver, now_ + 30 * 60000));  // expired
    ASSERT_EQ(ledger_->ClearSeal(13, kGiver, kReceiver).result, R::Applied);
    EXPECT_FALSE(store_->CurrentSeal(kReceiver, now_));
    EXPECT_EQ(Get(kGiver).gold, 10'000'000 + 900 - 200 - ledger::kClearSealPrice);
}

TEST_F(LedgerTest, TwoGiversOnOneAccountNeverOverspend) {
    std::atomic<int> applied{0};
    auto give = [&](std::uint64_t base) {
        for (std::uint64_t i = 0; i < 80; ++i)
            if (ledger_->Give(base + i, kGiver, kReceiver, 101, 1, false).Applied())
                ++applied;
    };
    // 160 attempts on request numbers that never overlap, against gold for only 100, so any lost
    // update between the threads would show as more than 100 applied or a wrong balance.
    std::thread a(give, 1000), b(give, 2000);
    a.join();
    b.join();
    EXPECT_EQ(applied.load(), 100);  // 1000 gold at 10 each
    EXPECT_EQ(Get(kGiver).gold, 0);
    EXPECT_EQ(Get(kReceiver).points, 1000);
    EXPECT_EQ(Rows(), 100);
}

// A store whose batches never commit, as on a full or failing disk.
class FailingCommits : public ledger::ILedgerStore {
  public:
    // Passes every call to the real store unchanged, except Batch.
    explicit FailingCommits(ledger::ILedgerStore& real) : real_(real) {}
    bool Transact(const std::function<bool(ledger::ILedgerTransaction&)>& body) override {
        return real_.Transact(body);
    }
    bool Batch(const std::function<void()>& body) override {
        // The throw comes after the body has run, so the gifts are decided first and then the
        // whole batch fails; the test expects none of its writes to remain.
        return real_.Batch([&] {
            body();
            throw std::runtime_error("disk full");
        });
    }
    std::optional<ledger::TSeal> CurrentSeal(std::int32_t user, std::int64_t nowMs) override {
        return real_.CurrentSeal(user, nowMs);
    }

  private:
    ledger::ILedgerStore& real_;
};

// Outcomes of one batch: the ledger's thread is held in a first job until
// all the gifts are waiting, so it takes them together.
std::vector<TOutcome> RunBatch(ledger::ILedgerStore& store,
                               const std::vector<std::function<TOutcome()>>& gifts) {
    std::vector<TOutcome> outcomes;
    std::promise<void> started, release;
    // The executor runs each task at once. outcomes is filled in the order the callbacks run,
    // which the tests expect to match the order submitted.
    ledger::TLedgerQueue queue(store, [&](std::function<void()> task) { task(); });
    queue.Submit(
        [&] {
            started.set_value();
            release.get_future().wait();
            return TOutcome{};
        },
        [](const TOutcome&) {});
    // Waiting for `started` makes sure the first job has been taken, so every gift submitted next
    // queues behind it.
    started.get_future().wait();
    for (const auto& gift : gifts)
        queue.Submit(gift, [&](const TOutcome& out) { outcomes.push_back(out); });
    release.set_value();
    // Stop comes before outcomes is returned, so the batch is finished and every callback has run.
    queue.Stop();
    return outcomes;
}

TEST_F(LedgerTest, ARefusalInsideABatchLeavesTheOthersApplied) {
    Set(kGiver, {100, 0});
    const auto rose = [this](std::uint64_t request, std::int32_t count) {
        return [=, this] { return ledger_->Give(request, kGiver, kReceiver, 101, count, false); };
    };
    // 30 paid, then 80 refused (50 left), then 50 paid; the repeat of the
    // first, in the same batch, changes nothing.
    const auto outcomes = RunBatch(*store_, {rose(1, 3), rose(2, 8), rose(3, 5), rose(1, 3)});
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].result, R::Applied);
    EXPECT_EQ(outcomes[1].result, R::Refused);
    EXPECT_EQ(outcomes[2].result, R::Applied);
    // 100 - 30 - 50 = 20 gold and 30 + 50 = 80 points; Rows is 2, as the refusal and the repeat
    // write nothing.
    EXPECT_EQ(outcomes[2].payer.gold, 20);
    EXPECT_EQ(outcomes[3].result, R::Repeated);
    EXPECT_EQ(Get(kGiver).gold, 20);
    EXPECT_EQ(Get(kReceiver).points, 80);
    EXPECT_EQ(Rows(), 2);
}

TEST_F(LedgerTest, ABatchThatCannotCommitAcknowledgesNothing) {
    const std::int64_t total = Total();
    FailingCommits failing(*store_);
    const auto outcomes =
        RunBatch(failing, {[this] { return ledger_->Give(1, kGiver, kReceiver, 101, 1, false); },
                           [this] { return ledger_->Give(2, kGiver, kReceiver, 999, 1, false); }});
    ASSERT_EQ(outcomes.size(), 2u);
    // Once the commit fails, the gift that would have applied is refused with a text of its own,
    // while the unknown gift keeps its usual refusal.
    EXPECT_EQ(outcomes[0].result, R::Refused);
    EXPECT_EQ(outcomes[0].refusal, Utf8ToGbk("服务器忙，请稍后再试。"));
    EXPECT_EQ(outcomes[1].refusal, Utf8ToGbk("没有这种礼物，赠送失败。"));
    EXPECT_EQ(Get(kGiver).gold, 1000);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Total(), total);
    // Not remembered as applied: the retry goes through.
    EXPECT_EQ(ledger_->Give(1, kGiver, kReceiver, 101, 1, false).result, R::Applied);
}

TEST_F(LedgerTest, ALuckyGiftPaysItsDrawToTheGiverAndTheCoinsStillAddUp) {
    struct Case {
        std::uint32_t roll;
        std::int32_t times;
    } cases[] = {{999'999, 0}, {0, 500}, {99, 500}, {100, 100}, {140'599, 2}, {140'600, 0}};
    std::uint64_t request = 0;
    for (const Case& c : cases) {
        Set(kGiver, {1000, 0});
        const std::int64_t before = Total();
        rolls_ = {c.roll};
        const TOutcome out = ledger_->Give(++request, kGiver, kReceiver, 601, 2, false);
        ASSERT_EQ(out.result, R::Applied) << c.roll;
        EXPECT_EQ(out.luckyTimes, c.times) << c.roll;
        EXPECT_EQ(out.luckyReward, 40 * c.times) << c.roll;
        // For roll 0: 1000 - 40 + 40 × 500 = 20960 gold.
        EXPECT_EQ(Get(kGiver).gold, 1000 - 40 + 40 * c.times) << c.roll;
        EXPECT_EQ(out.payer.gold, Get(kGiver).gold);
        // Minted by the draw, and written so: nothing appears from nowhere.
        EXPECT_EQ(Total(), before) << c.roll;
    }
    EXPECT_TRUE(rolls_.empty());
    // Rolls past the last whole million are drawn again, not folded onto the prizes.
    Set(kGiver, {1000, 0});
    rolls_ = {4'294'967'295u, 4'294'000'000u, 999'999};
    EXPECT_EQ(ledger_->Give(++request, kGiver, kReceiver, 601, 1, false).luckyTimes, 0);
    // All three rolls are used: both large values are thrown away before 999999 decides the draw.
    EXPECT_TRUE(rolls_.empty());
    // No draw for a refused gift, a repeated one or a gift of another group.
    ledger_->Give(++request, kGiver, kReceiver, 601, 1000, false);
    // request - 1 is the gift applied just before, so this call is a repeat.
    ledger_->Give(request - 1, kGiver, kReceiver, 601, 1, false);
    ledger_->Give(++request, kGiver, kReceiver, 101, 1, false);
}

TEST_F(LedgerTest, TheRewardNeverCarriesABalancePastItsLimit) {
    Set(kGiver, {2'147'483'000, 0});
    rolls_ = {0};
    const TOutcome out = ledger_->Give(1, kGiver, kReceiver, 601, 1, false);
    ASSERT_EQ(out.result, R::Applied);
    EXPECT_EQ(Get(kGiver).gold, 2'147'483'647);
    // 2147483000 less the price 20 is 2147482980. A 500-times reward of 10000 would pass the limit
    // 2147483647, so only 667 is paid.
    EXPECT_EQ(out.luckyReward, 2'147'483'647 - (2'147'483'000 - 20));
}

// The ledger as files had it before its two tables were joined: horns in
// ledger_entries without request numbers, the users' requests in gift_ledger.
const char* const kTwoLedgerFile = R"sql(
DROP TABLE ledger_entries;
CREATE TABLE ledger_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL,
  payer INTEGER NOT NULL, payer_currency INTEGER NOT NULL, debit INTEGER NOT NULL,
  payee INTEGER NOT NULL, payee_currency INTEGER NOT NULL, credit INTEGER NOT NULL,
  reason TEXT NOT NULL, room_id INTEGER NOT NULL DEFAULT 0, item_id INTEGER NOT NULL DEFAULT 0,
  count INTEGER NOT NULL DEFAULT 0);
CREATE INDEX ledger_entries_payer ON ledger_entries(payer);
CREATE INDEX ledger_entries_payee ON ledger_entries(payee);
CREATE TABLE gift_ledger (id INTEGER PRIMARY KEY, request INTEGER NOT NULL,
  user_id INTEGER NOT NULL, op INTEGER NOT NULL, other_id INTEGER NOT NULL, item INTEGER NOT NULL,
  count INTEGER NOT NULL, cost INTEGER NOT NULL, gold_gained INTEGER NOT NULL,
  points_gained INTEGER NOT NULL, at_ms INTEGER NOT NULL, UNIQUE(user_id, request));
INSERT INTO ledger_entries(time_ms, payer, payer_currency, debit, payee, payee_currency, credit,
  reason, room_id) VALUES (1000, 10001, 0, 2000, 0, 0, 0, 'horn', 1001);
INSERT INTO gift_ledger(request, user_id, op, other_id, item, count, cost, gold_gained,
  points_gained, at_ms) VALUES
  (7, 10001, 1, 10002, 101, 3, 30, 0, 30, 500),
  (8, 10001, 1, 10002, 402, 1, 100, 100, 0, 1500),
  (9, 10002, 3, 0, 0, 0, 0, 900, -1000, 2000),
  (10, 10001, 4, 10002, 3301, 1, 200, 0, 0, 2500);
UPDATE accounts SET gold = 5000, points = 0 WHERE number = 10001;
UPDATE accounts SET gold = 1000, points = 30 WHERE number = 10002;
)sql";

TEST_F(LedgerTest, AFileWithBothLedgerTablesOpensJoinedWithEveryEntryKept) {
    // The ledger and storage are closed first, so the raw connection below rewrites the tables of
    // a closed file.
    ledger_.reset();
    db_.reset();
    std::int64_t heldBefore = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
        char* msg = nullptr;
        const int rc = sqlite3_exec(db, kTwoLedgerFile, nullptr, nullptr, &msg);
        const std::string why = msg ? msg : "";
        sqlite3_free(msg);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT sum(gold) FROM accounts", -1, &s, nullptr);
        sqlite3_step(s);
        // The total gold is read right after the script as the reference the joined file must
        // still hold.
        heldBefore = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        // The script's result is checked only after the connection is closed, so a failing script
        // still leaves the file closed.
        ASSERT_EQ(rc, SQLITE_OK) << why;
    }
    ServerConfig config;
    config.passwordIterations = 1000;
    std::string error;
    db_ = OpenSqliteStorage(Path(), config, &error);
    ASSERT_TRUE(db_) << error;
    store_ = &db_->GiftLedger();
    ledger_ = std::make_unique<ledger::TGiftLedger>(*store_, prices_, [this] { return now_; });

    const auto audit = ledger::AuditLedger(Path());
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->integrity, "ok");
    EXPECT_EQ(audit->held, heldBefore);
    // The horn, the gifts' and the seal's costs, less the gold gift's 100
    // and the exchange's 900.
    EXPECT_EQ(audit->takenOut, 2000 + 30 + 100 + 200 - 100 - 900);
    // Four requests are the four gift_ledger rows; the horn has no request number.
    EXPECT_EQ(audit->requests, 4);
    std::vector<std::string> reasons;
    for (const LedgerEntry& e : db_->Ledger().Entries(10002, 10))
        reasons.push_back(e.transfer.reason);
    // Entries come newest first: the seal at 2500, the exchange at 2000, then the gifts at 1500
    // and 500.
    EXPECT_EQ(reasons, (std::vector<std::string>{"seal", "exchange", "gift", "gift"}));
    const auto mine = db_->Ledger().Entries(10001, 10);
    ASSERT_EQ(mine.size(), 4u);
    EXPECT_EQ(mine[2].transfer.reason, "horn");  // between the two gifts, by time
    EXPECT_EQ(mine[1].transfer.credit, 100);
    EXPECT_EQ(mine[1].transfer.payeeCurrency, Currency::Gold);
    EXPECT_EQ(mine[3].transfer.payeeCurrency, Currency::Points);
    const auto exchange = db_->Ledger().Entries(10002, 10)[1].transfer;
    EXPECT_EQ(exchange.payerCurrency, Currency::Points);
    EXPECT_EQ(exchange.debit, 1000);
    EXPECT_EQ(exchange.credit, 900);

    // The requests applied before stay applied once; new ones go on.
    EXPECT_EQ(ledger_->Give(8, 10001, 10002, 402, 1, false).result, R::Repeated);
    EXPECT_EQ(ledger_->Give(11, 10001, 10002, 402, 1, false).result, R::Applied);
    EXPECT_EQ(ledger::AuditLedger(Path())->Total(), audit->Total());
    // Opened again, it is left as it is.
    db_.reset();
    db_ = OpenSqliteStorage(Path(), config, &error);
    ASSERT_TRUE(db_) << error;
    // Five requests, the four joined plus request 11: opening the file again neither copies the
    // joined rows nor drops them.
    EXPECT_EQ(ledger::AuditLedger(Path())->requests, 5);
}

TEST_F(LedgerTest, NewAccountsStartWithTheRegistrationGoldAndVisitorsWithout) {
    NewAccount user;
    user.name = "newbie";
    user.passwordMd5 = "0123456789abcdef0123456789abcdef";
    auto created = db_->Accounts().CreateAccount(user, nullptr);
    ASSERT_TRUE(created);
    EXPECT_EQ(Get(created->number).gold, kRegistrationGold);
    NewAccount visitor;
    visitor.visitor = true;
    visitor.passwordMd5 = user.passwordMd5;
    // A visitor is created without a name.
    auto guest = db_->Accounts().CreateAccount(visitor, nullptr);
    ASSERT_TRUE(guest);
    EXPECT_EQ(Get(guest->number).gold, 0);
}

TEST_F(LedgerTest, PricesComeFromTheCatalogueFiles) {
    std::filesystem::create_directories(dir_ / "GiftItem");
    std::filesystem::create_directories(dir_ / "Seal");
    std::ofstream(dir_ / "GiftItem/gift.xml")
        << "<r><g id=\"1\"><a id=\"101\" value=\"10\" name=\"玫瑰\"/><b id=\"007\" value=\"5\"/>"
           "</g></r>";
    std::ofstream(dir_ / "GiftItem/WorldGift.xml") << "<r><g id=\"1\"><w id=\"901\" value=\"50\"/>";
    std::ofstream(dir_ / "Seal/seal.ini") << "[Count]\nCount=1\n[1]\nID=301\nType=3\nValue=200\n";
    ledger::TLedgerPrices prices;
    prices.Load(dir_.string() + "/");
    // The file's gift 101 keeps its price and name, and the gift written as "007" is not found
    // under 7. WorldGift.xml stops before its closing tags, so 901 is not found.
    ASSERT_NE(prices.Gift(101, false), nullptr);
    EXPECT_EQ(prices.Gift(101, false)->Price, 10);
    EXPECT_EQ(prices.Gift(101, false)->Name, Utf8ToGbk("玫瑰"));
    EXPECT_EQ(prices.Gift(7, false), nullptr);   // written "007": no such id
    EXPECT_EQ(prices.Gift(901, true), nullptr);  // a malformed file offers nothing
    // The seal file's one entry, with ID 301 and Type 3, is found under 3301, priced at its Value,
    // with 50 minutes.
    ASSERT_NE(prices.Seal(3301), nullptr);
    EXPECT_EQ(prices.Seal(3301)->price, 200);
    EXPECT_EQ(prices.Seal(3301)->minutes, 50);
}

}  // namespace
