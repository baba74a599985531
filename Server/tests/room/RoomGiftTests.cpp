// Gifts, seals and the points exchange between engines of the real module
// and the room service with its ledger, over a catalogue of the test's own.
#include <filesystem>
#include <fstream>

#include "RoomHarness.h"

namespace {

auto Named(const std::string& name) {
    return [name](const Event& e) { return e.name == name; };
}
auto PrivateLine(const std::string& gbk) {
    return [gbk](const Event& e) { return e.name == "OnMessage" && e.n[0] == 0 && e.Has(gbk); };
}

std::filesystem::path Catalogue() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("chatroom-gifts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "GiftItem");
    std::filesystem::create_directories(dir / "Seal");
    std::ofstream(dir / "GiftItem/gift.xml")
        << "<Gifts><Group id=\"1\"><Gift id=\"101\" unit=\"朵\" name=\"玫瑰\" value=\"10\"/>"
           "</Group></Gifts>";
    std::ofstream(dir / "Seal/seal.ini") << "[Count]\nCount=1\n[1]\nID=301\nType=3\nValue=200\n"
                                            "Time=30\n";
    return dir;
}

class RoomGifts : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(service.Ok());
    }
    void TearDown() override { std::filesystem::remove_all(catalogue_); }
    std::unique_ptr<Client> In(std::int32_t room, Account a) {
        auto c = std::make_unique<Client>(service.Port());
        EXPECT_TRUE(c->EnterAndWait(room, a)) << a.id;
        return c;
    }
    std::int32_t Gold(std::int32_t user) {
        return service.Db().Accounts().FindAccountByNumber(user)->gold;
    }

    std::filesystem::path catalogue_ = Catalogue();
    RoomHarness service{
        [this](roomsvc::Options& o) { o.catalogueFolder = catalogue_.string() + "/"; }};
};

TEST_F(RoomGifts, AGiftReachesTheRoomBothBalancesAndBothStatistics) {
    auto vip = In(1001, kVip);
    auto user = In(1001, kUser);
    const std::int32_t points = service.Db().Accounts().FindAccountByNumber(kUser.id)->points;
    std::size_t u = user->Mark();
    vip->engine->SendGift(kUser.id, 101, 3, "", 0);

    auto line = user->Wait(
        [](const Event& e) { return e.name == "OnMessage" && e.n[0] == 1 && e.n[1] == 4; }, u);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->Has(Utf8ToGbk("玫瑰")));
    auto record = user->Wait(Named("OnGiftRecord"), u);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->n, (std::vector<std::int64_t>{kVip.id, kUser.id, 101, 1, 3, 30, 30}));
    auto balance = user->Wait(Named("OnBalance"), u);
    ASSERT_TRUE(balance);
    EXPECT_EQ(balance->n[1], points + 30);
    ASSERT_TRUE(vip->Wait(Named("OnGiftRecord")));
    EXPECT_EQ(vip->engine->GetMyInfo()->Gold.Get(), 50000 - 30);
    EXPECT_EQ(Gold(kVip.id), 50000 - 30);
}

TEST_F(RoomGifts, AModifiedClientGainsNothing) {
    auto vip = In(1001, kVip);
    auto user = In(1001, kUser);
    // A negative count, an unknown gift, somebody not in the room, a cheque
    // that is no cheque, and a points exchange by a plain user.
    std::size_t v = vip->Mark();
    vip->engine->SendGift(kUser.id, 101, -5, "", 0);
    vip->engine->SendGift(kUser.id, 999, 1, "", 0);
    vip->engine->SendGift(10006, 101, 1, "", 0);
    vip->engine->SendCheque(kUser.id, 101, 50, Utf8ToGbk("普通用户").c_str());
    ASSERT_TRUE(vip->Wait(PrivateLine(Utf8ToGbk("没有这种支票")), v));
    EXPECT_EQ(vip->Count(Named("OnGiftRecord")), 0u);
    EXPECT_EQ(Gold(kVip.id), 50000);

    std::size_t u = user->Mark();
    user->engine->ExchangePoints(1000);
    EXPECT_TRUE(user->Wait(PrivateLine(Utf8ToGbk("请升级成VIP用户")), u));
}

TEST_F(RoomGifts, ASealShowsOnTheUserUntilCleared) {
    auto vip = In(1001, kVip);
    auto user = In(1001, kUser);
    std::size_t u = user->Mark();
    vip->engine->SendSeal(kUser.id, 3301, "");
    auto seal = user->Wait(Named("OnUserSeal"), u);
    ASSERT_TRUE(seal);
    EXPECT_EQ(seal->n, (std::vector<std::int64_t>{kUser.id, 3301}));

    // Whoever enters later sees it with the user.
    auto late = In(1001, kOwner);
    EXPECT_TRUE(late->Wait([](const Event& e) {
        return e.name == "OnUserEnter" && e.n[0] == kUser.id && e.n.back() == 3301;
    }));

    u = user->Mark();
    vip->engine->ClearSeal(kUser.id, "");
    seal = user->Wait(Named("OnUserSeal"), u);
    ASSERT_TRUE(seal);
    EXPECT_EQ(seal->n[1], 0);
    EXPECT_EQ(Gold(kVip.id), 50000 - 200 - 10000);
}

}  // namespace
