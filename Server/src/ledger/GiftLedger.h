// The service's gift ledger: gifts, cheques, the points exchange, seals and
// seal clearing. Each request is checked against the catalogues' prices and
// applied in one storage transaction (the payer debited, the receiver
// credited, a ledger row written) or not at all; a request number already
// applied is answered as applied again and changes nothing. Refusals carry
// the Chinese system line the user sees.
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
    bool Applied() const { return result == TResult::Applied; }
};

class TGiftLedger {
  public:
    TGiftLedger(ILedgerStore& store, const TLedgerPrices& prices,
                std::function<std::int64_t()> nowMs);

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

  private:
    struct TMove {
        TOperation op;
        std::int32_t other = 0;
        std::int32_t item = 0;
        std::int32_t count = 0;
        std::int64_t cost = 0;
        std::int64_t goldGained = 0;
        std::int64_t pointsGained = 0;
        std::int64_t payerPoints = 0;  // points the payer spends (exchange)
        std::int64_t payerGold = 0;    // gold the payer gets (exchange)
    };
    // Checks balances and applies one move in one transaction.
    TOutcome Apply(std::uint64_t request, std::int32_t payer, const TMove& move,
                   const std::function<void(ILedgerTransaction&)>& extra = {});

    ILedgerStore& store_;
    const TLedgerPrices& prices_;
    std::function<std::int64_t()> nowMs_;
};

}  // namespace ledger
