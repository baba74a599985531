// The catalogue file parser shared by the client and the room service.
#include <gtest/gtest.h>

#include "common/GbkText.h"
#include "common/GiftCatalogueFile.h"

TEST(GiftCatalogueFile, ReadsStructureByNestingWithTheFieldRules) {
    const auto gifts = ParseGiftCatalogue(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- c --><Any>"
        "<G id=\"2\"><x id=\"101\" unit=\"朵朵\" type=\"4\" name=\"玫瑰\" value=\"10\" "
        "simple=\"1\"/>"
        "<y id=\"007\" value=\"12x\" simple=\"true\"><deeper id=\"9\"/></y></G>"
        "<G id=\"abc\"><z ID=\"5\" name=\"一二三四五六七八九十十一\"/></G></Any>");
    ASSERT_EQ(gifts.size(), 3u);
    const TGiftInfo& rose = gifts[0].Info;
    EXPECT_EQ(gifts[0].IdText, "101");
    EXPECT_EQ(rose.Id, 101);
    EXPECT_EQ(rose.Group, 2);
    EXPECT_EQ(rose.UnitWord, Utf8ToGbk("朵"));  // first character only
    EXPECT_EQ(rose.Kind, 4);
    EXPECT_EQ(rose.Name, Utf8ToGbk("玫瑰"));
    EXPECT_EQ(rose.Price, 10);
    EXPECT_TRUE(rose.Simple);
    // Leading zeros stay in the text; a price that is not a number reads 0;
    // "true" is not "1"; deeper nesting is ignored.
    EXPECT_EQ(gifts[1].IdText, "007");
    EXPECT_EQ(gifts[1].Info.Id, 7);
    EXPECT_EQ(gifts[1].Info.Price, 0);
    EXPECT_FALSE(gifts[1].Info.Simple);
    // Attribute names match exactly; the name is cut at 20 bytes.
    EXPECT_EQ(gifts[2].Info.Group, 0);
    EXPECT_EQ(gifts[2].Info.Id, 0);
    EXPECT_EQ(gifts[2].Info.Name, Utf8ToGbk("一二三四五六七八九十"));
}

TEST(GiftCatalogueFile, MalformedTextGivesNoGiftsAtAll) {
    EXPECT_TRUE(ParseGiftCatalogue("<Gifts><G id=\"1\"><x id=\"1\"/></G>").empty());
    EXPECT_TRUE(ParseGiftCatalogue("").empty());
    EXPECT_TRUE(ReadGiftCatalogueFile("/nonexistent/gift.xml").empty());
}

TEST(GiftCatalogueFile, NumbersAreWholeDecimalTextsWithin32Bits) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"12", 12},        {"-5", -5},
        {" 7", 7},         {"7 ", 0},
        {"", 0},           {"+3", 3},
        {"1e3", 0},        {"2147483647", 2147483647},
        {"2147483648", 0}, {"-2147483648", INT32_MIN},
        {"-", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(CatalogueNumber(text), value) << text;
}
