/*
 * Turns gift, cheque, point-exchange and seal requests from room users into ledger work and sends
 * the results back to the rooms. Each Handle checks what it can on the service's thread: the
 * receiver is present, and for gifts the room's pace. It refuses at once, or hands the ledger call
 * to run_, whose completion goes through Answer. Answer confirms or refuses the request, and only
 * an outcome applied now goes on to the balance updates and broadcasts. lastGift_ is the pacing
 * state shared by a gift's check and its completion.
 */
#include "ledger/GiftDesk.h"

#include <filesystem>

#include "common/GbkText.h"
#include "common/TextUtils.h"

namespace ledger {

// Resolves the running executable through the /proc/self/exe link. For /opt/chat/bin/server it
// returns "/opt/chat/bin/", and if the link can't be read it falls back to "./".
std::string ProgramFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("./") : exe.parent_path().string() + "/";
}

namespace {

// Converts a UTF-8 literal to GBK, the encoding nicknames and user-facing texts use in this code.
std::string G(const char* utf8) {
    return Utf8ToGbk(utf8);
}

}  // namespace

// ledger_ is declared after store_, prices_ and nowMs_, so those are already built when it is
// handed them. The catalogue is loaded in the body afterwards, into the same prices_ object the
// ledger holds.
TGiftDesk::TGiftDesk(ILedgerStore& store, IGiftRooms& rooms, const std::string& catalogueFolder,
                     std::function<std::int64_t()> nowMs, TLedgerRunner run, TRandomSource random)
    : rooms_(rooms),
      store_(store),
      nowMs_(std::move(nowMs)),
      run_(std::move(run)),
      ledger_(store_, prices_, nowMs_, std::move(random)) {
    prices_.Load(catalogueFolder);
}

void TGiftDesk::Notice(std::int32_t user, const std::string& text) {
    rooms_.SendToUser(user, room::Encode(room::NoticeMsg{text, 0}));
}

// Applied and Repeated both confirm the request with 1, but only Applied returns true. A retried
// request is therefore not broadcast or recorded a second time. Refused sends the refusal text as
// a notice before the 0 answer, and any other result returns false without answering.
bool TGiftDesk::Answer(std::int32_t, const TGiftMember& payer, std::uint64_t request,
                       const TOutcome& out) {
    switch (out.result) {
        case TOutcome::TResult::Applied:
            rooms_.SendToUser(payer.id, room::Encode(room::RequestDoneMsg{request, 1}));
            return true;
        case TOutcome::TResult::Repeated:
            // Applied before (the answer was lost with a connection): only
            // the answer again.
            rooms_.SendToUser(payer.id, room::Encode(room::RequestDoneMsg{request, 1}));
            return false;
        case TOutcome::TResult::Refused:
            Notice(payer.id, out.refusal);
            rooms_.SendToUser(payer.id, room::Encode(room::RequestDoneMsg{request, 0}));
            return false;
    }
    return false;
}

void TGiftDesk::Refuse(const TGiftMember& payer, std::uint64_t request, const std::string& text) {
    // Through the ledger's queue: after the payer's earlier requests, and a
    // retry of one applied before is answered as done whatever changed since.
    run_([this, payer = payer.id, request,
          text] { return ledger_.RefuseUnlessApplied(request, payer, text); },
         [this, payer, request](const TOutcome& out) { Answer(0, payer, request, out); });
}

// The same encoded record goes to both giver and receiver.
void TGiftDesk::Record(const TGiftMember& giver, const TGiftMember& receiver, std::int32_t gift,
                       std::int32_t count, const TOutcome& out) {
    room::GiftRecordMsg record{giver.id,      receiver.id, giver.nick,   receiver.nick, gift,
                               out.giftClass, count,       out.giftName, out.cost,      out.gain};
    const std::string encoded = room::Encode(record);
    rooms_.SendToUser(giver.id, encoded);
    rooms_.SendToUser(receiver.id, encoded);
}

// The receiver is copied as it was at check time, and that copy is what the completion shows in
// the gift line.
void TGiftDesk::Handle(std::int32_t room, std::int32_t giftSpeedMs, const TGiftMember& giver,
                       const room::SendGiftReq& q) {
    const auto receiver = rooms_.Present(room, q.toUser);
    if (!receiver) {
        Refuse(giver, q.requestId, G("对方不在房间里，赠送失败。"));
        return;
    }
    const std::int64_t now = nowMs_();
    const std::pair key{room, giver.id};
    // operator[] inserts 0 for a (room, giver) pair not seen before, and 0 counts as having no
    // earlier gift. The reference stays valid because std::map does not move its nodes.
    std::int64_t& last = lastGift_[key];
    // With giftSpeedMs 3000, a gift at 12000 after one at 10000 has 2000 < 3000 and is refused. A
    // refusal here leaves last unchanged.
    if (last != 0 && now - last < giftSpeedMs) {
        Refuse(giver, q.requestId, G("本房间送礼速度有限制，请稍后再送。"));
        return;
    }
    const std::int64_t before = last;
    // The time is stamped before the ledger runs, so a second gift queued right behind this one is
    // already paced against it.
    last = now;
    run_(
        [this, giver = giver.id, q] {
            return ledger_.Give(q.requestId, giver, q.toUser, q.giftId, q.count, q.world != 0);
        },
        [this, room, giver, receiver = *receiver, q, key, now, before](const TOutcome& out) {
            if (Answer(room, giver, q.requestId, out)) {
                Gave(room, giver, receiver, q, out);
                return;
            }
            // A gift not given does not hold the next one back.
            auto it = lastGift_.find(key);
            // The earlier time is restored only if the entry still holds this gift's stamp. A
            // later gift that has since stamped its own time keeps it.
            if (it != lastGift_.end() && it->second == now)
                it->second = before;
        });
}

// Runs only for a gift applied now. Both balances are updated first, then the gift line goes to
// every room for a world gift or to this room otherwise. The optional top-gift tip and
// lucky-reward notice follow, with nicknames and gift names HTML-escaped, and the giver and
// receiver records come last.
void TGiftDesk::Gave(std::int32_t room, const TGiftMember& giver, const TGiftMember& receiver,
                     const room::SendGiftReq& q, const TOutcome& out) {
    rooms_.BalanceChanged(giver.id, out.payer);
    rooms_.BalanceChanged(q.toUser, out.other);
    room::GiftLineMsg line{giver.AsParty(), receiver.AsParty(), q.giftId, q.count,
                           out.giftName,    q.message,          q.world,  room};
    const std::string encoded = room::Encode(line);
    if (q.world)
        rooms_.SendToAllRooms(encoded);
    else
        rooms_.SendToRoom(room, encoded);
    if (out.top)
        rooms_.SendToRoom(room, room::Encode(room::RollingTipMsg{
                                    HtmlEscapeLine(giver.nick) + G(" 送出了本站最贵重的礼物 ") +
                                        HtmlEscapeLine(out.giftName) + G("！"),
                                    0}));
    if (out.luckyTimes > 0)
        rooms_.SendToRoom(room, room::Encode(room::NoticeMsg{
                                    G("恭喜") + HtmlEscapeLine(giver.nick) + G("送出") +
                                        HtmlEscapeLine(out.giftName) + G("获得") +
                                        std::to_string(out.luckyTimes) + G("倍奖励，共") +
                                        std::to_string(out.luckyReward) + G("金币！"),
                                    1}));
    Record(giver, receiver, q.giftId, q.count, out);
}

// A cheque whose confirmed nickname no longer matches the present user is refused, just as if that
// user were absent.
void TGiftDesk::Handle(std::int32_t room, const TGiftMember& giver, const room::SendChequeReq& q) {
    // Only to the user the giver confirmed: present, under that nickname.
    const auto receiver = rooms_.Present(room, q.toUser);
    if (!receiver || receiver->nick != q.toNick) {
        Refuse(giver, q.requestId, G("接收支票的用户不在房间里。"));
        return;
    }
    run_([this, giver = giver.id,
          q] { return ledger_.Cheque(q.requestId, giver, q.toUser, q.giftId, q.amount); },
         [this, room, giver, receiver = *receiver, q](const TOutcome& out) {
             if (!Answer(room, giver, q.requestId, out))
                 return;
             rooms_.BalanceChanged(giver.id, out.payer);
             rooms_.BalanceChanged(q.toUser, out.other);
             // In the room line the amount takes the place of the gift count. The record always
             // uses a count of 1, and no world broadcast is made.
             rooms_.SendToRoom(room, room::Encode(room::GiftLineMsg{giver.AsParty(),
                                                                    receiver.AsParty(),
                                                                    q.giftId,
                                                                    q.amount,
                                                                    out.giftName + G("(万金币)"),
                                                                    {},
                                                                    0,
                                                                    room}));
             Record(giver, receiver, q.giftId, 1, out);
         });
}

void TGiftDesk::Handle(std::int32_t room, const TGiftMember& giver,
                       const room::ExchangePointsReq& q) {
    // Only the giver's balance changes here. The notice reads the new gold from out.payer.
    run_([this, giver = giver.id, level = static_cast<std::int16_t>(giver.level),
          q] { return ledger_.Exchange(q.requestId, giver, q.points, level); },
         [this, room, giver, q](const TOutcome& out) {
             if (!Answer(room, giver, q.requestId, out))
                 return;
             rooms_.BalanceChanged(giver.id, out.payer);
             Notice(giver.id,
                    G("积分兑换成功，您现在有 ") + std::to_string(out.payer.gold) + G(" 金币。"));
         });
}

// Shows the seal now and schedules a check at its expiry. When the check runs it reads the store
// again and clears the seal only if none is current. A seal renewed or replaced in between
// therefore stays shown, and the extra timers do no harm.
void TGiftDesk::Stamp(std::int32_t user, const TSeal& seal) {
    rooms_.SealChanged(user, seal.key);
    rooms_.After(seal.untilMs - nowMs_(), [this, user] {
        // A newer seal or a clearing may have come in between.
        if (!store_.CurrentSeal(user, nowMs_()))
            rooms_.SealChanged(user, 0);
    });
}

void TGiftDesk::Handle(std::int32_t room, const TGiftMember& giver, const room::SendSealReq& q) {
    if (!rooms_.Present(room, q.toUser)) {
        Refuse(giver, q.requestId, G("对方不在房间里。"));
        return;
    }
    run_([this, giver = giver.id,
          q] { return ledger_.Seal(q.requestId, giver, q.toUser, q.sealKey); },
         [this, room, giver, q](const TOutcome& out) {
             if (!Answer(room, giver, q.requestId, out))
                 return;
             rooms_.BalanceChanged(giver.id, out.payer);
             Stamp(q.toUser, out.seal);
         });
}

void TGiftDesk::Handle(std::int32_t room, const TGiftMember& giver, const room::ClearSealReq& q) {
    if (!rooms_.Present(room, q.toUser)) {
        Refuse(giver, q.requestId, G("对方不在房间里。"));
        return;
    }
    run_([this, giver = giver.id, q] { return ledger_.ClearSeal(q.requestId, giver, q.toUser); },
         [this, room, giver, q](const TOutcome& out) {
             if (!Answer(room, giver, q.requestId, out))
                 return;
             rooms_.BalanceChanged(giver.id, out.payer);
             // Clearing is shown at once with key 0. Any expiry timer still pending then finds no
             // current seal and only repeats the 0.
             rooms_.SealChanged(q.toUser, 0);
         });
}

void TGiftDesk::Spend(std::int32_t room, std::int32_t user, std::int32_t amount,
                      std::string shortOfGold, std::function<void(const TOutcome&)> done) {
    run_(
        [this, room, user, amount, shortOfGold = std::move(shortOfGold)] {
            return ledger_.Spend(user, amount, room, shortOfGold);
        },
        [this, user, done = std::move(done)](const TOutcome& out) {
            // The balance is pushed before done runs, which is why done can rely on the user
            // already having it. A refused spend changes nothing and leaves any message to done.
            if (out.Applied())
                rooms_.BalanceChanged(user, out.payer);
            done(out);
        });
}

// Reads the store directly on the caller's thread. Each entry with a current seal also schedules a
// new expiry check through Stamp.
std::int32_t TGiftDesk::SealOf(std::int32_t user) {
    const auto seal = store_.CurrentSeal(user, nowMs_());
    if (!seal)
        return 0;
    Stamp(user, *seal);
    return seal->key;
}

}  // namespace ledger
