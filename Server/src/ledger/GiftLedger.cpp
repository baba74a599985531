/*
 * Turns each operation (gift, cheque, points exchange, seal, seal clearing, spend) into one
 * LedgerTransfer and passes it to Apply, which checks and writes the balances in a single store
 * transaction. Operations that need more work in the same transaction pass an extra step; for
 * lucky gifts, this step runs DrawLucky. A TOutcome comes back as Applied, Repeated or Refused.
 * Callers then fill in its display fields. Time comes from the injected nowMs_ and chance from
 * random_, and both are used only inside these methods.
 */
#include "ledger/GiftLedger.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <random>

#include "common/GbkText.h"

namespace ledger {

namespace {

// Every other field keeps its default, so a refusal carries no balances, cost or gift name.
TOutcome Refuse(const char* utf8) {
    TOutcome o;
    o.result = TOutcome::TResult::Refused;
    o.refusal = Utf8ToGbk(utf8);
    return o;
}

// Balances are computed in int64 and must end at or below 2,147,483,647, so that they fit back
// into the int32 fields of TBalance.
constexpr std::int64_t kMaxBalance = std::numeric_limits<std::int32_t>::max();

// Returns a reference to whichever local holds currency c, so one expression can test, debit or
// credit the right slot.
std::int64_t& In(Currency c, std::int64_t& gold, std::int64_t& points) {
    return c == Currency::Gold ? gold : points;
}

// payerCurrency is not set here and keeps LedgerTransfer's own default; Exchange overwrites it
// afterwards.
LedgerTransfer Paid(const char* reason, std::int32_t payer, std::int64_t debit, std::int32_t payee,
                    Currency payeeCurrency, std::int64_t credit, std::int32_t item,
                    std::int32_t count) {
    LedgerTransfer t;
    t.payer = payer;
    t.debit = debit;
    t.payee = payee;
    t.payeeCurrency = payeeCurrency;
    t.credit = credit;
    t.reason = reason;
    t.itemId = item;
    t.count = count;
    return t;
}

}  // namespace

// Walks the rows in order and returns the first whose cumulative bound exceeds the roll: roll 50
// gives 500, roll 5,000 gives 10, roll 200,000 gives 0.
std::int32_t LuckyTimes(std::uint32_t roll) {
    for (const TLuckyOdds& o : kLuckyOdds)
        if (roll < o.below)
            return o.times;
    return 0;
}

TRandomSource SystemRandom() {
    // The engine sits in a shared_ptr so the returned function can be copied while every copy
    // advances one engine, which is seeded once.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

TGiftLedger::TGiftLedger(ILedgerStore& store, const TLedgerPrices& prices,
                         std::function<std::int64_t()> nowMs, TRandomSource random)
    : store_(store), prices_(prices), nowMs_(std::move(nowMs)), random_(std::move(random)) {}

// The checks run in a fixed order (repeat, payer exists, receiver exists, funds, overflow), and
// nothing is written until all of them pass. Checking for a repeat first means a replayed request
// is answered Repeated even if the balances have changed since. Any false from the body leaves the
// transaction uncommitted.
TOutcome TGiftLedger::Apply(std::uint64_t request, const LedgerTransfer& t, const TExtra& extra) {
    TOutcome out;
    const bool committed = store_.Transact([&](ILedgerTransaction& tx) {
        if (tx.Applied(t.payer, request)) {
            out.result = TOutcome::TResult::Repeated;
            return false;
        }
        auto mine = tx.Balance(t.payer);
        if (!mine) {
            out = Refuse("用户不存在。");
            return false;
        }
        // An exchange pays the payer himself, in the other currency.
        const bool self = t.payee == t.payer;
        std::optional<TBalance> theirs;
        // Payee 0 means no receiving account: the credit goes into locals that are never stored,
        // so it leaves circulation.
        if (t.payee != 0 && !self && !(theirs = tx.Balance(t.payee))) {
            out = Refuse("接收用户不存在。");
            return false;
        }
        std::int64_t myGold = mine->gold, myPoints = mine->points;
        // The debit is tested before it is subtracted, so the payer's stored balance never goes
        // below zero.
        if (In(t.payerCurrency, myGold, myPoints) < t.debit) {
            out = Refuse(t.payerCurrency == Currency::Gold ? "您的金币不足，操作失败。"
                                                           : "兑换的积分不能超过现有礼品积分！");
            return false;
        }
        In(t.payerCurrency, myGold, myPoints) -= t.debit;
        std::int64_t theirGold = theirs ? theirs->gold : 0;
        std::int64_t theirPoints = theirs ? theirs->points : 0;
        if (self)
            In(t.payeeCurrency, myGold, myPoints) += t.credit;
        else
            In(t.payeeCurrency, theirGold, theirPoints) += t.credit;
        // For an exchange both the debit and the credit land on the payer, so this one check
        // covers the points and the gold.
        if (myGold > kMaxBalance || myPoints > kMaxBalance) {
            out = Refuse("金币数额超出范围。");
            return false;
        }
        if (theirGold > kMaxBalance || theirPoints > kMaxBalance) {
            out = Refuse("对方的金币或积分已达上限。");
            return false;
        }
        // The two checks above keep each value at or below kMaxBalance and non-negative, so the
        // casts preserve it.
        out.payer = {static_cast<std::int32_t>(myGold), static_cast<std::int32_t>(myPoints)};
        tx.SetBalance(t.payer, out.payer);
        if (theirs) {
            out.other = {static_cast<std::int32_t>(theirGold),
                         static_cast<std::int32_t>(theirPoints)};
            tx.SetBalance(t.payee, out.other);
        }
        // This entry carries the request number that later Applied calls look for.
        tx.Write({request, t, nowMs_()});
        // Runs after the balances and the entry are written, so a false here abandons them too,
        // with the refusal the step set.
        if (extra && !extra(tx, out))
            return false;
        out.result = TOutcome::TResult::Applied;
        return true;
    });
    // Only a body that reached Applied returns true; if the store then fails to commit, busy is
    // reported instead of success. Repeated and Refused outcomes pass through unchanged.
    if (out.result == TOutcome::TResult::Applied && !committed)
        return Refuse("服务器忙，请稍后再试。");
    return out;
}

// kFair = 4,294 × 1,000,000 = 4,294,000,000. Raw values from there to 4,294,967,295 are drawn
// again, so each result from 0 to 999,999 comes from exactly 4,294 raw values.
std::uint32_t TGiftLedger::Roll() {
    // Rolls past the last whole multiple of kLuckyRolls would favour the
    // low numbers (the prizes); they are drawn again.
    constexpr std::uint64_t kFair =
        (std::uint64_t(1) << 32) / kLuckyRolls * std::uint64_t(kLuckyRolls);
    std::uint32_t r = random_();
    while (r >= kFair)
        r = random_();
    return r % kLuckyRolls;
}

void TGiftLedger::DrawLucky(ILedgerTransaction& tx, const LedgerTransfer& gift, TOutcome& out) {
    // Runs inside the gift's transaction, after Apply has written the giver's debited balance into
    // out.payer.
    const std::int32_t times = LuckyTimes(Roll());
    if (times == 0)
        return;
    // The reward never carries the balance past what it can hold.
    const std::int64_t reward =
        std::min<std::int64_t>(gift.debit * times, kMaxBalance - out.payer.gold);
    if (reward <= 0)
        return;
    out.payer.gold += static_cast<std::int32_t>(reward);
    tx.SetBalance(gift.payer, out.payer);
    // Paid by nobody: the house mints it.
    tx.Write({std::nullopt,
              Paid("lucky", 0, 0, gift.payer, Currency::Gold, reward, gift.itemId, times),
              nowMs_()});
    out.luckyTimes = times;
    out.luckyReward = reward;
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
    // The product is taken in int64: a price of 1,000 times 3,000,000 is 3,000,000,000, which is
    // above kMaxBalance and is refused before any store access.
    const std::int64_t cost = std::int64_t(gift->Price) * count;
    if (cost > kMaxBalance)
        return Refuse("您的金币不足，操作失败。");
    // World gifts always move points; only gifts of the currency group move gold.
    const bool gold = !world && gift->Group == kCurrencyGroup;
    const LedgerTransfer t = Paid("gift", giver, cost, receiver,
                                  gold ? Currency::Gold : Currency::Points, cost, giftId, count);
    // cost > 0 keeps free gifts out of the draw; the reward would be 0 anyway.
    const bool lucky = !world && gift->Group == kLuckyGroup && cost > 0;
    TOutcome out = Apply(request, t, [&](ILedgerTransaction& tx, TOutcome& o) {
        if (lucky)
            DrawLucky(tx, t, o);
        return true;
    });
    // These fields are filled whatever the result, so callers must check result before using them.
    out.giftClass = gold ? kClassGold : kClassPoints;
    out.giftName = gift->Name;
    out.cost = static_cast<std::int32_t>(cost);
    out.gain = static_cast<std::int32_t>(cost);
    // A price of 0 never counts as top, even when every catalogue price is 0 and TopPrice() is
    // therefore 0.
    out.top = gift->Price >= prices_.TopPrice() && gift->Price > 0;
    return out;
}

TOutcome TGiftLedger::Cheque(std::uint64_t request, std::int32_t giver, std::int32_t receiver,
                             std::int32_t giftId, std::int32_t amount) {
    const TGiftInfo* gift = prices_.Gift(giftId, false);
    if (!gift || gift->Kind != kGiftKindCheque)
        return Refuse("没有这种支票，赠送失败。");
    // The amount is counted in kChequeUnit: 50 gives 500,000 gold and 5,000 gives 50,000,000.
    if (amount < 50 || amount > 5000)
        return Refuse("支票金额只能是50到5000万。");
    if (receiver == giver)
        return Refuse("不能给自己开支票。");
    const std::int64_t cost = amount * kChequeUnit;
    TOutcome out =
        Apply(request, Paid("cheque", giver, cost, receiver, Currency::Gold, cost, giftId, 1));
    out.giftClass = kClassCheque;
    out.giftName = gift->Name;
    out.cost = static_cast<std::int32_t>(cost);
    out.gain = static_cast<std::int32_t>(cost);
    return out;
}

TOutcome TGiftLedger::Exchange(std::uint64_t request, std::int32_t user, std::int32_t points,
                               std::int16_t level) {
    // Only level codes above 1009 may exchange.
    if (level <= 1009)
        return Refuse("注册用户暂时无法使用此功能，请升级成VIP用户！");
    if (points < kExchangeMinimum)
        return Refuse("积分大于1000才能兑换！");
    // 1,000 points give 1,000 × 90 / 100 = 900 gold. Payee equals payer, so Apply credits the same
    // account.
    LedgerTransfer t = Paid("exchange", user, points, user, Currency::Gold,
                            std::int64_t(points) * kExchangePercent / 100, 0, 0);
    t.payerCurrency = Currency::Points;
    return Apply(request, t);
}

TOutcome TGiftLedger::Seal(std::uint64_t request, std::int32_t giver, std::int32_t target,
                           std::int32_t sealKey) {
    const TSealPrice* seal = prices_.Seal(sealKey);
    if (!seal)
        return Refuse("没有这种印章。");
    // The expiry is computed once, before the transaction, so the stored seal and out.seal agree;
    // 50 minutes adds 3,000,000 ms.
    const TSeal stamped{sealKey, nowMs_() + std::int64_t(seal->minutes) * 60000};
    TOutcome out =
        Apply(request, Paid("seal", giver, seal->price, target, Currency::Gold, 0, sealKey, 1),
              [&](ILedgerTransaction& tx, TOutcome&) {
                  tx.SetSeal(target, stamped);
                  return true;
              });
    out.seal = stamped;
    out.cost = seal->price;
    return out;
}

TOutcome TGiftLedger::ClearSeal(std::uint64_t request, std::int32_t giver, std::int32_t target) {
    TOutcome out =
        Apply(request, Paid("clear_seal", giver, kClearSealPrice, target, Currency::Gold, 0, 0, 1),
              [&](ILedgerTransaction& tx, TOutcome& o) {
                  // The seal is checked inside the transaction, after the fee was taken, so this
                  // refusal also rolls the fee back.
                  if (!tx.Seal(target, nowMs_())) {
                      o = Refuse("该用户没有印章。");
                      return false;
                  }
                  tx.ClearSeal(target);
                  return true;
              });
    out.cost = kClearSealPrice;
    return out;
}

TOutcome TGiftLedger::Spend(std::int32_t user, std::int32_t amount, std::int32_t roomId,
                            const std::string& shortOfGold) {
    // Has no request number, so there is no Applied check, and the entry is written without one.
    if (amount < 0)
        return Refuse("金币数额超出范围。");
    LedgerTransfer t = Paid("spend", user, amount, 0, Currency::Gold, 0, 0, 0);
    t.roomId = roomId;
    TOutcome out;
    const bool committed = store_.Transact([&](ILedgerTransaction& tx) {
        auto mine = tx.Balance(user);
        if (!mine) {
            out = Refuse("用户不存在。");
            return false;
        }
        if (mine->gold < amount) {
            // result stays Refused, so the caller's own text is what the user sees.
            out.refusal = shortOfGold;
            return false;
        }
        out.payer = {mine->gold - amount, mine->points};
        out.cost = amount;
        tx.SetBalance(user, out.payer);
        tx.Write({std::nullopt, t, nowMs_()});
        out.result = TOutcome::TResult::Applied;
        return true;
    });
    if (out.Applied() && !committed)
        return Refuse("服务器忙，请稍后再试。");
    return out;
}

TOutcome TGiftLedger::RefuseUnlessApplied(std::uint64_t request, std::int32_t payer,
                                          const std::string& refusal) {
    TOutcome out;
    out.refusal = refusal;
    // The body always returns false, so nothing is written: the transaction only reads whether the
    // request was applied.
    store_.Transact([&](ILedgerTransaction& tx) {
        if (tx.Applied(payer, request))
            out.result = TOutcome::TResult::Repeated;
        return false;
    });
    return out;
}

}  // namespace ledger
