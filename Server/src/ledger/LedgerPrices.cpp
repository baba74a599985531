/*
 * Fills the gift, world-gift and seal maps from the catalogue files of one folder and keeps the
 * highest gift price seen.
 */
#include "ledger/LedgerPrices.h"

#include <algorithm>

#include "common/IniFile.h"

namespace ledger {

void TLedgerPrices::AddGift(const TGiftInfo& gift, bool world) {
    // Lookups by number find the first entry written with exactly that text.
    (world ? worldGifts_ : gifts_).emplace(gift.Id, gift);
    topPrice_ = std::max(topPrice_, gift.Price);
}

void TLedgerPrices::Load(const std::string& folder) {
    for (bool world : {false, true}) {
        // The folder is joined directly to the relative names, so it must end with a separator.
        const std::string file = folder + (world ? "GiftItem/WorldGift.xml" : "GiftItem/gift.xml");
        for (const TGiftFileEntry& entry : ReadGiftCatalogueFile(file))
            if (entry.IdText == std::to_string(entry.Info.Id))
                AddGift(entry.Info, world);
    }
    IniFile ini(folder + "Seal/seal.ini");
    const int count = ini.ReadInteger("Count", "Count", 0);
    for (int i = 1; i <= count; ++i) {
        const std::string section = std::to_string(i);
        TSealPrice seal;
        const int id = ini.ReadInteger(section, "ID", 101);
        // With all defaults, a seal gets Type 1 and ID 101, so its key is 1,101; emplace keeps the
        // first of any duplicate keys.
        seal.key = ini.ReadInteger(section, "Type", 1) * 1000 + id;
        seal.name = ini.ReadString(section, "Name", "");
        seal.price = ini.ReadInteger(section, "Value", 500);
        seal.minutes = ini.ReadInteger(section, "Time", 50);
        seals_.emplace(seal.key, seal);
    }
}

const TGiftInfo* TLedgerPrices::Gift(std::int32_t id, bool world) const {
    const auto& gifts = world ? worldGifts_ : gifts_;
    auto it = gifts.find(id);
    return it == gifts.end() ? nullptr : &it->second;
}

const TSealPrice* TLedgerPrices::Seal(std::int32_t key) const {
    auto it = seals_.find(key);
    return it == seals_.end() ? nullptr : &it->second;
}

}  // namespace ledger
