// What the service charges: the gift and world-gift catalogues and the seal
// catalogue of the program folder, the same files the client shows, read
// once at start.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "common/GiftCatalogueFile.h"

namespace ledger {

struct TSealPrice {
    std::int32_t key = 0;  // Type * 1000 + ID
    std::string name;      // GBK
    std::int32_t price = 0;
    std::int32_t minutes = 0;
};

class TLedgerPrices {
  public:
    // `folder` holds "GiftItem/gift.xml", "GiftItem/WorldGift.xml" and
    // "Seal/seal.ini"; a missing file offers nothing of its kind.
    void Load(const std::string& folder);
    // The first entry of that id, as the client looks it up.
    const TGiftInfo* Gift(std::int32_t id, bool world) const;
    const TSealPrice* Seal(std::int32_t key) const;
    // The highest price of either catalogue.
    std::int32_t TopPrice() const { return topPrice_; }

    void AddGift(const TGiftInfo& gift, bool world);
    void AddSeal(const TSealPrice& seal) { seals_[seal.key] = seal; }

  private:
    std::map<std::int32_t, TGiftInfo> gifts_, worldGifts_;
    std::map<std::int32_t, TSealPrice> seals_;
    std::int32_t topPrice_ = 0;
};

}  // namespace ledger
