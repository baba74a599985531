// The gift ledger on SQLite: exact debits and credits, refusals that change
// nothing, a request applied once, two givers on one account never
// overspending, and the prices read from the catalogue files.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sqlite3.h>

#include "ServerConfig.h"
#include "common/GbkText.h"
#include "ledger/GiftLedger.h"
#include "storage/SqliteStorage.h"

namespace {

using ledger::TBalance;
using ledger::TOutcome;
using R = TOutcome::TResult;

constexpr std::int32_t kGiver = 10001, kReceiver = 10002;

class LedgerTest : public ::testing::Test {
  protected:
    void SetUp() override {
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
        ledger_ = std::make_unique<ledger::TGiftLedger>(*store_, prices_, [this] { return now_; });
        Set(kGiver, {1000, 0});
        Set(kReceiver, {0, 0});
    }
    void TearDown() override {
        ledger_.reset();
        db_.reset();
        std::filesystem::remove_all(dir_);
    }
    void Set(std::int32_t user, TBalance b) {
        ASSERT_TRUE(store_->Transact([&](ledger::ILedgerTransaction& tx) {
            tx.SetBalance(user, b);
            return true;
        }));
    }
    TBalance Get(std::int32_t user) {
        TBalance b;
        store_->Transact([&](ledger::ILedgerTransaction& tx) {
            b = *tx.Balance(user);
            return false;
        });
        return b;
    }
    // Read through a connection of its own, as an auditor would.
    std::int64_t Rows() {
        sqlite3* db = nullptr;
        sqlite3_open((dir_ / "chatroom.db").c_str(), &db);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM gift_ledger", -1, &s, nullptr);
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
    std::int64_t now_ = 1'000'000;
};

TEST_F(LedgerTest, GiftMovesGoldToPointsOrGoldByClassAndAppliesARequestOnce) {
    TOutcome rose = ledger_->Give(1, kGiver, kReceiver, 101, 3, false);
    ASSERT_EQ(rose.result, R::Applied) << rose.refusal;
    EXPECT_EQ(rose.payer.gold, 970);
    EXPECT_EQ(rose.other.points, 30);
    EXPECT_EQ(rose.giftClass, ledger::kClassPoints);
    EXPECT_EQ(ledger_->Give(1, kGiver, kReceiver, 101, 3, false).result, R::Repeated);
    EXPECT_EQ(Get(kGiver).gold, 970);

    TOutcome coin = ledger_->Give(2, kGiver, kReceiver, 402, 2, false);
    ASSERT_EQ(coin.result, R::Applied);
    EXPECT_EQ(coin.giftClass, ledger::kClassGold);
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
        TOutcome o = ledger_->Give(++request, kGiver, c.receiver, c.gift, c.count, c.world);
        EXPECT_EQ(o.result, R::Refused) << c.gift << "/" << c.count;
        EXPECT_FALSE(o.refusal.empty());
    }
    EXPECT_EQ(Get(kGiver).gold, 1000);
    EXPECT_EQ(Get(kReceiver).points, 0);
    EXPECT_EQ(Rows(), 0);
}

TEST_F(LedgerTest, ChequesExchangeAndSeals) {
    Set(kGiver, {60'000'000, 5000});
    EXPECT_EQ(ledger_->Cheque(1, kGiver, kReceiver, 401, 49).result, R::Refused);
    EXPECT_EQ(ledger_->Cheque(2, kGiver, kReceiver, 401, 5001).result, R::Refused);
    EXPECT_EQ(ledger_->Cheque(3, kGiver, kReceiver, 101, 50).result, R::Refused);
    ASSERT_EQ(ledger_->Cheque(4, kGiver, kReceiver, 401, 5000).result, R::Applied);
    EXPECT_EQ(Get(kReceiver).gold, 50'000'000);
    EXPECT_EQ(ledger_->Cheque(5, kGiver, kReceiver, 401, 5000).result, R::Refused);  // short

    EXPECT_EQ(ledger_->Exchange(6, kGiver, 2000, 1009).result, R::Refused);  // not a member
    EXPECT_EQ(ledger_->Exchange(7, kGiver, 999, 1010).result, R::Refused);
    EXPECT_EQ(ledger_->Exchange(8, kGiver, 6000, 1010).result, R::Refused);  // more than held
    ASSERT_EQ(ledger_->Exchange(9, kGiver, 1000, 1010).result, R::Applied);
    EXPECT_EQ(Get(kGiver).points, 4000);
    EXPECT_EQ(Get(kGiver).gold, 10'000'000 + 900);

    EXPECT_EQ(ledger_->ClearSeal(10, kGiver, kReceiver).result, R::Refused);  // no seal
    EXPECT_EQ(ledger_->Seal(11, kGiver, kReceiver, 9999).result, R::Refused);
    TOutcome seal = ledger_->Seal(12, kGiver, kReceiver, 3301);
    ASSERT_EQ(seal.result, R::Applied);
    EXPECT_EQ(seal.seal.untilMs, now_ + 30 * 60000);
    ASSERT_TRUE(store_->CurrentSeal(kReceiver, now_));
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
    std::thread a(give, 1000), b(give, 2000);
    a.join();
    b.join();
    EXPECT_EQ(applied.load(), 100);  // 1000 gold at 10 each
    EXPECT_EQ(Get(kGiver).gold, 0);
    EXPECT_EQ(Get(kReceiver).points, 1000);
    EXPECT_EQ(Rows(), 100);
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
    ASSERT_NE(prices.Gift(101, false), nullptr);
    EXPECT_EQ(prices.Gift(101, false)->Price, 10);
    EXPECT_EQ(prices.Gift(101, false)->Name, Utf8ToGbk("玫瑰"));
    EXPECT_EQ(prices.Gift(7, false), nullptr);   // written "007": no such id
    EXPECT_EQ(prices.Gift(901, true), nullptr);  // a malformed file offers nothing
    ASSERT_NE(prices.Seal(3301), nullptr);
    EXPECT_EQ(prices.Seal(3301)->price, 200);
    EXPECT_EQ(prices.Seal(3301)->minutes, 50);
}

}  // namespace
