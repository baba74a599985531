// Ranks, managers, punishments, chat bans, questions about users and the
// room's settings.
#include "RoomCore.h"
#include "common/NetUtils.h"
#include "room/RoomCommandRules.h"

namespace roomsvc {

namespace {

// Replaces only the first "%s". A format without one comes back unchanged.
std::string Fill(const std::string& format, const std::string& a) {
    std::string out = format;
    if (auto at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, a);
    return out;
}

}  // namespace

void Core::Handle(Room& r, Member& m, const room::QueryUserReq& q) {
    Member* t = r.Find(q.userId);
    // An absent target, or one the sender does not see, gets no reply at all, not even a refusal.
    if (!t || !Sees(m, *t))
        return;
    // A query kind other than Details or Ip is ignored.
    if (q.what == static_cast<std::uint8_t>(room::QueryKind::Details)) {
        if (!rules::MayQueryDetails(m.Role())) {
            NoRight(m);
            return;
        }
        SendTo(m, room::UserDetailsMsg{t->id, t->points, t->gold, t->ip});
    } else if (q.what == static_cast<std::uint8_t>(room::QueryKind::Ip)) {
        if (!rules::MayQueryIp(m.Role(), m.level)) {
            NoRight(m);
            return;
        }
        Notice(m, Who(t->nick, t->id) + GBK(" 的IP地址是: ") + IpToText(t->ip));
    }
}

void Core::SetRole(Room& r, Member& t) {
    // The rank is recomputed from the room's records, and only members who see t are told of it.
    t.roomRole = RoomRank(r, t.id);
    BroadcastAbout(r, t, Make(room::UserRoleMsg{t.id, static_cast<std::uint16_t>(t.Role())}));
}

void Core::Handle(Room& r, Member& m, const room::SetManagerReq& q) {
    Member* t = r.Find(q.userId);
    // A room manager may be appointed while absent. Their rank is then the higher of the account
    // role and the room rank, and an unknown id gets a notice.
    if (q.op == static_cast<std::uint8_t>(room::ManagerOp::AddRoom)) {
        std::int32_t me = m.id;
        bool ownerOrDeputy = me == r.info.OwnerID.Get() || me == r.info.DeputyID1.Get() ||
                             me == r.info.DeputyID2.Get();
        int targetRole = 0;
        if (t) {
            targetRole = t->Role();
        } else if (auto account = store_.Account(q.userId)) {
            targetRole = std::max(account->role, RoomRank(r, q.userId));
        } else {
            Notice(m, GBK("用户不存在。"));
            return;
        }
        // Appointing oneself is refused the same way as a missing right.
        if (q.userId == m.id || !rules::MayAddRoomManager(m.Role(), ownerOrDeputy, targetRole)) {
            NoRight(m);
            return;
        }
        if (!store_.AddRoomManager(r.id, q.userId)) {
            Notice(m, GBK("任命房间管理员失败，请稍后再试。"));
            return;
        }
        // Only a present target needs its live rank updated. An absent one picks it up through
        // RoomRank on entry.
        if (t)
            SetRole(r, *t);
        Notice(m, GBK("已任命房间管理员。"));
        return;
    }
    // Temporary managers exist only in r.tempManagers, so they apply only to present members other
    // than the sender.
    if (!t || t->id == m.id)
        return;
    if (q.op == static_cast<std::uint8_t>(room::ManagerOp::AddTemp)) {
        if (!rules::MayAddTempManager(m.Role(), t->Role())) {
            NoRight(m);
            return;
        }
        r.tempManagers.insert(t->id);
        SetRole(r, *t);
    } else if (q.op == static_cast<std::uint8_t>(room::ManagerOp::RemoveTemp)) {
        // Removing someone who is not a temporary manager is answered as a missing right.
        if (!rules::MayRemoveTempManager(m.Role(), t->Role()) || !r.tempManagers.count(t->id)) {
            NoRight(m);
            return;
        }
        r.tempManagers.erase(t->id);
        SetRole(r, *t);
    }
}

void Core::Handle(Room& r, Member& m, const room::PunishReq& q) {
    if (q.userId == m.id)
        return;
    Member* t = r.Find(q.userId);
    int targetRole = 0;
    if (t) {
        targetRole = t->Role();
    } else if (auto account = store_.Account(q.userId); account && q.mode == 4) {
        targetRole = std::max(account->role, RoomRank(r, q.userId));
    } else {
        Notice(m, GBK("对方已经离开房间。"));
        return;
    }
    if (!rules::MayPunish(q.mode, m.Role(), m.level, targetRole)) {
        NoRight(m);
        return;
    }
    bool stored = true;
    // Modes 2 and 4 blacklist the user and mode 3 bans the IP. Other modes store nothing, so
    // stored stays true and the target is only expelled.
    if (q.mode == 2 || q.mode == 4)
        stored = store_.AddBlacklist(r.id, q.userId);
    if (q.mode == 3)
        stored = store_.AddIpBan(r.id, t->ip);
    // A failed store stops here, before anyone is expelled.
    if (!stored) {
        Notice(m, GBK("操作失败，请稍后再试。"));
        return;
    }
    if (q.mode == 4)
        Notice(m, GBK("已将该用户加入本房间黑名单。"));
    // A blacklisted user who is present leaves as well.
    if (!t)
        return;
    // Name, id and hidden flag are read before Expel, so nothing reads through t after it.
    std::string target = Who(t->nick, t->id), actor = Who(m.nick, m.id);
    std::int32_t id = t->id;
    bool hidden = t->hidden;
    Expel(r, id,
          Fill(q.mode == 4 ? GBK("您已被 %s 加入本房间黑名单。") : GBK("您已被 %s 踢出房间。"),
               actor));
    // Removing a hidden member is not announced to the room.
    if (!hidden)
        PublicNotice(r, target + GBK(" 被 ") + actor + GBK(" 踢出了房间。"));
}

void Core::Handle(Room& r, Member& m, const room::SetBanChatReq& q) {
    Member* t = r.Find(q.userId);
    if (!t || t->id == m.id)
        return;
    if (!rules::MayBanChat(m.Role(), t->Role())) {
        NoRight(m);
        return;
    }
    // At most 30 days; a missing duration means one day.
    std::int64_t ms = q.durationMs > 0 ? q.durationMs : 86400000;
    ms = std::min<std::int64_t>(ms, 30LL * 86400000);
    // A value of 0 lifts the ban. For example, on with durationMs 0 gives now + 86400000, and on
    // with 40 days is capped at now + 2592000000.
    std::int64_t until = q.on ? NowMs() + ms : 0;
    // The ban is saved before the in-memory copy changes, so a failed save leaves the member as
    // they were.
    if (!store_.SetChatBan(r.id, t->id, until)) {
        Notice(m, GBK("操作失败，请稍后再试。"));
        return;
    }
    t->banUntilMs = until;
    BroadcastAbout(r, *t,
                   Make(room::UserBanChatMsg{t->id, static_cast<std::uint8_t>(q.on ? 1 : 0)}));
    // The new ban may end sooner than the pending timer, so the timer is set again.
    ScheduleBanEnd();
}

// One timer serves every room and fires at the earliest banUntilMs. For example, with bans ending
// at now+5000 and now+9000 it waits 5000 ms, and EndChatBans then clears the first and sets the
// timer for the second. An end already past gives a delay of 0.
void Core::ScheduleBanEnd() {
    std::int64_t first = 0;
    for (auto& [id, r] : rooms_)
        for (auto& [uid, m] : r.members)
            if (m.banUntilMs > 0 && (first == 0 || m.banUntilMs < first))
                first = m.banUntilMs;
    // The old wait is cancelled first, so at most one is pending. A cancelled wait gets an error
    // code and the handler skips it.
    banEnd_.cancel();
    if (first == 0 || stopped_)
        return;
    banEnd_.expires_after(std::chrono::milliseconds(std::max<std::int64_t>(first - NowMs(), 0)));
    // The handler holds only a weak pointer, so the timer does not keep the Core alive. Once the
    // Core is gone it does nothing.
    banEnd_.async_wait([weak = weak_from_this()](const asio::error_code& ec) {
        if (auto self = weak.lock(); self && !ec)
            self->EndChatBans();
    });
}

void Core::EndChatBans() {
    const std::int64_t now = NowMs();
    for (auto& [id, r] : rooms_)
        for (auto& [uid, m] : r.members)
            if (m.banUntilMs > 0 && m.banUntilMs <= now) {
                m.banUntilMs = 0;
                BroadcastAbout(r, m, Make(room::UserBanChatMsg{m.id, 0}));
            }
    ScheduleBanEnd();
}

void Core::Handle(Room& r, Member& m, const room::ModifyRoomInfoReq& q) {
    // The same rights the settings dialog enables its controls by: a request
    // touching anything the sender's rank may not change is refused whole.
    if (!rules::MayChangeRoomInfo(r.info, q.info, q.infoChanged != 0, m.Role(), m.level)) {
        NoRight(m);
        return;
    }
    // The changes are built on copies, so a failed save leaves r.info and r.texts untouched.
    TRoomInfo info = r.info;
    TRoomTexts texts = r.texts;
    std::optional<std::string> newPassword;
    if (q.infoChanged) {
        const TRoomInfo& in = q.info;
        // A name that is blank after trimming keeps the old name.
        std::string name = TrimBlanks(in.RoomName.Get());
        if (!name.empty())
            info.RoomName.Set(name);
        // Only the site master gets past the check above with a new agent number.
        info.OwnerID = in.OwnerID;
        info.DeputyID1 = in.DeputyID1;
        info.DeputyID2 = in.DeputyID2;
        info.DeputyID3 = in.DeputyID3;
        info.DeputyID4 = in.DeputyID4;
        // Only these five gift speeds are taken. Any other value keeps the current speed.
        int speed = in.GiftSpeed.Get();
        if (speed == 200 || speed == 100 || speed == 66 || speed == 40 || speed == 20)
            info.GiftSpeed.Set(speed);
        // Every switch is stored as 0 or 1, whatever byte the client sent.
        auto flag = [](unsigned char v) { return static_cast<unsigned char>(v ? 1 : 0); };
        info.AllowDice = flag(in.AllowDice);
        info.FreePublicMic = flag(in.FreePublicMic);
        info.FreePrivateMic = flag(in.FreePrivateMic);
        info.RoomClosed = flag(in.RoomClosed);
        info.AllowColorWord = flag(in.AllowColorWord);
        info.AllowPublicChat = flag(in.AllowPublicChat);
        info.AllowPrivateChat = flag(in.AllowPrivateChat);
        info.AllowRoomNotice = flag(in.AllowRoomNotice);
        info.ShowEnterLeave = flag(in.ShowEnterLeave);
        std::string password = in.Password.Get();
        // Turning the password off passes an empty string to SaveRoom only when one was set
        // before. Otherwise newPassword stays empty and nothing about the password is saved.
        if (!in.HasPassword) {
            if (r.info.HasPassword)
                newPassword = std::string();
            info.HasPassword = 0;
        } else if (!password.empty()) {
            newPassword = password;
            info.HasPassword = 1;
        } else {
            // Asked for a password without giving one: keep whatever was set.
            info.HasPassword = r.passwordHash.empty() ? 0 : 1;
        }
    }
    if (q.textsChanged) {
        texts.Greeting.Set(q.texts.Greeting.Get());
        texts.Notice1.Set(q.texts.Notice1.Get());
        texts.Notice2.Set(q.texts.Notice2.Get());
        texts.Notice3.Set(q.texts.Notice3.Get());
    }
    std::string newHash;
    // SaveRoom fills newHash only when newPassword is set, and that is the only case that reads
    // it.
    if (!store_.SaveRoom(r.id, info, q.infoChanged, newPassword, texts, q.textsChanged, &newHash)) {
        Notice(m, GBK("房间设置保存失败，请稍后再试。"));
        return;
    }
    // This is worked out before r.info is replaced. Only a change from open to closed expels
    // anyone.
    bool closing = !r.info.RoomClosed && info.RoomClosed;
    r.info = info;
    r.texts = texts;
    if (newPassword) {
        r.passwordHash = newHash;
        r.verifiedPassword = *newPassword;
    }
    // Deputies may have changed.
    for (auto& [id, other] : r.members) {
        // Only members whose rank actually changed are announced.
        int before = other.Role();
        other.roomRole = RoomRank(r, id);
        if (other.Role() != before)
            BroadcastAbout(r, other,
                           Make(room::UserRoleMsg{id, static_cast<std::uint16_t>(other.Role())}));
    }
    for (auto& [id, other] : r.members) {
        // Each member gets the settings through InfoFor, a view built for that member.
        SendTo(other, room::RoomSettingsMsg{InfoFor(r, other), r.texts});
        if (q.textsChanged)
            SendRoomTexts(r, other);
    }
    Notice(m, GBK("房间设置已保存。"));
    if (closing) {
        // The ids are collected first, so the walk over r.members ends before any Expel call runs.
        std::vector<std::int32_t> out;
        for (auto& [id, other] : r.members)
            if (!rules::MayEnterClosed(other.Role()))
                out.push_back(id);
        for (std::int32_t id : out)
            Expel(r, id, GBK("本房间已关闭。"));
    }
}

void Core::ResetCityRanks() {
    // Every member of every room gets the reset message.
    BroadcastAll(Make(room::RankResetMsg{}));
}

}  // namespace roomsvc
