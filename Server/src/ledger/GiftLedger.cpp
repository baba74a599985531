#include "ledger/GiftLedger.h"

#include <limits>

#include "common/GbkText.h"

namespace ledger {

namespace {

TOutcome Refuse(const char* utf8) {
    TOutcome o;
    o.result = TOutcome::TResult::Refused;
    o.refusal = Utf8ToGbk(utf8);
    return o;
}

constexpr std::int64_t kMaxBalance = std::numeric_limits<std::int32_t>::max();

}  // namespace

TGiftLedger::TGiftLedger(ILedgerStore& store, const TLedgerPrices& prices,
                         std::function<std::int64_t()> nowMs)
    : store_(store), prices_(prices), nowMs_(std::move(nowMs)) {}

TOutcome TGiftLedger::Apply(std::uint64_t request, std::int32_t payer, const TMove& move,
                            const std::function<void(ILedgerTransaction&)>& extra) {
    TOutcome out;
    const bool committed = store_.Transact([&](ILedgerTransaction& tx) {
        if (tx.Applied(payer, request)) {
            out.result = TOutcome::TResult::Repeated;
            return false;
        }
        auto mine = tx.Balance(payer);
        if (!mine) {
            out = Refuse("用户不存在。");
            return false;
        }
        std::optional<TBalance> theirs;
        if (move.other != 0) {
            theirs = tx.Balance(move.other);
            if (!theirs) {
                out = Refuse("接收用户不存在。");
                return false;
            }
        }
        if (mine->gold < move.cost) {
            out = Refuse("您的金币不足，操作失败。");
            return false;
        }
        if (mine->points < move.payerPoints) {
            out = Refuse("兑换的积分不能超过现有礼品积分！");
            return false;
        }
        const std::int64_t myGold = std::int64_t(mine->gold) - move.cost + move.payerGold;
        const std::int64_t myPoints = std::int64_t(mine->points) - move.payerPoints;
        if (myGold > kMaxBalance) {
            out = Refuse("金币数额超出范围。");
            return false;
        }
        mine->gold = static_cast<std::int32_t>(myGold);
        mine->points = static_cast<std::int32_t>(myPoints);
        tx.SetBalance(payer, *mine);
        if (theirs) {
            const std::int64_t gold = std::int64_t(theirs->gold) + move.goldGained;
            const std::int64_t points = std::int64_t(theirs->points) + move.pointsGained;
            if (gold > kMaxBalance || points > kMaxBalance) {
                out = Refuse("对方的金币或积分已达上限。");
                return false;
            }
            theirs->gold = static_cast<std::int32_t>(gold);
            theirs->points = static_cast<std::int32_t>(points);
            tx.SetBalance(move.other, *theirs);
        }
        TLedgerRow row;
        row.request = request;
        row.user = payer;
        row.op = move.op;
        row.other = move.other;
        row.item = move.item;
        row.count = move.count;
        row.cost = move.cost;
        row.goldGained = move.goldGained + move.payerGold;
        row.pointsGained = move.pointsGained - move.payerPoints;
        row.atMs = nowMs_();
        tx.Write(row);
        if (extra)
            extra(tx);
        out.result = TOutcome::TResult::Applied;
        out.payer = *mine;
        if (theirs)
            out.other = *theirs;
        return true;
    });
    if (out.result == TOutcome::TResult::Applied && !committed)
        return Refuse("服务器忙，请稍后再试。");
    return out;
}

TOutcome TGiftLedger::Give(std::uint64_t request, std::int32_t giver, std::int32_t receiver,
                           std::int32_t giftId, std::int32_t count, bool world) {
    const TGiftInfo* gift = prices_.Gift(giftId, world);
    if (!gift)
        return Refuse("没有这种礼物，赠送失败。");
    if (gift->Kind == kGiftKindCheque)
        return Refuse("支票请用支票对话框赠送。");
    if (count <= 0)
        return Refuse("礼物数量必须大于0。");
    if (receiver == giver)
        return Refuse("不能给自己赠送礼物。");
    const std::int64_t cost = std::int64_t(gift->Price) * count;
    if (cost > kMaxBalance)
        return Refuse("您的金币不足，操作失败。");
    const bool gold = !world && gift->Group == kCurrencyGroup;
    TMove move{TOperation::Gift, receiver, giftId, count, cost};
    (gold ? move.goldGained : move.pointsGained) = cost;
    TOutcome out = Apply(request, giver, move);
    out.giftClass = gold ? kClassGold : kClassPoints;
    out.giftName = gift->Name;
    out.cost = static_cast<std::int32_t>(cost);
    out.gain = static_cast<std::int32_t>(cost);
    out.top = gift->Price >= prices_.TopPrice() && gift->Price > 0;
    return out;
}

TOutcome TGiftLedger::Cheque(std::uint64_t request, std::int32_t giver, std::int32_t receiver,
                             std::int32_t giftId, std::int32_t amount) {
    const TGiftInfo* gift = prices_.Gift(giftId, false);
    if (!gift || gift->Kind != kGiftKindCheque)
        return Refuse("没有这种支票，赠送失败。");
    if (amount < 50 || amount > 5000)
        return Refuse("支票金额只能是50到5000万。");
    if (receiver == giver)
        return Refuse("不能给自己开支票。");
    const std::int64_t cost = amount * kChequeUnit;
    TMove move{TOperation::Cheque, receiver, giftId, 1, cost};
    move.goldGained = cost;
    TOutcome out = Apply(request, giver, move);
    out.giftClass = kClassCheque;
    out.giftName = gift->Name;
    out.cost = static_cast<std::int32_t>(cost);
    out.gain = static_cast<std::int32_t>(cost);
    return out;
}

TOutcome TGiftLedger::Exchange(std::uint64_t request, std::int32_t user, std::int32_t points,
                               std::int16_t level) {
    if (level <= 1009)
        return Refuse("注册用户暂时无法使用此功能，请升级成VIP用户！");
    if (points < kExchangeMinimum)
        return Refuse("积分大于1000才能兑换！");
    TMove move{TOperation::Exchange};
    move.payerPoints = points;
    move.payerGold = std::int64_t(points) * kExchangePercent / 100;
    return Apply(request, user, move);
}

TOutcome TGiftLedger::Seal(std::uint64_t request, std::int32_t giver, std::int32_t target,
                           std::int32_t sealKey) {
    const TSealPrice* seal = prices_.Seal(sealKey);
    if (!seal)
        return Refuse("没有这种印章。");
    TMove move{TOperation::Seal, target, sealKey, 1, seal->price};
    const TSeal stamped{sealKey, nowMs_() + std::int64_t(seal->minutes) * 60000};
    TOutcome out =
        Apply(request, giver, move, [&](ILedgerTransaction& tx) { tx.SetSeal(target, stamped); });
    out.seal = stamped;
    out.cost = seal->price;
    return out;
}

TOutcome TGiftLedger::ClearSeal(std::uint64_t request, std::int32_t giver, std::int32_t target) {
    if (!store_.CurrentSeal(target, nowMs_()))
        return Refuse("该用户没有印章。");
    TMove move{TOperation::ClearSeal, target, 0, 1, kClearSealPrice};
    TOutcome out =
        Apply(request, giver, move, [&](ILedgerTransaction& tx) { tx.ClearSeal(target); });
    out.cost = kClearSealPrice;
    return out;
}

}  // namespace ledger
