// The service keeps the client's rules for room settings and room commands:
// engines of the real module sending what the client's checks would have
// stopped get the same Chinese refusal, and nothing reaches the room.
#include "RoomEngineFixture.h"

namespace {

auto Notice(const std::string& gbk) {
    return [gbk](const Event& e) { return e.name == "OnMessage" && e.n[0] == 0 && e.Has(gbk); };
}
auto With(const std::string& name, const std::string& gbk) {
    return [=](const Event& e) { return e.name == name && e.Has(gbk); };
}
std::string Body(const std::string& text) {
    return "<FONT STYLE=\"font:9pt\">" + text + "</FONT>";
}

class RoomSettingsService : public RoomEngine {
  protected:
    // Sends the room's settings changed by `change`; true when the service
    // saved them, false when it refused (each answers with its line).
    static bool Modify(Client& c, const std::function<void(TRoomInfo&)>& change) {
        TRoomInfo info = *c.engine->GetRoomInfo();
        TRoomTexts texts = *c.engine->GetRoomTexts();
        change(info);
        const std::size_t from = c.Mark();
        c.engine->ModifyRoomInfo(&info, 1, &texts, 0);
        auto answer = c.Wait(
            [](const Event& e) {
                return e.name == "OnMessage" &&
                       (e.Has(G("房间设置已保存。")) || e.Has(G("您没有权限执行此操作。")));
            },
            from);
        return answer && answer->Has(G("房间设置已保存。"));
    }
    // A second room owner at level 1070 (至尊), which the demo set has not.
    Account SupremeOwner() {
        NewAccount fresh;
        fresh.name = "supreme";
        fresh.passwordMd5 = Md5Hex("supreme123");
        auto record = service.Db().Accounts().CreateAccount(fresh, nullptr);
        EXPECT_TRUE(record);
        if (!record)
            return {};
        record->role = 50;
        record->level = 1070;
        EXPECT_TRUE(service.Db().Accounts().ImportAccounts({*record}));
        return {record->number, "supreme123"};
    }
};

}  // namespace

TEST_F(RoomSettingsService, EachSettingNeedsItsRank) {
    auto owner = In(1001, kOwner);  // role 50, level 1050
    const Account supremeAccount = SupremeOwner();
    auto supreme =
        In(1001, supremeAccount);   // role 50, level 1070: no name, password, deputies 1-2
    auto vip = In(1001, kVip);      // role 1
    auto admin = In(1001, kAdmin);  // role 255

    struct TCase {
        const char* What;
        Client* Sender;
        std::function<void(TRoomInfo&)> Change;
        bool Saved;
    } cases[] = {
        {"a member's switch", vip.get(), [](TRoomInfo& i) { i.AllowDice = !i.AllowDice; }, false},
        {"agent by owner", owner.get(), [](TRoomInfo& i) { i.OwnerID.Set(10002); }, false},
        {"deputy 1 by 1070", supreme.get(), [](TRoomInfo& i) { i.DeputyID1.Set(10002); }, false},
        {"name by 1070", supreme.get(), [](TRoomInfo& i) { i.RoomName.Set("mine"); }, false},
        {"password by 1070", supreme.get(),
         [](TRoomInfo& i) {
             i.HasPassword = 1;
             i.Password.Set("abc");
         },
         false},
        {"name by owner", owner.get(), [](TRoomInfo& i) { i.RoomName.Set("mine"); }, true},
        {"deputy 3 by owner", owner.get(), [](TRoomInfo& i) { i.DeputyID3.Set(10006); }, true},
        {"switch by owner", owner.get(), [](TRoomInfo& i) { i.AllowDice = !i.AllowDice; }, true},
        {"name by site master", admin.get(), [](TRoomInfo& i) { i.RoomName.Set("renamed"); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TRoomInfo before = *vip->engine->GetRoomInfo();
        EXPECT_EQ(Modify(*c.Sender, c.Change), c.Saved);
        if (!c.Saved) {
            // Nothing reached the room.
            ASSERT_TRUE(vip->Barrier());
            EXPECT_EQ(std::memcmp(vip->engine->GetRoomInfo(), &before, sizeof before), 0);
        }
    }
    EXPECT_TRUE(vip->Wait(With("OnRoomName", "renamed")));
    auto stored = service.Db().Rooms().FindRoom(1001);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "renamed");

    // The agent number is the site master's alone, and it is kept as the
    // room's owner.
    EXPECT_TRUE(Modify(*admin, [](TRoomInfo& i) { i.OwnerID.Set(10006); }));
    EXPECT_EQ(service.Db().Rooms().FindRoom(1001)->ownerId, 10006);
}

TEST_F(RoomSettingsService, NoticesArriveAsTypedWithinTheSafeSubset) {
    auto owner = In(1001, kOwner);
    auto user = In(1001, kUser);
    TRoomInfo info = *owner->engine->GetRoomInfo();
    TRoomTexts texts = *owner->engine->GetRoomTexts();
    texts.Notice1.Set("<b>note</b><script>x()</script>");
    texts.Notice2.Set("<i>tip</i>");
    texts.Notice3.Set("<font color=red>line</font><img src=\"http://x/y.png\">");
    const std::size_t u = user->Mark();
    owner->engine->ModifyRoomInfo(&info, 0, &texts, 1);
    EXPECT_TRUE(user->Wait(With("OnRoomNote", "<b>note</b>&lt;script&gt;x()&lt;/script&gt;"), u));
    EXPECT_TRUE(user->Wait(With("OnRollingTip", "<i>tip</i>"), u));
    EXPECT_TRUE(user->Wait(
        With("OnMessage", "<font color=\"red\">line</font>&lt;img src=\"http://x/y.png\"&gt;"), u));
    // Kept as typed: the owner's next dialog shows what he wrote.
    EXPECT_TRUE(owner->Wait([&](const Event&) {
        return owner->engine->GetRoomTexts()->Notice1.Get() == "<b>note</b><script>x()</script>";
    }));
}

TEST_F(RoomSettingsService, TheClientsLimitsAreTheServicesToo) {
    auto owner = In(1001, kOwner);
    auto vip = In(1001, kVip);    // member
    auto user = In(1001, kUser);  // role 1, level 100
    auto admin = In(1001, kAdmin);
    auto watcher = In(1001, kPatrol);
    const std::string tooLong = G("您输入的字数超过最大字符限制！");

    struct TCase {
        const char* What;
        Client* Sender;
        std::function<void(IClientEngine&)> Send;
        std::string Refusal;
    } cases[] = {
        {"chat over 700", vip.get(),
         [](IClientEngine& e) { e.SendChat(0, "", 0, 0, Body(std::string(701, 'c')).c_str()); },
         tooLong},
        {"room notice over 800", owner.get(),
         [](IClientEngine& e) { e.SendRoomNotice(Body(std::string(801, 'n')).c_str()); }, tooLong},
        {"horn over 200", vip.get(),
         [](IClientEngine& e) { e.SendHorn(Body(std::string(201, 'h')).c_str(), 0); }, tooLong},
        {"system notice over 200", admin.get(),
         [](IClientEngine& e) {
             e.SendSystemNotice((G("<FONT STYLE=\"FONT:bold 11pt 宋体; color: red\">【系统通知】："
                                   "</FONT>") +
                                 Body(std::string(201, 's')))
                                    .c_str());
         },
         tooLong},
        {"member emoticon", user.get(),
         [](IClientEngine& e) { e.SendChat(0, "", 0, 0, Body("hi \\E101").c_str()); },
         G("您还不能发送会员表情，升级成VIP后才可以使用！")},
        {"auto reply of a non-member", user.get(),
         [](IClientEngine& e) { e.SendChat(kVip.id, "", 0, 1, Body("away").c_str()); },
         G("注册用户暂时无法使用此功能，请升级成VIP用户！")},
    };
    ASSERT_TRUE(watcher->Barrier());  // the entries' news are in
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::size_t from = c.Sender->Mark();
        const std::size_t seen = watcher->Mark();
        c.Send(*c.Sender->engine);
        EXPECT_TRUE(c.Sender->Wait(Notice(c.Refusal), from));
        // Nothing delivered: the watcher's round trip brings only its answer.
        ASSERT_TRUE(watcher->Barrier());
        EXPECT_EQ(watcher->Mark(), seen + 1);
    }

    // At the limits everything goes, member emoticons from a rank above the
    // registered users' (role 1 is refused whatever the level, as the picker
    // refuses it).
    const std::size_t seen = watcher->Mark();
    vip->engine->SendChat(0, "", 0, 0, Body(std::string(700, 'c')).c_str());
    owner->engine->SendChat(0, "", 0, 0, Body("hi \\E101").c_str());
    owner->engine->SendRoomNotice(Body(std::string(800, 'n')).c_str());
    EXPECT_TRUE(watcher->Wait(With("OnMessage", std::string(700, 'c')), seen));
    EXPECT_TRUE(watcher->Wait(With("OnMessage", "VIPEmotions"), seen));
    EXPECT_TRUE(watcher->Wait(With("OnRollingTip", std::string(800, 'n')), seen));
}
