// Gifts, seals and the points exchange between engines of the real module
// and the room service with its ledger, over a catalogue of the test's own.
#include <filesystem>
#include <fstream>

#include <sys/socket.h>

#include "common/Framing.h"
#include "common/RoomProtocol.h"

#include "RoomHarness.h"

namespace {

// Builds an event test on the name alone; the name is captured by value, so the predicate may
// outlive the argument.
auto Named(const std::string& name) {
    return [name](const Event& e) { return e.name == name; };
}
// Matches an OnMessage whose first number is 0 and whose text holds the given GBK bytes; the
// refusals below are waited for this way.
auto PrivateLine(const std::string& gbk) {
    return [gbk](const Event& e) { return e.name == "OnMessage" && e.n[0] == 0 && e.Has(gbk); };
}

std::filesystem::path Catalogue() {
    // The folder is named after the process id, so test processes running side by side each write
    // their own catalogue; create_directories does not fail when it already exists.
    const auto dir =
        std::filesystem::temp_directory_path() / ("chatroom-gifts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "GiftItem");
    std::filesystem::create_directories(dir / "Seal");
    // Gift 101 costs 10 per unit, so the three sent below cost 30. Gift 601 costs 20, and at 500
    // times that gives the 10000 the lucky test expects.
    std::ofstream(dir / "GiftItem/gift.xml")
        << "<Gifts><Group id=\"1\"><Gift id=\"101\" unit=\"朵\" name=\"玫瑰\" value=\"10\"/>"
           "</Group><Group id=\"6\"><Gift id=\"601\" unit=\"个\" name=\"幸运星\" value=\"20\"/>"
           "</Group></Gifts>";
    // One seal, 301, valued at 200.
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
    // Runs before the members are destroyed, so the service still holds the folder while it is
    // removed.
    void TearDown() override { std::filesystem::remove_all(catalogue_); }
    // Uses EXPECT and not ASSERT because gtest's fatal assertions only work in functions returning
    // void; on failure the client is still returned.
    std::unique_ptr<Client> In(std::int32_t room, Account a) {
        auto c = std::make_unique<Client>(service.Port());
        EXPECT_TRUE(c->EnterAndWait(room, a)) << a.id;
        return c;
    }
    // Reads the balance the database kept, not what an engine shows.
    std::int32_t Gold(std::int32_t user) {
        return service.Db().Accounts().FindAccountByNumber(user)->gold;
    }

    // Declared before service so it is already set when service's options lambda reads it; members
    // initialise in declaration order.
    std::filesystem::path catalogue_ = Catalogue();
    RoomHarness service{[this](roomsvc::Options& o) {
        o.catalogueFolder = catalogue_.string() + "/";
        // A draw of 0 is what makes the lucky gift win; changing it changes the 10000 expected
        // below.
        o.luckyRandom = [] { return std::uint32_t(0); };  // every lucky gift wins 500x
    }};
};

// The room protocol spoken by hand, to send what the engine never repeats.
class Wire {
  public:
    // The 5 s receive timeout makes a blocked read fail, so Next returns nothing instead of
    // hanging; entered is true only if an EnterOk arrives in time.
    Wire(std::uint16_t port, Account a) {
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
        timeval limit{5, 0};
        setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        room::EnterReq q;
        q.roomId = 1001;
        q.userId = a.id;
        q.passwordDigest = Md5Hex(a.password);
        q.hallValue = 10086;
        Send(room::Encode(q));
        entered = Next(room::Code::EnterOk).has_value();
    }
    void Send(const std::string& record) {
        asio::write(socket_, asio::buffer(EncodeFrame(record)));
    }
    // The next record of that code; nothing once the service is silent for 5 s.
    std::optional<std::string> Next(room::Code code) {
        // Records already decoded are checked first and any of another code are dropped for good;
        // the socket is read only when the decoder is empty, and a read error, timeout or bad
        // frame ends the wait.
        for (;;) {
            while (auto r = decoder_.Next())
                if (room::PeekCode(*r) == static_cast<std::uint16_t>(code))
                    return r;
            char buffer[4096];
            asio::error_code ec;
            const std::size_t n = socket_.read_some(asio::buffer(buffer), ec);
            if (ec || !decoder_.Feed(buffer, n))
                return std::nullopt;
        }
    }
    bool entered = false;

  private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_{io_};
    FrameDecoder decoder_{room::kMaxRecord};
};

// Three roses at 10 each: the receiver gains 30 points and the giver's gold falls from 50000 to
// 49970, both in his engine and in the database.
TEST_F(RoomGifts, AGiftReachesTheRoomBothBalancesAndBothStatistics) {
    auto vip = In(1001, kVip);
    auto user = In(1001, kUser);
    const std::int32_t points = service.Db().Accounts().FindAccountByNumber(kUser.id)->points;
    std::size_t u = user->Mark();
    vip->engine->SendGift(kUser.id, 101, 3, "", 0);

    // An OnMessage with numbers 1 and 4 is the gift's room line.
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

TEST_F(RoomGifts, ARequestRetriedOnANewConnectionIsAppliedOnce) {
    auto user = In(1001, kUser);
    // The same request id goes out on two separate connections, so only the id can tell the retry
    // apart.
    room::SendGiftReq gift{0x5eed, kUser.id, 101, 2, "", 0};
    for (int connection = 0; connection < 2; ++connection) {
        Wire vip(service.Port(), kVip);
        ASSERT_TRUE(vip.entered);
        vip.Send(room::Encode(gift));
        auto done = vip.Next(room::Code::RequestDone);
        ASSERT_TRUE(done);
        room::RequestDoneMsg answer;
        ASSERT_TRUE(room::Decode(*done, answer));
        EXPECT_EQ(answer.requestId, gift.requestId);
        EXPECT_EQ(answer.applied, 1);  // the retry is answered as done
    }
    // Two roses at 10 were charged once: 50000 less 20.
    EXPECT_EQ(Gold(kVip.id), 50000 - 20);
    const auto giftLine = [](const Event& e) {
        return e.name == "OnMessage" && e.n[0] == 1 && e.n[1] == 4;
    };
    ASSERT_TRUE(user->Wait(giftLine));
    // The barrier lets any duplicate line arrive before the count, so a count of 1 means none was
    // sent.
    ASSERT_TRUE(user->Barrier());
    EXPECT_EQ(user->Count(giftLine), 1u);
}

TEST_F(RoomGifts, ALuckyGiftsRewardIsAnnouncedAndCreditedToTheGiver) {
    auto vip = In(1001, kVip);
    auto user = In(1001, kUser);
    std::size_t u = user->Mark(), v = vip->Mark();
    vip->engine->SendGift(kUser.id, 601, 1, "", 0);
    EXPECT_TRUE(user->WaitText("OnMessage", Utf8ToGbk("获得500倍奖励，共10000金币！"), u));
    auto balance = vip->Wait(Named("OnBalance"), v);
    ASSERT_TRUE(balance);
    // The giver pays 20 and is credited 10000, leaving 59980.
    EXPECT_EQ(balance->n[0], 50000 - 20 + 10000);
    EXPECT_EQ(Gold(kVip.id), 50000 - 20 + 10000);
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
    // The cheque is sent last, so its refusal comes after the three gift refusals have been
    // handled; only then are the record count and the untouched 50000 checked.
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
    // A later entrant gets the seal as the last number of the user's OnUserEnter.
    EXPECT_TRUE(late->Wait([](const Event& e) {
        return e.name == "OnUserEnter" && e.n[0] == kUser.id && e.n.back() == 3301;
    }));

    u = user->Mark();
    vip->engine->ClearSeal(kUser.id, "");
    seal = user->Wait(Named("OnUserSeal"), u);
    ASSERT_TRUE(seal);
    // Clearing is reported as seal 0.
    EXPECT_EQ(seal->n[1], 0);
    EXPECT_EQ(Gold(kVip.id), 50000 - 200 - 10000);
}

}  // namespace
