/*
 * Reads the gift catalogue, an XML document in UTF-8 whose root holds groups of gift elements,
 * into gift entries. The whole text is converted to GBK and parsed at once. Each gift takes its
 * group's id plus its own attributes, with numbers read strictly so malformed ones become 0. A
 * missing file or an unparsable document gives an empty list.
 */
#include "common/GiftCatalogueFile.h"

#include <fstream>
#include <iterator>
#include <limits>

#include "common/GbkText.h"
#include "common/XMLTag.h"

// Allows leading spaces and one sign, and nothing after the digits. Anything else, an empty
// number, or a value outside int32 gives 0. "-2147483648" passes because the loop allows one past
// the maximum before the sign is applied; "2147483648" then fails the final check.
std::int32_t CatalogueNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return 0;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return 0;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(value);
}

std::vector<TGiftFileEntry> ParseGiftCatalogue(std::string_view utf8) {
    std::vector<TGiftFileEntry> gifts;
    // Characters GBK lacks are lost here, before parsing.
    std::unique_ptr<XMLTag> root = XMLParser::Parse(Utf8ToGbk(utf8));
    if (!root)
        return gifts;
    for (const auto& group : root->Children) {
        // The cast keeps 16 bits, so a group or gift id of 70000 becomes 4464.
        const auto groupId = static_cast<std::int16_t>(CatalogueNumber(group->Attribute("id")));
        for (const auto& gift : group->Children) {
            TGiftFileEntry entry;
            entry.IdText = gift->Attribute("id");
            TGiftInfo& info = entry.Info;
            info.Id = static_cast<std::int16_t>(CatalogueNumber(entry.IdText));
            info.Group = groupId;
            // Keeps only the first two bytes of the unit text.
            info.UnitWord = gift->Attribute("unit").substr(0, 2);
            info.Kind = static_cast<std::int16_t>(CatalogueNumber(gift->Attribute("type")));
            // Cut at 20 bytes as the record's field is, even inside a character.
            info.Name = gift->Attribute("name").substr(0, 20);
            info.Price = CatalogueNumber(gift->Attribute("value"));
            // Only the exact text "1" marks a gift as simple; "true" or " 1" do not.
            info.Simple = gift->Attribute("simple") == "1";
            gifts.push_back(std::move(entry));
        }
    }
    return gifts;
}

std::vector<TGiftFileEntry> ReadGiftCatalogueFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseGiftCatalogue(text);
}
