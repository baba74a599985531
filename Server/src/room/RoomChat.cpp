// Public and private chat, temporary and system notices, horns, shakes and
// dice.
#include "RoomCore.h"
#include "room/RoomCommandRules.h"

namespace roomsvc {

namespace {

// "\ColorWord" and one or two digits, nothing else.
bool IsColorWordCode(const std::string& body) {
    static const std::string kCode = "\\ColorWord";
    // rfind with position 0 matches only a prefix. For example, "\ColorWord7" and "\ColorWord42"
    // pass, while "\ColorWord" alone and "\ColorWord123" fail.
    if (body.rfind(kCode, 0) != 0)
        return false;
    std::string rest = body.substr(kCode.size());
    return !rest.empty() && rest.size() <= 2 &&
           std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const std::string& TooLongText() {
    // Built once, on first use, and shared by every length refusal.
    static const std::string text = GBK("您输入的字数超过最大字符限制！");
    return text;
}

// When the member's record reached the service: the pace rules judge the
// arrival, so lines that waited in a backlog are not taken for a burst. A
// record sent before the entry was answered counts from the entry.
Clock::time_point ArrivalOf(const Member& m) {
    // Without a session, the arrival is taken as now.
    return std::max(m.session ? m.session->ReceivedAt() : Clock::now(), m.entered);
}

const std::string& MemberOnlyText() {
    static const std::string text = GBK("注册用户暂时无法使用此功能，请升级成VIP用户！");
    return text;
}

}  // namespace

void Core::Handle(Room& r, Member& m, const room::ChatReq& q) {
    const auto now = ArrivalOf(m);
    if (m.Banned()) {
        Notice(m, GBK("您在本房间被禁止发言，请联系房主或巡管申请解禁。"));
        return;
    }
    // Roles 0 and 1 must wait options_.visitorQuietMs after entering before they speak.
    if (m.Role() <= 1 && now - m.entered < std::chrono::milliseconds(options_.visitorQuietMs)) {
        Notice(m, GBK("游客进房间十秒后才能发言!"));
        return;
    }
    if (now - m.lastChat < std::chrono::milliseconds(options_.chatPaceMs)) {
        Notice(m, GBK("对不起，您说话太快了，请坐下来休息会！"));
        return;
    }
    if (TrimBlanks(q.body).empty())
        return;
    // What the client checks before a line leaves.
    if (q.autoReply && !rules::IsMember(m.level)) {
        Notice(m, MemberOnlyText());
        return;
    }
    if (rules::BodyTextBytes(q.body) > rules::kChatTextBytes) {
        Notice(m, TooLongText());
        return;
    }
    if (rules::HasMemberEmoticon(q.body) && !rules::MayUseMemberEmoticons(m.Role(), m.level)) {
        Notice(m, GBK("您还不能发送会员表情，升级成VIP后才可以使用！"));
        return;
    }
    // The pace is charged here, before the room's chat switches are checked. A line refused by
    // those switches still counts as spoken.
    m.lastChat = now;
    // A whisper without a target goes out as a public line.
    bool whisper = q.whisper && q.toUser != 0;
    // Role 255 ignores the room's public and private chat switches.
    if (m.Role() != 255) {
        if (whisper && !r.info.AllowPrivateChat) {
            Notice(m, GBK("本房间不允许私聊！"));
            return;
        }
        if (!whisper && !r.info.AllowPublicChat) {
            Notice(m, GBK("本房间不允许公聊！"));
            return;
        }
    }
    bool colorWord = IsColorWordCode(q.body);
    if (colorWord && !r.info.AllowColorWord) {
        Notice(m, GBK("本房间屏蔽了彩字功能。"));
        return;
    }
    room::ChatLineMsg line;
    line.from = m.AsParty();
    Member* to = nullptr;
    // A public line may also name a target, who must be present and seen by the sender.
    if (q.toUser != 0) {
        to = r.Find(q.toUser);
        if (!to || !Sees(m, *to)) {
            Notice(m, GBK("对方已经离开房间。"));
            return;
        }
        line.to = to->AsParty();
    }
    line.whisper = whisper ? 1 : 0;
    line.autoReply = q.autoReply;
    // A color word code already matched the exact pattern and goes out as sent. Every other body
    // is sanitized.
    line.body = colorWord ? q.body : room::SanitizeBody(q.body);
    Frame f = Make(line);
    if (whisper) {
        // A whisper goes only to its target. The sender gets no copy from here.
        SendTo(*to, f);
        return;
    }
    // A hidden sender's line reaches only the members who see them.
    if (m.hidden)
        BroadcastAbout(r, m, f);
    else
        Broadcast(r, f);
    // The arrival is queued here and turned into a fan-out time by the OnFlushed handler set up in
    // Core::Start.
    if (options_.fanOutNs)
        unflushed_.push_back(now);
}

void Core::Handle(Room& r, Member& m, const room::SendRoomNoticeReq& q) {
    // Roles below 30 are refused before the room's notice switch is checked.
    if (m.Role() < 30) {
        Notice(m, GBK("您没有发送临时公告的权限。"));
        return;
    }
    if (!rules::MaySendRoomNotice(m.Role(), r.info.AllowRoomNotice)) {
        Notice(m, GBK("本房间目前不允许发送临时公告。"));
        return;
    }
    if (TrimBlanks(q.text).empty())
        return;
    if (rules::BodyTextBytes(q.text) > rules::kRoomNoticeBytes) {
        Notice(m, TooLongText());
        return;
    }
    Broadcast(r, Make(room::RoomNoticeLineMsg{m.id, m.nick, r.id, 0, room::SanitizeBody(q.text)}));
}

void Core::Handle(Room& r, Member& m, const room::SendSystemNoticeReq& q) {
    if (!rules::MaySendSystemNotice(m.Role())) {
        NoRight(m);
        return;
    }
    if (TrimBlanks(q.text).empty())
        return;
    // The limit is 200 bytes of text plus the 14-byte label, 214 in all.
    if (rules::BodyTextBytes(q.text) > rules::kSystemNoticeBytes + rules::kSystemNoticeLabelBytes) {
        Notice(m, TooLongText());
        return;
    }
    BroadcastAll(
        Make(room::SystemNoticeLineMsg{m.id, m.nick, r.id, 0, room::SanitizeBody(q.text)}));
}

void Core::Handle(Room& r, Member& m, const room::SendHornReq& q) {
    if (!rules::MayHorn(m.level)) {
        Notice(m, MemberOnlyText());
        return;
    }
    if (TrimBlanks(q.body).empty())
        return;
    if (rules::BodyTextBytes(q.body) > rules::kHornBytes) {
        Notice(m, TooLongText());
        return;
    }
    const int price = q.world ? options_.worldHornPrice : options_.hornPrice;
    std::string shortOfGold = GBK("您的金币不足，发送") +
                              (q.world ? GBK("世界喇叭") : GBK("小喇叭")) + GBK("需要") +
                              std::to_string(price) + GBK("金币。");
    // The debit waits for the ledger's disk sync on its own thread; the horn
    // goes out once it is paid for, even if its sender left meanwhile.
    Frame horn = Make(room::HornMsg{m.id, m.nick, r.id, q.world, room::SanitizeBody(q.body)});
    // The callback looks the payer up again by room and id, because the member may have left. A
    // refusal to someone who is gone is dropped, while a paid horn still goes out.
    gifts_->Spend(r.id, m.id, price, std::move(shortOfGold),
                  [this, roomId = r.id, user = m.id, horn](const ledger::TOutcome& out) {
                      if (out.Applied()) {
                          BroadcastAll(horn);
                          return;
                      }
                      auto room = rooms_.find(roomId);
                      if (Member* payer = room == rooms_.end() ? nullptr : room->second.Find(user))
                          Notice(*payer, out.refusal);
                  });
}

void Core::Handle(Room& r, Member& m, const room::SendShakeReq& q) {
    if (!rules::MayShake(m.Role())) {
        Notice(m, GBK("您没有发送窗口抖动的权限。"));
        return;
    }
    Member* t = r.Find(q.userId);
    if (!t || t->id == m.id || !Sees(m, *t)) {
        Notice(m, GBK("请选择一个有效用户。"));
        return;
    }
    auto now = Clock::now();
    // lastShake starts at its zero value, so a member's first shake is never paced. Shakes are
    // timed by Clock::now, not by arrival.
    if (m.lastShake != Clock::time_point{} &&
        now - m.lastShake < std::chrono::milliseconds(options_.shakePaceMs)) {
        Notice(m, GBK("您发送窗口抖动过于频繁，请稍候再发。"));
        return;
    }
    m.lastShake = now;
    SendTo(*t, room::ShakeMsg{m.id, m.nick});
}

void Core::Handle(Room& r, Member& m, const room::ThrowDiceReq&) {
    if (!rules::IsMember(m.level)) {
        Notice(m, GBK("注册用户暂时无法使用此功能，请升级成VIP用户！"));
        return;
    }
    if (!rules::MayDice(m.level, r.info.AllowDice)) {
        Notice(m, GBK("本房间不允许掷骰子。"));
        return;
    }
    const auto now = ArrivalOf(m);
    // Dice share lastChat with chat, so a throw and a line count against the same pace.
    if (now - m.lastChat < std::chrono::milliseconds(options_.chatPaceMs)) {
        Notice(m, GBK("对不起，您说话太快了，请坐下来休息会！"));
        return;
    }
    m.lastChat = now;
    // Each face from 1 to 6 is equally likely, drawn from the Core's random_ engine.
    std::uniform_int_distribution<int> die(1, 6);
    BroadcastAbout(r, m,
                   Make(room::DiceMsg{m.id, m.nick, static_cast<std::uint8_t>(die(random_))}));
}

}  // namespace roomsvc
