// The service's gift ledger: gifts, cheques, the points exchange, seals and
// seal clearing. Each request is checked against the catalogues' prices and
// applied in one storage transaction (the payer debited, the receiver
// credited, a ledger entry written) or not at all; a request number already
// applied is answered as applied again and changes nothing. Refusals carry
// the Chinese system line the user sees. A paid gift of the lucky group may
// win its giver a reward in the same transaction, drawn here from the
// injected random source, never from anything the client says.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ledger/LedgerPrices.h"
#include "storage/GiftLedgerStore.h"

namespace ledger {

// Gift classes of the gift records: the receiver of classes 3 and 5 gains
// gold, of any other class points.
inline constexpr std::int32_t kClassPoints = 1;
inline constexpr std::int32_t kClassGold = 3;    // the currency page's gifts
inline constexpr std::int32_t kClassCheque = 5;  // cheques
inline constexpr std::int32_t kCurrencyGroup = 4;
inline constexpr std::int32_t kLuckyGroup = 6;

inline constexpr std::int64_t kChequeUnit = 10000;  // the dialog's "万"
inline constexpr std::int32_t kClearSealPrice = 10000;
inline constexpr std::int32_t kExchangeMinimum = 1000;
inline constexpr int kExchangePercent = 90;

struct TOutcome {
    enum class TResult { Applied, Repeated, Refused } result = TResult::Refused;
    std::string refusal;  // GBK, for Refused
    TBalance payer;       // after the operation (Applied)
    TBalance other;       // the receiver's or target's, when there is one
    std::int32_t giftClass = kClassPoints;
    std::string giftName;  // GBK
    std::int32_t cost = 0;
    std::int32_t gain = 0;
    bool top = false;  // the most valuable gift of the catalogues
    TSeal seal;        // Seal: the new seal
    // A lucky gift's draw: the multiplier of its cost (0: no reward) and the
    // gold credited to the giver (already in `payer`).
    std::int32_t luckyTimes = 0;
    std::int64_t luckyReward = 0;
    bool Applied() const { return result == TResult::Applied; }
};

// The lucky draw: a roll uniform in [0, kLuckyRolls) wins the multiplier of
// the first row whose cumulative odds exceed it. Per million: 500x 100,
// 100x 500, 10x 10,000, 5x 30,000, 2x 100,000, else nothing (85.94 %); the
// expected reward is 0.55 of the cost, so the house keeps 45 % on average.
inline constexpr std::uint32_t kLuckyRolls = 1'000'000;
struct TLuckyOdds {
    std::uint32_t below;  // cumulative, per million
    std::int32_t times;
};
inline constexpr TLuckyOdds kLuckyOdds[] = {
    {100, 500}, {600, 100}, {10'600, 10}, {40'600, 5}, {140'600, 2}};
// The multiplier a roll wins (0: none).
std::int32_t LuckyTimes(std::uint32_t roll);

// Uniform 32-bit numbers; called on the ledger's thread only.
using TRandomSource = std::function<std::uint32_t()>;
// A random source seeded from the system's entropy.
TRandomSource SystemRandom();

class TGiftLedger {
  public:
    TGiftLedger(ILedgerStore& store, const TLedgerPrices& prices,
                std::function<std::int64_t()> nowMs, TRandomSource random = SystemRandom());

    TOutcome Give(std::uint64_t request, std::int32_t giver, std::int32_t receiver,
                  std::int32_t giftId, std::int32_t count, bool world);
    TOutcome Cheque(std::uint64_t request, std::int32_t giver, std::int32_t receiver,
                    std::int32_t giftId, std::int32_t amount);
    // `level` is the user's level code: members (above 1009) only.
    TOutcome Exchange(std::uint64_t request, std::int32_t user, std::int32_t points,
                      std::int16_t level);
    TOutcome Seal(std::uint64_t request, std::int32_t giver, std::int32_t target,
                  std::int32_t sealKey);
    TOutcome ClearSeal(std::uint64_t request, std::int32_t giver, std::int32_t target);
    // Gold spent on the service (a horn): no request number, so nothing to
    // repeat; refused with `shortOfGold` (GBK) when the gold is short.
    TOutcome Spend(std::int32_t user, std::int32_t amount, std::int32_t roomId,
                   const std::string& shortOfGold);
    // Refused with `refusal` (GBK), unless applied before: then Repeated.
    TOutcome RefuseUnlessApplied(std::uint64_t request, std::int32_t payer,
                                 const std::string& refusal);

  private:
    // Checks the balances and applies one transfer in one transaction;
    // `extra` runs inside it after the balances were written, and refuses
    // the whole (setting the refusal) by returning false.
    using TExtra = std::function<bool(ILedgerTransaction&, TOutcome&)>;
    TOutcome Apply(std::uint64_t request, const LedgerTransfer& t, const TExtra& extra = {});
    // In a lucky gift's transaction: the draw and its reward.
    void DrawLucky(ILedgerTransaction& tx, const LedgerTransfer& gift, TOutcome& out);
    std::uint32_t Roll();

    ILedgerStore& store_;
    const TLedgerPrices& prices_;
    std::function<std::int64_t()> nowMs_;
    TRandomSource random_;
};

}  // namespace ledger
