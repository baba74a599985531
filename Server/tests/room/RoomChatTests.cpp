// Chat, notices, horns and shakes, and what users change of themselves.
#include "RoomEngineFixture.h"
#include "common/Framing.h"
#include "common/RoomProtocol.h"

TEST_F(RoomEngine, TwoUsersSeeEachOtherAndChatPubliclyAndPrivately) {
    auto user = In(1001, kUser);
    TMyInfo* me = user->engine->GetMyInfo();
    EXPECT_EQ(me->UserID.Get(), kUser.id);
    EXPECT_EQ(me->NickName.Get(), G("普通用户"));
    EXPECT_EQ(user->engine->GetRoomInfo()->RoomName.Get(), G("欢乐大厅"));
    EXPECT_EQ(user->engine->GetRoomInfo()->OwnerID.Get(), kOwner.id);

    auto vip = In(1001, kVip);
    // The newcomer gets the list (himself included), the others his arrival line.
    EXPECT_TRUE(vip->Wait(Named("OnUserEnter", [](const Event& e) { return e.n[0] == kUser.id; })));
    EXPECT_TRUE(vip->Wait(Named("OnUserEnter", [](const Event& e) { return e.n[0] == kVip.id; })));
    EXPECT_TRUE(user->Wait(
        Named("OnUserEnter", [](const Event& e) { return e.n[0] == kVip.id && e.n[3] == 1010; })));
    auto enter = user->Wait(Line(1, 3, G("蓝色会员")));
    ASSERT_TRUE(enter);
    EXPECT_TRUE(enter->Has("id:10002:"));

    // Public chat reaches everybody, as a public line of kind 1.
    std::size_t u = user->Mark(), v = vip->Mark();
    vip->engine->SendChat(0, G("大家").c_str(), 0, 0, "<FONT STYLE=\"font:10pt\">hello all</FONT>");
    EXPECT_TRUE(user->Wait(Line(1, 1, "hello all"), u));
    EXPECT_TRUE(vip->Wait(Line(1, 1, "hello all"), v));

    // A whisper is the addressee's private line only, and tells him who spoke.
    u = user->Mark();
    v = vip->Mark();
    vip->engine->SendChat(kUser.id, G("普通用户").c_str(), 1, 0, "psst <b>");
    auto whisper = user->Wait(Line(0, 2, "psst &lt;b&gt;"), u);
    ASSERT_TRUE(whisper);
    EXPECT_TRUE(whisper->Has(G("悄悄说")));
    auto toMe = user->Wait(Named("OnChatToMe"), u);
    ASSERT_TRUE(toMe);
    EXPECT_EQ(toMe->n[0], kVip.id);
    ASSERT_TRUE(vip->Barrier());
    EXPECT_EQ(vip->Count([&](const Event& e) { return e.Has("psst"); }), 0u);

    // An auto reply is shown but never asks for another one.
    u = user->Mark();
    vip->engine->SendChat(kUser.id, "", 0, 1, "away");
    EXPECT_TRUE(user->Wait(Line(1, 1, G("[自动回复]")), u));
    ASSERT_TRUE(user->Barrier());
    EXPECT_FALSE(user->Wait(Named("OnChatToMe"), u, 0ms));

    // A colour word goes to the room's sink with both parties' codes.
    u = user->Mark();
    vip->engine->SendChat(0, "", 0, 0, "\\ColorWord3");
    auto color = user->Wait(Named("OnColorWord"), u);
    ASSERT_TRUE(color);
    EXPECT_EQ(color->s[2], "\\ColorWord3");
    EXPECT_EQ(color->n[0], kVip.id);
    EXPECT_EQ(color->n[3], 1010);

    // Leaving shows the leave line and removes him from the list; a user who
    // masks arrivals and departures gets no line, only the list change.
    Client other(service.Port());
    ASSERT_TRUE(other.EnterAndWait(1001, kOwner));
    other.sink.masked = {2};
    u = user->Mark();
    std::size_t o = other.Mark();
    vip->engine->LeaveRoom();
    auto leaving = [](const Event& e) { return e.name == "OnUserLeave" && e.n[0] == kVip.id; };
    EXPECT_TRUE(user->Wait(leaving, u));
    EXPECT_TRUE(user->Wait(Line(1, 3, G("离开了房间")), u));
    EXPECT_TRUE(other.Wait(leaving, o));
    EXPECT_EQ(other.Count(Line(1, 3, G("离开了房间"))), 0u);
}

TEST_F(RoomEngine, ChatPermissionsAndBansAreTheServicesDecision) {
    auto owner = In(1001, kOwner);
    auto user = In(1001, kUser);
    auto admin = In(1001, kAdmin);

    // Public chat switched off by the owner: the user is refused, rank 255 is not.
    TRoomInfo info = *owner->engine->GetRoomInfo();
    TRoomTexts texts = *owner->engine->GetRoomTexts();
    info.AllowPublicChat = 0;
    owner->engine->ModifyRoomInfo(&info, 1, &texts, 0);
    ASSERT_TRUE(user->Wait(
        [&](const Event&) { return user->engine->GetRoomInfo()->AllowPublicChat == 0; }));
    std::size_t u = user->Mark(), o = owner->Mark();
    user->engine->SendChat(0, "", 0, 0, "blocked");
    EXPECT_TRUE(user->Wait(Line(0, 0, G("本房间不允许公聊！")), u));
    admin->engine->SendChat(0, "", 0, 0, "admin speaks");
    EXPECT_TRUE(owner->Wait(Line(1, 1, "admin speaks"), o));
    EXPECT_EQ(owner->Count([](const Event& e) { return e.Has("blocked"); }), 0u);

    // A chat ban is announced, lands in the user's record and stops his chat.
    u = user->Mark();
    owner->engine->SetBanChat(kUser.id, 2, 86400000, 1);
    EXPECT_TRUE(user->Wait(
        Named("OnUserBanChat", [](const Event& e) { return e.n[0] == kUser.id && e.n[1] == 1; }),
        u));
    EXPECT_EQ(user->engine->GetMyInfo()->ChatBanned, 1);
    user->engine->SendChat(kOwner.id, "", 1, 0, "let me talk");
    EXPECT_TRUE(user->Wait(Line(0, 0, G("您在本房间被禁止发言")), u));

    // Nobody bans a higher rank.
    u = user->Mark();
    std::size_t a = admin->Mark();
    owner->engine->SetBanChat(kAdmin.id, 2, 86400000, 1);
    EXPECT_TRUE(owner->Wait(Line(0, 0, G("您没有权限执行此操作。")), o));
    ASSERT_TRUE(admin->Barrier());
    EXPECT_FALSE(admin->Wait(Named("OnUserBanChat"), a, 0ms));
}

TEST_F(RoomEngine, ATimedChatBanEndsByItselfAndIsAnnounced) {
    auto owner = In(1001, kOwner);
    auto user = In(1001, kUser);
    std::size_t u = user->Mark(), o = owner->Mark();
    owner->engine->SetBanChat(kUser.id, 2, 300, 1);
    const auto ban = [](std::int64_t on) {
        return Named("OnUserBanChat",
                     [on](const Event& e) { return e.n[0] == kUser.id && e.n[1] == on; });
    };
    ASSERT_TRUE(user->Wait(ban(1), u));
    EXPECT_TRUE(user->Wait(ban(0), u));
    EXPECT_TRUE(owner->Wait(ban(0), o));
    EXPECT_EQ(user->engine->GetMyInfo()->ChatBanned, 0);
    user->engine->SendChat(0, "", 0, 0, "free again");
    EXPECT_TRUE(owner->Wait(Line(1, 1, "free again"), o));
}

TEST_F(RoomEngine, VisitorsWaitBeforeSpeaking) {
    RoomHarness slow([](roomsvc::Options& o) { o.visitorQuietMs = 60000; });
    Client user(slow.Port());
    ASSERT_TRUE(user.EnterAndWait(1001, kUser));
    std::size_t m = user.Mark();
    user.engine->SendChat(0, "", 0, 0, "too early");
    EXPECT_TRUE(user.Wait(Line(0, 0, G("游客进房间十秒后才能发言!")), m));
    SetRoomServicePort(service.Port());
}

TEST_F(RoomEngine, HornIsPaidInGoldAndHeardInEveryRoom) {
    auto vip = In(1001, kVip);
    auto elsewhere = In(1002, kUser);
    std::size_t e = elsewhere->Mark();
    vip->engine->SendHorn("<FONT STYLE=\"x\">buy now</FONT>", 1);
    auto horn = elsewhere->Wait(Named("OnHorn"), e);
    ASSERT_TRUE(horn);
    EXPECT_TRUE(horn->Has("buy now"));
    EXPECT_TRUE(horn->Has(G("世界喇叭")));
    auto balance = vip->Wait(Named("OnBalance"));
    ASSERT_TRUE(balance);
    EXPECT_EQ(balance->n[0], 50000 - 30000);
    EXPECT_EQ(vip->engine->GetMyInfo()->Gold.Get(), 20000);

    // Not enough gold left for another world horn: refused, nothing debited.
    std::size_t v = vip->Mark();
    vip->engine->SendHorn("again", 1);
    EXPECT_TRUE(vip->Wait(Line(0, 0, G("金币不足")), v));
    auto account = service.Db().Accounts().FindAccountByNumber(kVip.id);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->gold, 20000);

    // A registered user is no member: no horn.
    std::size_t u = elsewhere->Mark();
    elsewhere->engine->SendHorn("free horn", 0);
    EXPECT_TRUE(elsewhere->Wait(Line(0, 0, G("请升级成VIP用户")), u));
}

TEST_F(RoomEngine, MyInfoNoticesShakeAndRoomSettings) {
    auto owner = In(1001, kOwner);
    auto user = In(1001, kUser);
    auto admin = In(1001, kAdmin);

    // Nickname change needs the current digest and reaches the room escaped.
    std::size_t o = owner->Mark(), u = user->Mark();
    user->engine->ModifyMyInfo("0123456789abcdef0123456789abcdef", "hacker", "", 3);
    EXPECT_TRUE(user->Wait(Line(0, 0, G("密码错误")), u));
    user->engine->ModifyMyInfo(user->digest.c_str(), "new<name>", "", 3);
    auto changed = owner->Wait(Named("OnUserChanged"), o);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->s[0], "new&lt;name&gt;");
    EXPECT_EQ(changed->n[1], 3);
    EXPECT_TRUE(user->Wait([&](const Event&) {
        return user->engine->GetMyInfo()->NickName.Get() == "new&lt;name&gt;";
    }));

    // A temporary notice needs rank 30; it comes back as a tip and a public line.
    u = user->Mark();
    user->engine->SendRoomNotice("mine");
    EXPECT_TRUE(user->Wait(Line(0, 0, G("您没有发送临时公告的权限。")), u));
    owner->engine->SendRoomNotice("<FONT STYLE=\"x\">meeting at 8</FONT>");
    EXPECT_TRUE(user->Wait(
        Named("OnRollingTip", [](const Event& e) { return e.n[0] == 0 && e.Has("meeting at 8"); }),
        u));
    EXPECT_TRUE(user->Wait(Line(1, 0, G("临时公告")), u));
    admin->engine->SendSystemNotice("site news");
    EXPECT_TRUE(user->Wait(Line(1, 0, "site news"), u));

    // Shake: members with rank only, once per ten seconds.
    std::size_t a = admin->Mark();
    user->engine->SendShake(kOwner.id);
    EXPECT_TRUE(user->Wait(Line(0, 0, G("您没有发送窗口抖动的权限。")), u));
    owner->engine->SendShake(kAdmin.id);
    EXPECT_TRUE(admin->Wait(Named("OnShake"), a));
    owner->engine->SendShake(kAdmin.id);
    EXPECT_TRUE(owner->Wait(Line(0, 0, G("过于频繁")), o));

    // Settings: a plain user may not change them; the site master renames
    // the room (the demo owner's level may not) and sets the notes, which
    // every client then holds.
    TRoomInfo info = *user->engine->GetRoomInfo();
    TRoomTexts texts = *user->engine->GetRoomTexts();
    info.RoomName.Set("stolen");
    user->engine->ModifyRoomInfo(&info, 1, &texts, 0);
    EXPECT_TRUE(user->Wait(Line(0, 0, G("您没有权限执行此操作。")), u));
    info = *admin->engine->GetRoomInfo();
    info.RoomName.Set(G("新名字"));
    info.GiftSpeed.Set(40);
    texts.Notice1.Set("note one");
    texts.Greeting.Set("welcome{style}color:red");
    admin->engine->ModifyRoomInfo(&info, 1, &texts, 1);
    auto renamed = user->Wait(Named("OnRoomName"), u);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->s[0], G("新名字"));
    EXPECT_EQ(user->engine->GetRoomInfo()->GiftSpeed.Get(), 40);
    EXPECT_TRUE(
        user->Wait(Named("OnRoomNote", [](const Event& e) { return e.Has("note one"); }), u));
    auto stored = service.Db().Rooms().FindRoom(1001);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "新名字");

    // Later arrivals get the greeting while the owner is present.
    Client vip(service.Port());
    ASSERT_TRUE(vip.EnterAndWait(1001, kVip));
    EXPECT_TRUE(vip.Wait(Line(0, 0, "<FONT STYLE=\"color:red\">welcome</FONT>")));

    // Favourites are kept.
    vip.engine->AddFavoriteRoom();
    EXPECT_TRUE(vip.Wait(Line(0, 0, G("收藏"))));

    // A new password: the old digest no longer enters, the new one does.
    std::string fresh = Md5Hex("new123");
    u = user->Mark();
    user->engine->ModifyMyInfo(user->digest.c_str(), "renamed", fresh.c_str(), 3);
    ASSERT_TRUE(user->Wait(Line(0, 0, G("个人资料修改成功。")), u));
    Client oldPassword(service.Port());
    EXPECT_FALSE(oldPassword.EnterAndWait(1001, kUser));
    Client newPassword(service.Port());
    EXPECT_TRUE(newPassword.EnterAndWait(1001, {kUser.id, "new123"}));
}
