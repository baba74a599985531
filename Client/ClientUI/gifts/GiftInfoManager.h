// One gift catalogue: the gifts of a catalogue file in file order, their
// 30x30 pictures, the user's quick gift and count, the most valuable gift
// and the measure words the chat lines name gifts with. Two live for the
// whole run, GiftCatalogue and WorldGiftCatalogue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/GiftCatalogueFile.h"
#include "foundation/ImageList.h"

class TGiftInfoManager {
  public:
    struct TItem {
        std::string Text;                 // the id attribute as written
        std::unique_ptr<TGiftInfo> Gift;  // owned
        int Picture = -1;                 // index in Images, -1 without a bitmap
        std::string Unit;                 // the trimmed measure word, "个" when none
    };

    // Appends the gifts of one file and their pictures ("%3d.bmp" beside the
    // file); never clears what is there. A missing or malformed file adds
    // nothing.
    void LoadFromXml(const std::string& path);

    // The first entry whose text is the decimal id, or null.
    const TGiftInfo* Find(std::int32_t id) const;
    const TItem* FindItem(std::int32_t id) const;
    int Count() const { return static_cast<int>(Items.size()); }

    // True when the id is listed and no entry has a strictly greater price.
    bool IsTopValue(std::int32_t id) const;
    // The chosen quick gift, else the first simple gift, else 0.
    std::int16_t GetDefaultGift() const;
    void SetDefaultGift(std::int16_t id) { DefaultGiftId = id; }
    std::int32_t GetDefaultCount() const { return DefaultCount; }
    void SetDefaultCount(std::int32_t n) { DefaultCount = n; }
    // The measure word (GBK), "个" when the id is not listed or has none. The
    // text lives as long as the catalogue.
    const std::string& GetUnit(std::int32_t id) const;

    std::vector<TItem> Items;
    TImageList Images{30, 30};
    std::int16_t DefaultGiftId = 0;
    std::int32_t DefaultCount = 1;
};

// "个", the measure word of a gift without one.
const std::string& DefaultGiftUnit();

extern TGiftInfoManager* GiftCatalogue;
extern TGiftInfoManager* WorldGiftCatalogue;

// Both empty, in this order; the data module creates them at start-up.
void CreateGiftCatalogues();
void DestroyGiftCatalogues();
// The hall fills them from "GiftItem/gift.xml" and "GiftItem/WorldGift.xml"
// under the program folder, each only when its file exists.
void LoadGiftCatalogues();
// The room's answers to the engine: top in either catalogue; the unit of the
// gift catalogue, falling through to the world-gift catalogue on "个".
bool IsTopGiftOfCatalogues(std::int32_t id);
const char* GiftUnitOfCatalogues(std::int32_t id);
