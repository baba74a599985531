// Entry with a digest the hall (or an earlier entry) found right: no slow hash,
// and nothing a wrong digest or a changed password could slip through.
#include <atomic>

#include "HallLogic.h"
#include "PasswordHash.h"
#include "RoomEngineFixture.h"
#include "VerifiedCredentials.h"
#include "common/HallProtocol.h"

namespace {

// A room service sharing its table of verified digests with a hall, and
// counting the slow hashes it runs.
struct HallAndRoom {
    HallAndRoom()
        : service([this](roomsvc::Options& o) {
              o.credentials = &known;
              o.passwordCheck = [this](std::string_view secret, std::string_view stored) {
                  ++hashes;
                  return VerifyPassword(secret, stored);
              };
          }),
          hall(service.Db(), config, known) {
        App();
    }
    bool HallLogin(Account a) {
        int failed = 0;
        auto out = hall.Handle(
            RecordBytes(MakeLoginRequest(std::to_string(a.id), Md5Hex(a.password), "", "", 0)),
            failed);
        auto reply = DecodeLoginReply(out.reply);
        return reply && reply->UserNumber.Get() == a.id;
    }
    // The refusal text of an entry, or "" when it succeeded.
    std::string Enter(Account a) {
        Client c(service.Port());
        std::size_t from = c.Mark();
        if (c.EnterAndWait(1001, a))
            return "";
        auto failed = c.Wait(Named("OnEnterFailed"), from);
        return failed ? GbkToUtf8(failed->s[0]) : "<no answer>";
    }

    VerifiedCredentials known;
    std::atomic<int> hashes{0};
    ServerConfig config;
    RoomHarness service;
    HallLogic hall;
};

bool Has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(RoomEntryCredentials, AfterAHallLoginEntryNeedsNoHashAndWrongDigestsStillCount) {
    HallAndRoom s;
    ASSERT_TRUE(s.service.Ok());
    ASSERT_TRUE(s.HallLogin(kUser));
    EXPECT_EQ(s.Enter(kUser), "");
    EXPECT_EQ(s.Enter(kUser), "");
    EXPECT_EQ(s.hashes, 0) << "the hall's check served both entries";

    // A wrong digest for a known account is hashed, refused and counted.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Has(s.Enter({kUser.id, "guess"}), "用户密码错误")) << i;
    EXPECT_EQ(s.hashes, 5);
    // Even with the right digest known again, the limit holds.
    ASSERT_TRUE(s.HallLogin(kUser));
    EXPECT_TRUE(Has(s.Enter(kUser), "次数太多"));
    EXPECT_EQ(s.hashes, 5);
}

TEST(RoomEntryCredentials, AWrongDigestOrAPasswordChangedElsewhereNeedsTheHashAgain) {
    HallAndRoom s;
    ASSERT_TRUE(s.service.Ok());
    EXPECT_EQ(s.Enter(kUser), "");
    EXPECT_EQ(s.Enter(kUser), "");
    EXPECT_EQ(s.hashes, 1) << "the first entry's check served the second";

    EXPECT_TRUE(Has(s.Enter({kUser.id, "guess"}), "用户密码错误"));
    EXPECT_EQ(s.Enter(kUser), "");
    EXPECT_EQ(s.hashes, 3) << "a wrong digest drops the known one";

    // A password changed past the rooms (as the web pages or an operator
    // would): the old digest is refused at once, the new one enters.
    auto account = s.service.Db().Accounts().FindAccountByNumber(kUser.id);
    ASSERT_TRUE(account);
    ASSERT_TRUE(s.service.Db().Accounts().UpdateProfile(kUser.id, account->nickname, account->face,
                                                        HashPassword(Md5Hex("new123"), 1000)));
    EXPECT_TRUE(Has(s.Enter(kUser), "用户密码错误"));
    EXPECT_EQ(s.Enter({kUser.id, "new123"}), "");
    EXPECT_EQ(s.hashes, 5);
}
