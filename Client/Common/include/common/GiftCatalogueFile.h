// The gift catalogue files ("GiftItem/gift.xml", "GiftItem/WorldGift.xml"):
// UTF-8 XML whose structure is by nesting only (root, groups, gifts). The
// client shows them and the room service charges their prices, so both read
// them through this one parser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TGiftInfo {
    std::int16_t Id = 0;
    std::int16_t Group = 0;
    std::string UnitWord;  // GBK, at most 2 bytes
    std::int16_t Kind = 0;
    std::string Name;  // GBK, at most 20 bytes
    std::int32_t Price = 0;
    bool Simple = false;
};
using PGiftInfo = TGiftInfo*;

// Gift kinds the client and the service treat specially.
inline constexpr std::int16_t kGiftKindMessageProp = 4;  // with group 5
inline constexpr std::int16_t kGiftKindCheque = 5;
inline constexpr std::int16_t kGiftKindGroupProp = 7;

// One gift of a file: the id attribute exactly as written, and the record.
struct TGiftFileEntry {
    std::string IdText;
    TGiftInfo Info;
};

// The gifts of one catalogue text in file order. A text that is not
// well-formed XML (or has no root) gives no gifts at all, never half of them.
std::vector<TGiftFileEntry> ParseGiftCatalogue(std::string_view utf8);
// The same for a file; a missing or unreadable file gives no gifts.
std::vector<TGiftFileEntry> ReadGiftCatalogueFile(const std::string& path);

// A catalogue number: optional blanks and sign, then decimal digits and
// nothing else, within 32 bits; anything else reads as 0.
std::int32_t CatalogueNumber(std::string_view text);
