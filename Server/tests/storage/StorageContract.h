// What every storage backend must do, as a typed test suite. A backend's test
// file defines a type with
//   static std::unique_ptr<IStorage> Open(const std::filesystem::path& dir,
//                                         const ServerConfig& config);
// (opening the same folder again must find what was written) and
// instantiates the suite with it:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, StorageContract, Backend);
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PasswordHash.h"
#include "ServerConfig.h"
#include "common/Cipher.h"
#include "storage/Storage.h"

// Each test gets a fresh store in its own temporary folder; tests reach the backend only through
// these helpers, and Reopen closes and reopens the same folder to check what survives.
template <typename Backend>
class StorageContract : public testing::Test {
  protected:
    void SetUp() override {
        // The counter makes folders unique within one process and the pid keeps parallel test
        // processes apart.
        static int n = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("chatroom-storage-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        // Clears anything left in the folder by an earlier run with the same pid and counter.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        config_.dataDir = dir_.string();
        // The same iteration count the profile test passes to HashPassword.
        config_.passwordIterations = 1000;
        Reopen();
    }
    void TearDown() override {
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    void Reopen() {
        // The old store is dropped before the new one opens, so two backends never hold the same
        // folder at once.
        store_.reset();
        store_ = Backend::Open(dir_, config_);
        ASSERT_TRUE(store_);
        std::string error;
        // Prepare must succeed before any test uses RoomState.
        ASSERT_TRUE(store_->RoomState().Prepare(&error)) << error;
    }
    IAccountStore& Accounts() { return store_->Accounts(); }
    IRoomCatalog& Rooms() { return store_->Rooms(); }
    IRoomStateStore& RoomState() { return store_->RoomState(); }
    ILedger& Ledger() { return store_->Ledger(); }
    // Dereferences without a check, so it is only used for accounts known to exist.
    std::int64_t Gold(std::int32_t n) { return *Ledger().Balance(n, Currency::Gold); }
    std::int64_t Points(std::int32_t n) { return *Ledger().Balance(n, Currency::Points); }

    std::filesystem::path dir_;
    ServerConfig config_;
    std::unique_ptr<IStorage> store_;
};

// One transfer: who pays how much in what, who is paid how much in what.
inline LedgerTransfer Pay(std::int32_t payer, Currency payerCurrency, std::int64_t debit,
                          std::int32_t payee, Currency payeeCurrency, std::int64_t credit,
                          std::string reason) {
    // Fields not set here, such as roomId, itemId and count, keep LedgerTransfer's defaults.
    LedgerTransfer t;
    t.payer = payer;
    t.payerCurrency = payerCurrency;
    t.debit = debit;
    t.payee = payee;
    t.payeeCurrency = payeeCurrency;
    t.credit = credit;
    t.reason = std::move(reason);
    return t;
}

TYPED_TEST_SUITE_P(StorageContract);

// A new folder must come up holding the demo accounts, rooms, servers and required version, and a
// reopen must neither seed again nor lose later writes.
TYPED_TEST_P(StorageContract, SeedsTheDemoSetOnceAndKeepsWhatWasWritten) {
    // Found by its upper-case name, so name lookup ignores case.
    auto admin = this->Accounts().FindAccountByName("ADMIN");
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->number, 10000);
    EXPECT_EQ(admin->nickname, "站长");
    EXPECT_EQ(admin->role, 255);
    EXPECT_TRUE(VerifyPassword(Md5Hex("admin123"), admin->passwordHash));
    EXPECT_EQ(this->Accounts().FindAccountByNumber(10004)->status, AccountStatus::Locked);
    EXPECT_FALSE(this->Accounts().FindAccountByNumber(4242));
    // An empty name finds nothing, even though accounts created without a name store "".
    EXPECT_FALSE(this->Accounts().FindAccountByName(""));

    std::vector<std::int32_t> ids;
    for (const auto& r : this->Rooms().ListRooms())
        ids.push_back(r.id);
    // ListRooms returns the four demo rooms in this order.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1001, 1002, 1003, 1004}));
    auto vip = this->Rooms().FindRoom(1003);
    ASSERT_TRUE(vip);
    // Unlike account passwords, the room password is checked against the plain text rather than
    // its Md5Hex.
    EXPECT_TRUE(VerifyPassword("888", vip->passwordHash));
    EXPECT_FALSE(this->Rooms().FindRoom(1001)->HasPassword());
    EXPECT_FALSE(this->Rooms().FindRoom(999));
    auto servers = this->Rooms().RoomServers();
    ASSERT_EQ(servers.size(), 2u);
    // The two servers come back in this order, line type 0 before 1.
    EXPECT_EQ(servers[0].lineType, 0);
    EXPECT_EQ(servers[1].lineType, 1);
    EXPECT_EQ(this->Rooms().RequiredVersion(), kSeedRequiredVersion);

    // A second start neither re-seeds nor loses anything.
    ASSERT_TRUE(this->Accounts().SetNickname(10000, "老站长"));
    NewAccount a;
    a.name = "kept";
    a.passwordMd5 = Md5Hex("pw");
    ASSERT_TRUE(this->Accounts().CreateAccount(a, nullptr));
    ASSERT_TRUE(this->RoomState().AddRoomManager(1001, 10003));
    this->Reopen();
    EXPECT_EQ(this->Accounts().FindAccountByNumber(10000)->nickname, "老站长");
    // The first account created after seeding takes kFirstRegisteredNumber, and keeps it across
    // the reopen.
    EXPECT_EQ(this->Accounts().FindAccountByName("kept")->number, kFirstRegisteredNumber);
    EXPECT_TRUE(this->RoomState().IsRoomManager(1001, 10003));
    // Still four rooms, which shows the reopen did not add the demo set again.
    EXPECT_EQ(this->Rooms().ListRooms().size(), 4u);
}

// Registered accounts and visitors are numbered from two separate ranges, with different defaults
// for each.
TYPED_TEST_P(StorageContract, CreatesAccountsFromTheirOwnNumberRanges) {
    NewAccount reg;
    reg.name = "Dave";
    reg.nickname = "大卫";
    reg.passwordMd5 = Md5Hex("secret");
    reg.promotion = 7;
    auto dave = this->Accounts().CreateAccount(reg, nullptr);
    ASSERT_TRUE(dave);
    EXPECT_EQ(dave->number, kFirstRegisteredNumber);
    EXPECT_EQ(dave->nickname, "大卫");
    EXPECT_EQ(dave->role, 1);
    EXPECT_EQ(dave->level, 100);
    EXPECT_EQ(dave->promotion, 7);
    EXPECT_FALSE(dave->visitor);
    EXPECT_TRUE(VerifyPassword(reg.passwordMd5, dave->passwordHash));

    // A taken name (in any case) is refused without using up a number.
    reg.name = "DAVE";
    std::string error;
    EXPECT_FALSE(this->Accounts().CreateAccount(reg, &error));
    // The refusal is reported through the error string, with exactly this text.
    EXPECT_EQ(error, "name taken");

    // Numbers placed by hand are skipped.
    AccountRecord placed;
    // ImportAccounts writes a record under a chosen number, taking the number the next create
    // would have used.
    placed.number = kFirstRegisteredNumber + 1;
    placed.nickname = "placed";
    placed.passwordHash = "x";
    ASSERT_TRUE(this->Accounts().ImportAccounts({placed}));
    EXPECT_EQ(this->Accounts().FindAccountByNumber(placed.number)->nickname, "placed");
    NewAccount anonymous;
    anonymous.passwordMd5 = Md5Hex("a");
    auto next = this->Accounts().CreateAccount(anonymous, nullptr);
    ASSERT_TRUE(next);
    // The create skips the imported number: first + 1 is taken, so the account gets first + 2.
    EXPECT_EQ(next->number, kFirstRegisteredNumber + 2);
    // With no nickname given, it becomes "用户" followed by the number.
    EXPECT_EQ(next->nickname, "用户" + std::to_string(kFirstRegisteredNumber + 2));
    EXPECT_EQ(next->name, "");

    NewAccount guest;
    guest.visitor = true;
    guest.passwordMd5 = Md5Hex("g");
    auto visitor = this->Accounts().CreateAccount(guest, nullptr);
    ASSERT_TRUE(visitor);
    // Visitors start at kFirstVisitorNumber no matter how many registered numbers are in use, with
    // a "游客" nickname, role 0 and level 0.
    EXPECT_EQ(visitor->number, kFirstVisitorNumber);
    EXPECT_EQ(visitor->nickname, "游客" + std::to_string(kFirstVisitorNumber));
    EXPECT_TRUE(visitor->visitor);
    EXPECT_EQ(visitor->role, 0);
    EXPECT_EQ(visitor->level, 0);
}

// Four threads each create three visitors at the same time; every create must get its own number,
// with no gaps.
TYPED_TEST_P(StorageContract, AccountsCreatedAtOnceGetDistinctNumbers) {
    std::vector<std::thread> threads;
    // Each thread writes only to its own vector, so no locking is needed; the join below makes the
    // results visible.
    std::vector<std::int32_t> numbers[4];
    for (auto& mine : numbers)
        threads.emplace_back([this, &mine] {
            for (int i = 0; i < 3; ++i) {
                NewAccount guest;
                guest.visitor = true;
                guest.passwordMd5 = Md5Hex("g");
                if (auto a = this->Accounts().CreateAccount(guest, nullptr))
                    mine.push_back(a->number);
            }
        });
    for (auto& t : threads)
        t.join();
    std::set<std::int32_t> all;
    for (const auto& mine : numbers)
        all.insert(mine.begin(), mine.end());
    // Twelve distinct numbers shows no duplicates and no failed creates.
    EXPECT_EQ(all.size(), 12u);
    EXPECT_EQ(*all.begin(), kFirstVisitorNumber);
    // With twelve distinct values running from first to first + 11, the numbers are exactly that
    // block, with no gaps.
    EXPECT_EQ(*all.rbegin(), kFirstVisitorNumber + 11);
}

TYPED_TEST_P(StorageContract, ProfilesChangeOnlyForExistingAccounts) {
    auto before = *this->Accounts().FindAccountByNumber(10003);
    // An empty hash changes the nickname and face but leaves the password as it was.
    ASSERT_TRUE(this->Accounts().UpdateProfile(10003, "新昵称", 9, ""));
    auto kept = *this->Accounts().FindAccountByNumber(10003);
    EXPECT_EQ(kept.nickname, "新昵称");
    EXPECT_EQ(kept.face, 9);
    EXPECT_EQ(kept.passwordHash, before.passwordHash);

    std::string hash = HashPassword(Md5Hex("new"), 1000);
    // A non-empty hash replaces the stored one.
    ASSERT_TRUE(this->Accounts().UpdateProfile(10003, "再改", 2, hash));
    EXPECT_TRUE(
        VerifyPassword(Md5Hex("new"), this->Accounts().FindAccountByNumber(10003)->passwordHash));
    ASSERT_TRUE(this->Accounts().SetNickname(10003, "第三"));
    // 10003 is the demo account named "user", so the nickname set by number is seen through the
    // name lookup.
    EXPECT_EQ(this->Accounts().FindAccountByName("user")->nickname, "第三");

    // Unknown numbers are refused, and neither call creates the account.
    EXPECT_FALSE(this->Accounts().UpdateProfile(4242, "x", 1, ""));
    EXPECT_FALSE(this->Accounts().SetNickname(4242, "x"));
    EXPECT_FALSE(this->Accounts().FindAccountByNumber(4242));
}

TYPED_TEST_P(StorageContract, SettingsAreAddedAndReplaced) {
    EXPECT_FALSE(this->Rooms().GetSetting("motd"));
    // SetSetting inserts the first time and replaces after that; the last value wins.
    ASSERT_TRUE(this->Rooms().SetSetting("motd", "你好"));
    ASSERT_TRUE(this->Rooms().SetSetting("motd", "再见"));
    EXPECT_EQ(this->Rooms().GetSetting("motd"), "再见");
    // The seed sets visitors_enabled to "1".
    EXPECT_EQ(this->Rooms().GetSetting("visitors_enabled"), "1");

    ASSERT_TRUE(this->Rooms().SetSetting("required_version", "16777218"));
    EXPECT_EQ(this->Rooms().RequiredVersion(), 16777218);
    // A value that is not a number makes RequiredVersion fall back to kSeedRequiredVersion, not to
    // the text or to zero.
    ASSERT_TRUE(this->Rooms().SetSetting("required_version", "soon"));
    EXPECT_EQ(this->Rooms().RequiredVersion(), kSeedRequiredVersion);
}

// A room's state starts at fixed defaults, and SaveRoom writes only the parts passed in: settings,
// password and texts each independently.
TYPED_TEST_P(StorageContract, RoomStateStartsAtDefaultsAndSavesPartsApart) {
    EXPECT_FALSE(this->RoomState().LoadRoom(999));
    auto fresh = this->RoomState().LoadRoom(1001);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->ownerId, 10001);
    EXPECT_EQ(fresh->settings.name, "欢乐大厅");
    EXPECT_EQ(fresh->settings.giftSpeed, 100);
    EXPECT_TRUE(fresh->settings.allowDice && fresh->settings.showEnterLeave);
    EXPECT_FALSE(fresh->settings.roomClosed);
    EXPECT_EQ(fresh->texts.greeting, "");
    EXPECT_TRUE(fresh->passwordHash.empty());

    RoomSettingsRecord s = fresh->settings;
    s.name = "新名字";
    s.ownerId = 10000;
    // The 0 among the deputies must come back in place, since the saved list is compared as a
    // whole.
    s.deputies = {10002, 10003, 0, 10006};
    s.giftSpeed = 40;
    s.allowDice = s.freePublicMic = s.freePrivateMic = s.allowColorWord = false;
    s.allowPublicChat = s.allowPrivateChat = s.allowRoomNotice = s.showEnterLeave = false;
    s.roomClosed = true;
    RoomTextsRecord t{"欢迎", "一", "二", "三"};
    // Setting settings.ownerId must change the room's ownerId too, as the checks after the load
    // show.
    ASSERT_TRUE(this->RoomState().SaveRoom(1001, &s, std::string("h1"), &t));
    auto saved = *this->RoomState().LoadRoom(1001);
    EXPECT_EQ(saved.settings.name, "新名字");
    EXPECT_EQ(saved.ownerId, 10000);
    EXPECT_EQ(saved.settings.ownerId, 10000);
    EXPECT_EQ(saved.settings.deputies, s.deputies);
    EXPECT_EQ(saved.settings.giftSpeed, 40);
    for (bool flag : {saved.settings.allowDice, saved.settings.freePublicMic,
                      saved.settings.freePrivateMic, saved.settings.allowColorWord,
                      saved.settings.allowPublicChat, saved.settings.allowPrivateChat,
                      saved.settings.allowRoomNotice, saved.settings.showEnterLeave})
        EXPECT_FALSE(flag);
    EXPECT_TRUE(saved.settings.roomClosed);
    EXPECT_EQ(saved.texts.greeting, "欢迎");
    EXPECT_EQ(saved.texts.notice3, "三");
    EXPECT_EQ(saved.passwordHash, "h1");
    // The hall lists the room under its new name and password.
    EXPECT_EQ(this->Rooms().FindRoom(1001)->name, "新名字");
    EXPECT_EQ(this->Rooms().FindRoom(1001)->passwordHash, "h1");
    EXPECT_EQ(this->Rooms().FindRoom(1001)->ownerId, 10000);

    // Texts alone leave the settings and the password; an empty hash removes
    // the password.
    RoomTextsRecord t2{"再来", "", "", ""};
    // Null settings and nullopt for the password leave both as they were; only the texts change.
    ASSERT_TRUE(this->RoomState().SaveRoom(1001, nullptr, std::nullopt, &t2));
    auto texts = *this->RoomState().LoadRoom(1001);
    EXPECT_EQ(texts.texts.greeting, "再来");
    EXPECT_EQ(texts.settings.giftSpeed, 40);
    EXPECT_EQ(texts.passwordHash, "h1");
    // An empty string is not nullopt: it clears the stored hash.
    ASSERT_TRUE(this->RoomState().SaveRoom(1001, nullptr, std::string(), nullptr));
    EXPECT_TRUE(this->RoomState().LoadRoom(1001)->passwordHash.empty());
    // Saves to 1001 leave 1002 at its defaults.
    EXPECT_EQ(this->RoomState().LoadRoom(1002)->settings.giftSpeed, 100);
}

// The manager, blacklist, IP ban and favourite lists must all behave as sets of ordered pairs, and
// chat bans as one replaceable time per pair.
TYPED_TEST_P(StorageContract, RoomListsHoldEntriesPerRoomAndUser) {
    IRoomStateStore& s = this->RoomState();
    struct List {
        const char* name;
        // add and has capture the store by reference, so one loop can drive all four lists the
        // same way.
        std::function<bool(std::int32_t, std::int32_t)> add, has;
    };
    // (room, user) for all but favourites, which are (user, room).
    const std::uint32_t ip = 0xC0A80001u;
    List lists[] = {
        {"managers", [&](auto a, auto b) { return s.AddRoomManager(a, b); },
         [&](auto a, auto b) { return s.IsRoomManager(a, b); }},
        {"blacklist", [&](auto a, auto b) { return s.AddBlacklist(a, b); },
         [&](auto a, auto b) { return s.IsBlacklisted(a, b); }},
        {"ip bans", [&](auto a, auto b) { return s.AddIpBan(a, ip + std::uint32_t(b)); },
         [&](auto a, auto b) { return s.IsIpBanned(a, ip + std::uint32_t(b)); }},
        {"favourites", [&](auto a, auto b) { return s.AddFavorite(a, b); },
         [&](auto a, auto b) { return s.IsFavorite(a, b); }},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        EXPECT_FALSE(l.has(1001, 10003));
        EXPECT_TRUE(l.add(1001, 10003));
        // Adding a pair that is already there still reports success.
        EXPECT_TRUE(l.add(1001, 10003));  // again: no error
        EXPECT_TRUE(l.has(1001, 10003));
        EXPECT_FALSE(l.has(1002, 10003));
        EXPECT_FALSE(l.has(1001, 10002));
        // The swapped pair must not match: entries are ordered, not symmetric.
        EXPECT_FALSE(l.has(10003, 1001));
    }
    // A high address stays what it was.
    ASSERT_TRUE(s.AddIpBan(1003, 0xFFFFFFFEu));
    EXPECT_TRUE(s.IsIpBanned(1003, 0xFFFFFFFEu));

    // 0 means no ban.
    EXPECT_EQ(s.ChatBanUntil(1001, 10003), 0);
    // Larger than 32 bits can hold, so the ban time must be kept at full 64-bit width.
    const std::int64_t until = 1'900'000'000'000;
    ASSERT_TRUE(s.SetChatBan(1001, 10003, until));
    // A second SetChatBan replaces the first time; it does not keep the earlier or the larger one.
    ASSERT_TRUE(s.SetChatBan(1001, 10003, until + 5));
    EXPECT_EQ(s.ChatBanUntil(1001, 10003), until + 5);
    EXPECT_EQ(s.ChatBanUntil(1002, 10003), 0);
    // Setting 0 removes the ban.
    ASSERT_TRUE(s.SetChatBan(1001, 10003, 0));
    EXPECT_EQ(s.ChatBanUntil(1001, 10003), 0);
}

TYPED_TEST_P(StorageContract, TransferMovesBothSidesAndLeavesOneEntry) {
    // 10002 gives 10001 a gift: gold out, points in.
    LedgerTransfer gift;
    // payerCurrency is left at its default, and the balances below show that default is gold.
    gift.payer = 10002;
    gift.debit = 1200;
    gift.payee = 10001;
    gift.payeeCurrency = Currency::Points;
    gift.credit = 600;
    gift.reason = "gift";
    gift.roomId = 1001;
    gift.itemId = 101;
    gift.count = 3;
    auto r = this->Ledger().Transfer(gift);
    ASSERT_TRUE(r.Ok());
    // 10002 starts with 50000 gold and 10001 with 12000 points, so 48800 and 12600 come back in
    // the result.
    EXPECT_EQ(r.payerBalance, 50000 - 1200);
    EXPECT_EQ(r.payeeBalance, 12000 + 600);
    EXPECT_EQ(this->Gold(10002), 50000 - 1200);
    EXPECT_EQ(this->Points(10001), 12000 + 600);
    // 10001's gold stays at 200000: only its points were paid.
    EXPECT_EQ(this->Gold(10001), 200000);
    // The account record's gold field agrees with the ledger balance.
    EXPECT_EQ(this->Accounts().FindAccountByNumber(10002)->gold, 50000 - 1200);
    EXPECT_FALSE(this->Ledger().Balance(4242, Currency::Gold));

    // Points into gold within one account, and a top-up from nobody.
    LedgerTransfer exchange =
        Pay(10001, Currency::Points, 600, 10001, Currency::Gold, 60, "exchange");
    // 600 points turn into 60 gold within one account: 12600 - 600 = 12000 points and 200000 + 60
    // = 200060 gold.
    ASSERT_TRUE(this->Ledger().Transfer(exchange).Ok());
    EXPECT_EQ(this->Points(10001), 12000);
    EXPECT_EQ(this->Gold(10001), 200060);
    // A payer of 0 with debit 0 creates gold: 10003 goes from 1000 to 1500.
    LedgerTransfer topUp = Pay(0, Currency::Gold, 0, 10003, Currency::Gold, 500, "top-up");
    EXPECT_EQ(this->Ledger().Transfer(topUp).payeeBalance, 1500);

    // 10001 shows up in the gift and the exchange; the top-up only involves 10003, so two entries.
    auto owner = this->Ledger().Entries(10001, 10);
    ASSERT_EQ(owner.size(), 2u);  // newest first
    EXPECT_EQ(owner[0].transfer.reason, "exchange");
    const LedgerTransfer& kept = owner[1].transfer;
    EXPECT_EQ(owner[1].id, r.entryId);
    // Entry ids grow with each transfer, so the newest has the larger id.
    EXPECT_GT(owner[0].id, owner[1].id);
    EXPECT_EQ(kept.payer, 10002);
    EXPECT_EQ(kept.payee, 10001);
    EXPECT_EQ(kept.payerCurrency, Currency::Gold);
    EXPECT_EQ(kept.payeeCurrency, Currency::Points);
    EXPECT_EQ(kept.debit, 1200);
    EXPECT_EQ(kept.credit, 600);
    EXPECT_EQ(kept.reason, "gift");
    EXPECT_EQ(kept.roomId, 1001);
    EXPECT_EQ(kept.itemId, 101);
    EXPECT_EQ(kept.count, 3);
    EXPECT_GT(owner[1].timeMs, 0);
    EXPECT_EQ(this->Ledger().Entries(10002, 10).size(), 1u);
    // The limit argument caps how many entries come back.
    EXPECT_EQ(this->Ledger().Entries(10001, 1).size(), 1u);
}

// Each refused transfer must return its own status and change no balance, and no refused transfer
// may leave an entry.
TYPED_TEST_P(StorageContract, RefusedTransfersChangeNothing) {
    struct Case {
        const char* what;
        LedgerTransfer t;
        TransferStatus status;
    };
    const std::int64_t max32 = 2147483647;
    const Case cases[] = {
        {"short of gold", Pay(10003, Currency::Gold, 1001, 10002, Currency::Gold, 1001, "gift"),
         TransferStatus::ShortOfFunds},
        {"unknown payer", Pay(4242, Currency::Gold, 1, 10002, Currency::Gold, 1, "gift"),
         TransferStatus::UnknownAccount},
        {"unknown payee", Pay(10003, Currency::Gold, 1, 4242, Currency::Gold, 1, "gift"),
         TransferStatus::UnknownAccount},
        {"negative", Pay(10003, Currency::Gold, -5, 10002, Currency::Gold, 5, "gift"),
         TransferStatus::Invalid},
        {"no party", Pay(0, Currency::Gold, 0, 0, Currency::Gold, 0, "gift"),
         TransferStatus::Invalid},
        {"paid by nobody", Pay(0, Currency::Gold, 5, 10002, Currency::Gold, 5, "gift"),
         TransferStatus::Invalid},
        {"past 32 bits", Pay(0, Currency::Gold, 0, 10000, Currency::Gold, max32, "top-up"),
         TransferStatus::Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(this->Ledger().Transfer(c.t).status, c.status);
        EXPECT_EQ(this->Gold(10003), 1000);
        EXPECT_EQ(this->Gold(10002), 50000);
        EXPECT_EQ(this->Gold(10000), 1000000);
    }
    // Each store is fresh and the transfers above were refused, so none of these accounts has an
    // entry.
    for (std::int32_t n : {10000, 10002, 10003, 4242})
        EXPECT_TRUE(this->Ledger().Entries(n, 10).empty());
}

// Threads race on 10003, whose 1000 gold is less than what they try to move, so the ledger must
// serialise transfers and refuse overdrafts without losing gold or entries.
TYPED_TEST_P(StorageContract, ConcurrentTransfersKeepTheTotal) {
    // Two threads pass gold back and forth while a third spends more than
    // there is; the sum moves only by what was spent, and every success left
    // exactly one entry.
    std::atomic<int> done{0};
    // A pass moves gold between two accounts, so it never changes their sum.
    auto pass = [&](std::int32_t from, std::int32_t to, std::int64_t amount, int times) {
        for (int i = 0; i < times; ++i) {
            LedgerTransfer t =
                Pay(from, Currency::Gold, amount, to, Currency::Gold, amount, "pass");
            if (this->Ledger().Transfer(t).Ok())
                ++done;
        }
    };
    std::atomic<std::int64_t> spent{0};
    auto spend = [&] {
        for (int i = 0; i < 20; ++i) {
            // Twenty spends of 70 would be 1400 gold, more than 10003 ever has, so some must be
            // refused.
            LedgerTransfer t = Pay(10003, Currency::Gold, 70, 0, Currency::Gold, 0, "horn");
            if (this->Ledger().Transfer(t).Ok()) {
                ++done;
                spent += 70;
            }
        }
    };
    std::thread a(pass, 10003, 10006, 30, 20), b(pass, 10006, 10003, 40, 20), c(spend);
    a.join();
    b.join();
    c.join();
    // 10003 starts with 1000 and 10006 with 8000; only successful spends leave the pair.
    EXPECT_EQ(this->Gold(10003) + this->Gold(10006), 1000 + 8000 - spent.load());
    EXPECT_GE(this->Gold(10003), 0);
    // Every successful transfer in this test involves 10003, so it must have exactly one entry per
    // success; the limit of 1000 is far above the 60 attempts.
    EXPECT_EQ(this->Ledger().Entries(10003, 1000).size(), static_cast<std::size_t>(done.load()));
}

// Every TYPED_TEST_P must be listed here for backends to run it.
REGISTER_TYPED_TEST_SUITE_P(StorageContract, SeedsTheDemoSetOnceAndKeepsWhatWasWritten,
                            CreatesAccountsFromTheirOwnNumberRanges,
                            AccountsCreatedAtOnceGetDistinctNumbers,
                            ProfilesChangeOnlyForExistingAccounts, SettingsAreAddedAndReplaced,
                            RoomStateStartsAtDefaultsAndSavesPartsApart,
                            RoomListsHoldEntriesPerRoomAndUser,
                            TransferMovesBothSidesAndLeavesOneEntry, RefusedTransfersChangeNothing,
                            ConcurrentTransfersKeepTheTotal);
