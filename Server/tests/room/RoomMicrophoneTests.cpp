// Public mic frames and their queue, private mics and invitations.
#include "RoomEngineFixture.h"
#include "common/Framing.h"
#include "common/RoomProtocol.h"

TEST_F(RoomEngine, PublicMicQueueFillsTheThreeFrames) {
    auto watcher = In(1001, kAdmin);
    Account holders[] = {kOwner, kVip, kUser, kPatrol};
    std::vector<std::unique_ptr<Client>> mics;
    for (const auto& a : holders)
        mics.push_back(In(1001, a));
    for (std::size_t i = 0; i < 4; ++i) {
        mics[i]->engine->RequestMic(1);
        if (i < 3) {
            auto open = watcher->Wait(
                Named("OnVideoOpen", [&](const Event& e) { return e.n[1] == holders[i].id; }));
            ASSERT_TRUE(open);
            EXPECT_EQ(open->n[5], static_cast<std::int64_t>(i));  // frame index
            EXPECT_EQ(open->n[4], 1);                             // public mic
            EXPECT_EQ(open->n[8], 7420);
        }
    }
    // The holder himself is told it is his own video.
    auto own =
        mics[0]->Wait(Named("OnVideoOpen", [](const Event& e) { return e.n[1] == kOwner.id; }));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->n[0], 1);
    EXPECT_TRUE(mics[3]->Wait(Line(0, 0, G("麦序第1位"))));

    // The first holder leaves the mic; the queued user takes his frame.
    std::size_t w = watcher->Mark();
    mics[0]->engine->ReleaseMic();
    EXPECT_TRUE(watcher->Wait(
        Named("OnVideoClose", [](const Event& e) { return e.n[0] == kOwner.id && e.n[1] == 0; }),
        w));
    auto next =
        watcher->Wait(Named("OnVideoOpen", [](const Event& e) { return e.n[1] == kPatrol.id; }), w);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->n[5], 0);

    // A holder who leaves the room frees his frame as well.
    w = watcher->Mark();
    mics[1]->Close();
    EXPECT_TRUE(watcher->Wait(
        Named("OnVideoClose", [](const Event& e) { return e.n[0] == kVip.id && e.n[1] == 1; }), w));

    // A newcomer sees the frames already open.
    Client late(service.Port());
    ASSERT_TRUE(late.EnterAndWait(1001, kVip));
    EXPECT_TRUE(late.Wait(
        Named("OnVideoOpen", [](const Event& e) { return e.n[1] == kUser.id && e.n[5] == 2; })));
}

TEST_F(RoomEngine, ConsentMicAsksTheHolderWithActionLinks) {
    auto holder = In(1001, kOwner);
    auto viewer = In(1001, kUser);
    holder->engine->RequestMic(4);
    auto own = holder->Wait(Named("OnVideoOpen"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->n[5], room::kPrivateFrame);
    ASSERT_TRUE(viewer->Wait(Named("OnUserMic", [](const Event& e) { return e.n[1] == 4; })));
    EXPECT_EQ(holder->engine->GetMyInfo()->MyMic.Get(), 4);

    std::size_t h = holder->Mark(), v = viewer->Mark();
    viewer->engine->ConnectPrivateMic(kOwner.id);
    auto ask =
        holder->Wait(Named("OnMessage", [](const Event& e) { return e.Has("rm:agree_"); }), h);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->n[0], 0);  // private pane
    EXPECT_TRUE(ask->Has("id=\"action_10003\""));
    EXPECT_TRUE(ask->Has("rm:agree_10003"));
    EXPECT_TRUE(ask->Has("rm:refuse_10003"));
    ASSERT_TRUE(viewer->Barrier());
    EXPECT_FALSE(viewer->Wait(Named("OnVideoOpen"), v, 0ms));

    holder->engine->AnswerMicRequest(kUser.id, 1);
    auto open = viewer->Wait(Named("OnVideoOpen"), v);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->n[0], 0);
    EXPECT_EQ(open->n[1], kOwner.id);
    EXPECT_EQ(open->n[4], 4);
    EXPECT_EQ(open->n[5], room::kPrivateFrame);
    EXPECT_TRUE(
        holder->Wait(Named("OnPrivateMicViewer",
                           [](const Event& e) { return e.n[0] == kUser.id && e.n[3] == 1; }),
                     h));

    // The holder cuts him off: the viewer is told, the list loses him.
    h = holder->Mark();
    holder->engine->CutPrivateMicViewer(kUser.id);
    EXPECT_TRUE(viewer->Wait(
        Named("OnPrivateMicCut", [](const Event& e) { return e.n[0] == kOwner.id; }), v));
    EXPECT_TRUE(
        holder->Wait(Named("OnPrivateMicViewer", [](const Event& e) { return e.n[3] == 0; }), h));

    // A refusal is answered with a line and no video.
    v = viewer->Mark();
    viewer->engine->ConnectPrivateMic(kOwner.id);
    ASSERT_TRUE(
        holder->Wait(Named("OnMessage", [](const Event& e) { return e.Has("rm:refuse_"); }), h));
    holder->engine->AnswerMicRequest(kUser.id, 0);
    EXPECT_TRUE(viewer->Wait(Line(0, 0, G("拒绝了您的私麦连接请求")), v));
    ASSERT_TRUE(viewer->Barrier());
    EXPECT_FALSE(viewer->Wait(Named("OnVideoOpen"), v, 0ms));

    // An ask goes with the asker: agreeing after he left and came back
    // opens nothing.
    h = holder->Mark();
    viewer->engine->ConnectPrivateMic(kOwner.id);
    ASSERT_TRUE(
        holder->Wait(Named("OnMessage", [](const Event& e) { return e.Has("rm:agree_"); }), h));
    viewer->engine->LeaveRoom();
    ASSERT_TRUE(
        holder->Wait(Named("OnUserLeave", [](const Event& e) { return e.n[0] == kUser.id; }), h));
    ASSERT_TRUE(viewer->EnterAndWait(1001, kUser));
    v = viewer->Mark();
    holder->engine->AnswerMicRequest(kUser.id, 1);
    ASSERT_TRUE(holder->Barrier());
    ASSERT_TRUE(viewer->Barrier());
    EXPECT_FALSE(viewer->Wait(Named("OnVideoOpen"), v, 0ms));
}

TEST_F(RoomEngine, InvitationsIpQueryAndDice) {
    auto owner = In(1001, kOwner);
    auto user = In(1001, kUser);
    auto vip = In(1001, kVip);

    // Kind 1 puts the user on a public mic, kind 3 opens a VIP private mic.
    std::size_t o = owner->Mark();
    owner->engine->InviteToMic(1, kUser.id);
    auto open =
        owner->Wait(Named("OnVideoOpen", [](const Event& e) { return e.n[1] == kUser.id; }), o);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->n[4], 1);
    owner->engine->InviteToMic(3, kVip.id);
    auto own = vip->Wait(Named("OnVideoOpen", [](const Event& e) { return e.n[0] == 1; }));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->n[4], 3);
    EXPECT_EQ(own->n[5], room::kPrivateFrame);
    EXPECT_TRUE(owner->Wait(
        Named("OnUserMic", [](const Event& e) { return e.n[0] == kVip.id && e.n[1] == 3; }), o));
    // A plain user may not invite, nor cancel a manager's choice.
    std::size_t u = user->Mark();
    user->engine->CancelMic(kVip.id);
    EXPECT_TRUE(user->Wait(Line(0, 0, G("您没有权限执行此操作。")), u));

    // The owner may see a user's address; a plain member may not.
    owner->engine->QueryUserIP(kUser.id);
    EXPECT_TRUE(owner->Wait(Line(0, 0, "127.0.0.1"), o));
    std::size_t v = vip->Mark();
    vip->engine->QueryUserIP(kUser.id);
    EXPECT_TRUE(vip->Wait(Line(0, 0, G("您没有权限执行此操作。")), v));

    // Dice: members only, and only where the room allows it.
    vip->engine->ThrowDice(1);
    EXPECT_TRUE(owner->Wait(Line(1, 0, G("掷出了")), o));
    user->engine->ThrowDice(1);
    EXPECT_TRUE(user->Wait(Line(0, 0, G("请升级成VIP用户")), u));
    TRoomInfo info = *owner->engine->GetRoomInfo();
    TRoomTexts texts = *owner->engine->GetRoomTexts();
    info.AllowDice = 0;
    owner->engine->ModifyRoomInfo(&info, 1, &texts, 0);
    ASSERT_TRUE(
        vip->Wait([&](const Event&) { return vip->engine->GetRoomInfo()->AllowDice == 0; }));
    v = vip->Mark();
    vip->engine->ThrowDice(1);
    EXPECT_TRUE(vip->Wait(Line(0, 0, G("本房间不允许掷骰子。")), v));
}

TEST_F(RoomEngine, ACancelledPrivateMicEndsAtTheHolderToo) {
    auto holder = In(1001, kOwner);
    auto viewer = In(1001, kUser);
    auto admin = In(1001, kAdmin);
    holder->engine->RequestMic(2);
    ASSERT_TRUE(holder->Wait(Named("OnVideoOpen")));
    std::size_t h = holder->Mark(), v = viewer->Mark();
    viewer->engine->ConnectPrivateMic(kOwner.id);
    ASSERT_TRUE(viewer->Wait(Named("OnVideoOpen"), v));
    ASSERT_TRUE(
        holder->Wait(Named("OnPrivateMicViewer",
                           [](const Event& e) { return e.n[0] == kUser.id && e.n[3] == 1; }),
                     h));

    // A manager cancels it: the viewer's picture, the holder's own window
    // and the holder's viewer list all end.
    h = holder->Mark();
    v = viewer->Mark();
    admin->engine->CancelMic(kOwner.id);
    const auto privateClose = [](const Event& e) {
        return e.n[0] == kOwner.id && e.n[1] == room::kPrivateFrame;
    };
    EXPECT_TRUE(viewer->Wait(Named("OnVideoClose", privateClose), v));
    EXPECT_TRUE(holder->Wait(Named("OnVideoClose", privateClose), h));
    EXPECT_TRUE(
        holder->Wait(Named("OnPrivateMicViewer",
                           [](const Event& e) { return e.n[0] == kUser.id && e.n[3] == 0; }),
                     h));
}
