// Entering and leaving a room, and what a user changes of his own account.
#include <cstring>

#include "RoomCore.h"
#include "common/NoticeHtml.h"

namespace roomsvc {

namespace {

// Accepts exactly 32 hex digits in either case: a 32-character string of 0-9 and a-f passes, while
// 31 characters or one 'g' fails. An empty new digest never gets here, because the caller tests
// for empty first.
bool IsHexDigest(const std::string& d) {
    if (d.size() != 32)
        return false;
    return std::all_of(d.begin(), d.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Wraps the notice in a fixed HTML page, after SafeNoticeHtml has cut it down to the formatting
// subset.
std::string NoteHtml(const std::string& notice) {
    return "<HTML><BODY style=\"margin:2; font:10pt; background-color:#FEE9BC\">" +
           SafeNoticeHtml(notice) + "</BODY></HTML>";
}

}  // namespace

// Rooms stay cached in rooms_ after the first load, so later calls return the same Room without
// touching the store. std::map nodes do not move when other rooms are inserted, so a returned
// pointer stays valid. It returns nullptr when the store has no such room.
Room* Core::LoadRoom(std::int32_t id) {
    auto it = rooms_.find(id);
    if (it != rooms_.end())
        return &it->second;
    auto stored = store_.LoadRoom(id);
    if (!stored)
        return nullptr;
    Room& r = rooms_[id];
    r.id = id;
    r.info = stored->info;
    r.texts = stored->texts;
    r.passwordHash = stored->passwordHash;
    return &r;
}

// The checks run in order, so an owner also named as a deputy gets 50. Otherwise the stored room
// role is used, and a temporary manager is raised to at least 29: a stored 10 becomes 29, while a
// stored 40 stays 40.
int Core::RoomRank(const Room& r, std::int32_t user) {
    if (user == r.info.OwnerID.Get())
        return 50;
    for (const auto* d :
         {&r.info.DeputyID1, &r.info.DeputyID2, &r.info.DeputyID3, &r.info.DeputyID4})
        if (d->Get() == user)
            return 49;
    int rank = store_.RoomRole(r.id, user);
    if (r.tempManagers.count(user))
        rank = std::max(rank, 29);
    return rank;
}

// The failure record is queued before the close, and the close waits for the flush, so the client
// reads the reason before the connection ends.
void Core::Refuse(const std::shared_ptr<Session>& s, const std::string& text) {
    s->Send(Make(room::EnterFailedMsg{text}));
    s->CloseAfterFlush();
}

// The memset zeroes every byte of the record, padding included, so fields not set below go out as
// zero.
TMyInfo Core::MyInfoOf(const Member& m) const {
    TMyInfo me{};
    std::memset(&me, 0, sizeof me);
    me.UserID.Set(m.id);
    me.NickName.Set(m.nick);
    me.Face.Set(m.face);
    me.GiftPoints.Set(m.points);
    me.Gold.Set(m.gold);
    me.Role.Set(static_cast<std::int16_t>(m.Role()));
    me.Level.Set(static_cast<std::int16_t>(m.level));
    me.MyMic.Set(m.mic);
    me.ChatBanned = m.Banned() ? 1 : 0;
    return me;
}

// Only the copy is blanked; the room keeps its info as it was.
TRoomInfo Core::InfoFor(const Room& r, const Member&) const {
    TRoomInfo info = r.info;
    // The password is kept as a hash only; HasPassword tells whether one is set.
    info.Password.Set("");
    return info;
}

// The same record serves the list sent at entry (announce 0) and the queued entered notice.
room::UserEnterMsg Core::EnterRecord(const Member& m, bool announce) const {
    room::UserEnterMsg e;
    e.userId = m.id;
    e.nick = m.nick;
    e.face = m.face;
    e.role = static_cast<std::uint16_t>(m.Role());
    e.level = static_cast<std::uint16_t>(m.level);
    e.star = static_cast<std::uint16_t>(m.star);
    e.mic = m.mic;
    e.hidden = m.hidden ? 1 : 0;
    e.chatBanned = m.Banned() ? 1 : 0;
    e.seal = m.seal;
    e.announce = announce ? 1 : 0;
    return e;
}

void Core::Enter(const std::shared_ptr<Session>& s, const room::EnterReq& q) {
    if (q.version != room::kProtocolVersion) {
        Refuse(s, GBK("客户端版本与房间服务器不符，请升级后再进入房间。"));
        return;
    }
    auto account = store_.Account(q.userId);
    if (!account) {
        Refuse(s, GBK("用户不存在，无法进入房间。"));
        return;
    }
    // Whether the account is locked is told only to who knows its password.
    const std::string user = "u" + std::to_string(q.userId), from = "a" + s->Address();
    // Either limit refuses: the account's count or the address's count, checked before any hashing
    // is done.
    if (wrongDigests_.Exhausted(user) || wrongDigestsFrom_.Exhausted(from)) {
        Refuse(s, GBK("密码错误次数太多，请稍后再试。"));
        return;
    }
    // A digest the hall or a room found right for this very hash (a user who
    // logged in) enters without the slow hash.
    const bool checkDigest = !credentials_.Known(q.userId, q.passwordDigest, account->passwordHash);
    // The room's password is checked beside the account's whenever it may be
    // asked for: one trip to the workers at most.
    EntryVerdict verdict;
    verdict.digestChecked = checkDigest;
    Room* room = LoadRoom(q.roomId);
    // The room-password limit is consulted only when a password room is given a password, so
    // entering without one is never blocked by it.
    if (room && room->info.HasPassword && !q.roomPassword.empty() &&
        (wrongRoomPasswords_.Exhausted(user) || wrongRoomPasswords_.Exhausted(from))) {
        Refuse(s, GBK("房间密码错误次数太多，请稍后再试。"));
        return;
    }
    // A password equal to the last one that passed needs no hash. Only a different one puts the
    // current hash into the verdict.
    if (room && room->info.HasPassword && !room->passwordHash.empty() && !q.roomPassword.empty() &&
        q.roomPassword != room->verifiedPassword)
        verdict.roomHash = room->passwordHash;
    // Nothing to hash: the entry completes at once on the io thread.
    if (!checkDigest && verdict.roomHash.empty()) {
        FinishEntry(s, q, *account, verdict);
        return;
    }
    // Past kMaxHashing queued hashes the entry is refused rather than queued.
    if (hashing_ >= kMaxHashing) {
        Refuse(s, GBK("服务器忙，请稍后再试。"));
        return;
    }
    // The request, the account and the verdict are captured by value, since the work runs on a
    // worker after Enter returns. The closure it returns runs back on the io thread.
    Defer(s,
          [self = shared_from_this(), s, q, account = *account, verdict,
           checkDigest]() mutable -> std::function<void()> {
              if (checkDigest)
                  verdict.digestOk = self->Verify(q.passwordDigest, account.passwordHash);
              if (!verdict.roomHash.empty())
                  verdict.roomPasswordOk = self->Verify(q.roomPassword, verdict.roomHash);
              return [self, s, q, account, verdict] { self->FinishEntry(s, q, account, verdict); };
          });
}

void Core::FinishEntry(const std::shared_ptr<Session>& s, const room::EnterReq& q,
                       const AccountRecord& account, const EntryVerdict& verdict) {
    // A wrong digest drops any remembered credential and charges both the account and the address.
    if (!verdict.digestOk) {
        credentials_.Forget(q.userId);
        wrongDigests_.Charge("u" + std::to_string(q.userId));
        wrongDigestsFrom_.Charge("a" + s->Address());
        Refuse(s, GBK("用户密码错误，无法进入房间。"));
        return;
    }
    // A digest is remembered only when it was hashed for this entry; a known one was already
    // stored.
    if (verdict.digestChecked)
        credentials_.Remember(q.userId, q.passwordDigest, account.passwordHash);
    // The lock is told only after the digest has proved right.
    if (account.status != AccountStatus::Active) {
        Refuse(s, GBK("您的帐号已被锁定或封禁，无法进入房间。"));
        return;
    }
    // The room is looked up again because the one found in Enter is not carried across Defer, and
    // it may not exist.
    Room* r = LoadRoom(q.roomId);
    if (!r) {
        Refuse(s, GBK("房间不存在。"));
        return;
    }
    Member m;
    m.id = q.userId;
    m.nick = Utf8ToGbk(account.nickname);
    m.face = static_cast<std::int16_t>(account.face);
    m.accountRole = account.role;
    m.roomRole = RoomRank(*r, q.userId);
    m.level = account.level;
    m.star = account.star;
    m.gold = account.gold;
    m.points = account.points;
    m.ip = s->Ipv4();
    m.digest = q.passwordDigest;
    const int role = m.Role();
    // Roles of 235 and up skip the blacklist and the IP ban.
    if (role < 235 && store_.IsBlacklisted(r->id, m.id)) {
        Refuse(s, GBK("您已被列入本房间的黑名单，不能进入。"));
        return;
    }
    if (role < 235 && store_.IsIpBanned(r->id, m.ip)) {
        Refuse(s, GBK("您的IP已被本房间封禁，不能进入。"));
        return;
    }
    if (r->info.RoomClosed && !rules::MayEnterClosed(role)) {
        Refuse(s, GBK("本房间已关闭，暂时不能进入。"));
        return;
    }
    // Suppose the owner changes the password while the hash is running. The verdict's roomHash
    // then differs from the new passwordHash, so the entry is refused and charged.
    if (r->info.HasPassword && !rules::MayPassPassword(role, m.level)) {
        // A hash checked against a password changed meanwhile does not count.
        bool match = !q.roomPassword.empty() &&
                     (q.roomPassword == r->verifiedPassword ||
                      (verdict.roomPasswordOk && verdict.roomHash == r->passwordHash));
        if (!match) {
            wrongRoomPasswords_.Charge("u" + std::to_string(q.userId));
            wrongRoomPasswords_.Charge("a" + s->Address());
            Refuse(s, GBK("房间密码错误，无法进入房间。"));
            return;
        }
        // The text that passed is cached, so later entrants giving the same text skip the hash.
        r->verifiedPassword = q.roomPassword;
    }
    // Hidden entry is a privilege; others simply enter visibly.
    m.hidden = q.hidden && rules::MayEnterHidden(role, m.level);
    // A stored ban end that is already past becomes 0, meaning not banned.
    m.banUntilMs = store_.ChatBanUntil(r->id, m.id);
    if (m.banUntilMs <= NowMs())
        m.banUntilMs = 0;
    m.entered = Clock::now();

    // emplace does not replace an existing key. Without this expel, the new member would be
    // dropped and the old session would stay.
    if (r->Find(m.id))
        Expel(*r, m.id, GBK("您的帐号已从别处进入本房间。"));

    m.session = s;
    s->roomId = r->id;
    s->userId = m.id;
    m.seal = gifts_->SealOf(m.id);
    Member& me = r->members.emplace(m.id, std::move(m)).first->second;
    admission_.Entered(r->id, me.id, me.ip);
    // The ban timer is only reconsidered when this member brings a ban.
    if (me.banUntilMs > 0)
        ScheduleBanEnd();

    room::EnterOkMsg ok;
    ok.roomId = r->id;
    ok.me = MyInfoOf(me);
    ok.info = InfoFor(*r, me);
    ok.texts = r->texts;
    // The answer, the list and the open mics go as one write: a full room's
    // list would otherwise cost a send per member.
    std::string batch = EncodeFrame(room::Encode(ok));
    // The list includes the entrant himself, since Sees is true for his own id.
    for (auto& [id, other] : r->members)
        if (Sees(me, other))
            batch += EncodeFrame(room::Encode(EnterRecord(other, false)));
    // The frame index i is the frame number sent in VideoOpen. Frames whose holder is not found,
    // or is hidden from him, are skipped.
    for (std::uint16_t i = 0; i < r->frames.size(); ++i) {
        Member* holder = r->Find(r->frames[i]);
        if (holder && Sees(me, *holder))
            batch += EncodeFrame(room::Encode(VideoOpen(*holder, 1, i)));
    }
    // Queued first: the notices waiting for others, which the list above
    // already holds, are not owed to him.
    QueueEnterNotice(*r, me, r->info.ShowEnterLeave && !me.hidden);
    SendTo(me, std::make_shared<const std::string>(std::move(batch)));
    SendRoomTexts(*r, me);
    std::int32_t owner = r->info.OwnerID.Get();
    std::string greeting = r->texts.Greeting.Get();
    // The greeting goes only to others than the owner, and only while the owner is in the room.
    if (!greeting.empty() && owner != me.id && r->Find(owner))
        SendTo(me, room::GreetingMsg{greeting});
}

// The note and the rolling tip are sent even when empty; the third line only when it has text.
void Core::SendRoomTexts(Room& r, Member& m) {
    std::string note = r.texts.Notice1.Get(), tip = r.texts.Notice2.Get(),
                line = r.texts.Notice3.Get();
    SendTo(m, room::RoomNoteMsg{NoteHtml(note)});
    // Notices are kept as their owner typed them and shown as rich text,
    // within the formatting subset.
    SendTo(m, room::RollingTipMsg{SafeNoticeHtml(tip), 1});
    if (!line.empty())
        SendTo(m, room::NoticeMsg{SafeNoticeHtml(line), 1});
}

void Core::Detach(Room& r, std::int32_t id, bool announce) {
    Member* m = r.Find(id);
    if (!m)
        return;
    ReleaseMic(r, *m);
    // The loop walks a copy of watching, so it stays valid if Unwatch changes the set.
    for (std::int32_t holderId : std::set<std::int32_t>(m->watching))
        if (Member* holder = r.Find(holderId))
            Unwatch(r, *holder, *m, false);
    // Only the holders he asked know of him; the room may hold thousands.
    for (std::int32_t holderId : m->asked)
        if (Member* holder = r.Find(holderId))
            holder->asks.erase(id);
    auto it = std::find(r.queue.begin(), r.queue.end(), id);
    if (it != r.queue.end())
        r.queue.erase(it);
    // The leave notice is queued while the member is still in the room's members, as
    // QueueLeaveNotice requires.
    QueueLeaveNotice(r, *m, announce && r.info.ShowEnterLeave && !m->hidden);
    // The session is copied because m dangles once members.erase runs.
    auto session = m->session;
    admission_.Left(r.id, id);
    r.members.erase(id);
    if (session) {
        session->roomId = 0;
        session->userId = 0;
    }
}

void Core::Expel(Room& r, std::int32_t id, const std::string& text) {
    Member* m = r.Find(id);
    if (!m)
        return;
    auto session = m->session;
    // The closed record goes out before Detach, which clears the session's room and user.
    if (session)
        session->Send(Make(room::ClosedMsg{text}));
    Detach(r, id, true);
    if (session)
        session->CloseAfterFlush();
}

void Core::Handle(Room& r, Member& m, const room::LeaveReq&) {
    // The session is held before Detach erases the member that owns the pointer.
    auto session = m.session;
    Detach(r, m.id, true);
    if (session)
        session->CloseAfterFlush();
}

void Core::Handle(Room& r, Member& m, const room::ModifyMyInfoReq& q) {
    // The check is a plain comparison with the digest given at entry or set by the last change.
    if (q.currentDigest != m.digest) {
        Notice(m, GBK("密码错误，个人资料没有修改。"));
        return;
    }
    std::string nick = HtmlEscapeLine(TrimBlanks(q.nick));
    // The escaped nick is cut to the prefix GbkSafePrefix gives for 30; a nick that is empty after
    // trimming is refused.
    nick = nick.substr(0, GbkSafePrefix(nick, 30));
    if (nick.empty()) {
        Notice(m, GBK("昵称不能为空"));
        return;
    }
    if (!q.newDigest.empty() && !IsHexDigest(q.newDigest)) {
        Notice(m, GBK("新密码无效，个人资料没有修改。"));
        return;
    }
    // A negative face is clamped to 0.
    std::int16_t face = std::max<std::int16_t>(q.face, 0);
    // Without a new password, or without a session to defer on, the account is written here and
    // applied at once.
    if (q.newDigest.empty() || !m.session) {
        ApplyMyInfo(r, m, nick, face, q.newDigest,
                    store_.UpdateAccount(m.id, nick, face, q.newDigest));
        return;
    }
    // Allow counts every attempt, right or wrong, per account.
    if (!passwordChanges_.Allow("u" + std::to_string(m.id))) {
        Notice(m, GBK("修改密码太频繁，请稍后再试。"));
        return;
    }
    if (hashing_ >= kMaxHashing) {
        Notice(m, GBK("服务器忙，请稍后再试。"));
        return;
    }
    // A new password is hashed before it is stored: off the io thread.
    credentials_.Forget(m.id);
    Defer(m.session,
          [self = shared_from_this(), roomId = r.id, id = m.id, nick, face,
           digest = q.newDigest]() -> std::function<void()> {
              // This write runs on a worker, since a new password is hashed before it is stored.
              bool saved = self->store_.UpdateAccount(id, nick, face, digest);
              return [=] {
                  // The room and member are found again by id, since the member may have left
                  // meanwhile. If he is gone but the save worked, his remembered credential is
                  // dropped.
                  Room* room = self->LoadRoom(roomId);
                  if (Member* member = room ? room->Find(id) : nullptr)
                      self->ApplyMyInfo(*room, *member, nick, face, digest, saved);
                  else if (saved)
                      self->credentials_.Forget(id);
              };
          });
}

void Core::ApplyMyInfo(Room& r, Member& m, const std::string& nick, std::int16_t face,
                       const std::string& newDigest, bool saved) {
    // On failure nothing in memory changes, so the member keeps his old nick, face and digest.
    if (!saved) {
        Notice(m, GBK("个人资料保存失败，请稍后再试。"));
        return;
    }
    m.nick = nick;
    m.face = face;
    if (!newDigest.empty()) {
        m.digest = newDigest;
        // Forgotten again after the save, so nothing remembered during the wait survives the
        // change.
        credentials_.Forget(m.id);
    }
    // BroadcastAbout lets a hidden member's change reach only those who may see him.
    BroadcastAbout(r, m, Make(room::UserChangedMsg{m.id, m.nick, m.face}));
    Notice(m, GBK("个人资料修改成功。"));
}

void Core::Handle(Room& r, Member& m, const room::AddFavoriteRoomReq&) {
    // The store's result alone decides which notice the member gets.
    if (store_.AddFavorite(m.id, r.id))
        Notice(m, GBK("已将本房间加入您的收藏。"));
    else
        Notice(m, GBK("收藏房间失败，请稍后再试。"));
}

}  // namespace roomsvc
