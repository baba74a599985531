// Guessing at the room service: wrong password digests, wrong room passwords
// and password changes are limited per account, and an account's state is
// told only to who knows its password.
#include "RoomEngineFixture.h"

namespace {

// The refusal text of an entry that failed, or "" when it succeeded.
std::string Refusal(Client& c, std::int32_t room, Account a, const char* roomPassword = "") {
    std::size_t from = c.Mark();
    if (c.EnterAndWait(room, a, roomPassword))
        return "";
    auto failed = c.Wait(Named("OnEnterFailed"), from);
    return failed ? GbkToUtf8(failed->s[0]) : "<no answer>";
}

}  // namespace

TEST_F(RoomEngine, LockedAccountIsToldSoOnlyWithItsPassword) {
    constexpr Account kLocked{10004, "locked123"};
    Client c(service.Port());
    EXPECT_NE(Refusal(c, 1001, {kLocked.id, "guess"}).find("用户密码错误"), std::string::npos);
    c.Reload();
    EXPECT_NE(Refusal(c, 1001, kLocked).find("锁定"), std::string::npos);
}

TEST_F(RoomEngine, GuessesAreLimitedPerAccountAndTheRightAnswerWaitsToo) {
    Client c(service.Port());
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(Refusal(c, 1001, {kUser.id, "guess"}).find("用户密码错误"), std::string::npos);
        c.Reload();
    }
    EXPECT_NE(Refusal(c, 1001, kUser).find("次数太多"), std::string::npos);
    c.Reload();
    EXPECT_EQ(Refusal(c, 1001, kVip), "") << "another account from the same address";
    c.Reload();

    // Room 1003's password is 888.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(Refusal(c, 1003, kVip, "123").find("房间密码错误"), std::string::npos);
        c.Reload();
    }
    EXPECT_NE(Refusal(c, 1003, kVip, "888").find("房间密码错误次数太多"), std::string::npos);
}

TEST_F(RoomEngine, PasswordChangesAreLimited) {
    auto user = In(1001, kUser);
    for (int i = 0; i < 4; ++i) {
        std::size_t from = user->Mark();
        user->engine->ModifyMyInfo(user->digest.c_str(), "renamed", user->digest.c_str(), 3);
        auto notice = user->Wait(Named("OnMessage"), from);
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->Has(G(i < 3 ? "修改成功" : "太频繁"))) << i;
    }
}
