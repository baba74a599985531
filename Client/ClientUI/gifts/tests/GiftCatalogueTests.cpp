// The gift catalogues: loading with pictures, the quick gift, the top gift
// and the measure words the engine asks for.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>

#include "common/GbkText.h"
#include "foundation/Globals.h"
#include "gifts/GiftInfoManager.h"
#include "testsupport/TestApplication.h"

namespace {

// Binary mode writes the bytes unchanged, so the XML text reaches the loader exactly as written.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A 30 by 30 red BMP. A failed ASSERT here returns only from this helper, not from the calling
// test.
void Picture(const QString& path) {
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path, "BMP"));
}

class GiftCatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApplication();
        // The trailing slash lets the tests build paths by appending file names.
        folder_ = dir_.path().toStdString() + "/";
    }
    std::string folder_;
    QTemporaryDir dir_;
};

TEST_F(GiftCatalogueTest, LoadsGiftsWithPaddedPictureNamesAndAppends) {
    Write(folder_ + "gift.xml",
          "<r><g id=\"1\"><a id=\"7\" value=\"10\"/><b id=\"123\" value=\"30\"/>"
          "<c id=\"1234\" value=\"30\"/><d id=\"8\" value=\"5\"/></g></r>");
    // Id 7's picture is looked up under a name padded to three characters.
    Picture(dir_.filePath("  7.bmp"));
    Picture(dir_.filePath("123.bmp"));
    Picture(dir_.filePath("1234.bmp"));
    Picture(dir_.filePath("8.bmp"));  // not the "%3d" name: not found
    TGiftInfoManager catalogue;
    catalogue.LoadFromXml(folder_ + "gift.xml");
    ASSERT_EQ(catalogue.Count(), 4);
    // Three of the four pictures load, so Images holds three and the fourth item's Picture is -1.
    EXPECT_EQ(catalogue.Images.Count(), 3);
    EXPECT_EQ(catalogue.Items[0].Picture, 0);
    EXPECT_EQ(catalogue.Items[3].Picture, -1);
    // Top: a tie still counts; a cheaper gift or an unknown id does not.
    EXPECT_TRUE(catalogue.IsTopValue(123));
    // 123 and 1234 share the highest value, 30; id 7 at 10 is cheaper.
    EXPECT_TRUE(catalogue.IsTopValue(1234));
    EXPECT_FALSE(catalogue.IsTopValue(7));
    EXPECT_FALSE(catalogue.IsTopValue(999));

    // A second load appends rather than replaces: four items become eight, and FindItem still
    // returns the first match for id 7.
    catalogue.LoadFromXml(folder_ + "gift.xml");
    EXPECT_EQ(catalogue.Count(), 8);
    EXPECT_EQ(catalogue.FindItem(7), &catalogue.Items[0]);
}

TEST_F(GiftCatalogueTest, MalformedFileLeavesTheCatalogueEmpty) {
    // The root is never closed, so the file is malformed: nothing is kept and the default gift is
    // 0.
    Write(folder_ + "gift.xml", "<r><g id=\"1\"><a id=\"7\"/></g>");
    TGiftInfoManager catalogue;
    catalogue.LoadFromXml(folder_ + "gift.xml");
    EXPECT_EQ(catalogue.Count(), 0);
    EXPECT_EQ(catalogue.GetDefaultGift(), 0);
}

TEST_F(GiftCatalogueTest, QuickGiftAndUnits) {
    Write(folder_ + "gift.xml",
          "<r><g id=\"1\"><a id=\"5\" unit=\" \"/><b id=\"6\" simple=\"1\" unit=\"朵\"/>"
          "<c id=\"007\" simple=\"1\"/></g></r>");
    Write(folder_ + "world.xml", "<r><g id=\"1\"><w id=\"900\" unit=\"艘\" value=\"1\"/></g></r>");
    CreateGiftCatalogues();
    GiftCatalogue->LoadFromXml(folder_ + "gift.xml");
    WorldGiftCatalogue->LoadFromXml(folder_ + "world.xml");

    // Id 6 is the first simple gift, so it is the quick gift until another is set; the count
    // starts at one.
    EXPECT_EQ(GiftCatalogue->GetDefaultGift(), 6);
    GiftCatalogue->SetDefaultGift(5);
    EXPECT_EQ(GiftCatalogue->GetDefaultGift(), 5);
    EXPECT_EQ(GiftCatalogue->GetDefaultCount(), 1);

    // This measure word is the fallback for blank units, missing units and unknown ids.
    const std::string ge = Utf8ToGbk("个");
    EXPECT_EQ(GiftCatalogue->GetUnit(5), ge);  // blanks only
    EXPECT_EQ(GiftCatalogue->GetUnit(6), Utf8ToGbk("朵"));
    EXPECT_EQ(GiftCatalogue->GetUnit(7), ge);  // stored as "007"
    // The global lookups also search the world catalogue, so 900 finds its unit there and counts
    // as top.
    EXPECT_STREQ(GiftUnitOfCatalogues(900), Utf8ToGbk("艘").c_str());
    EXPECT_EQ(GiftUnitOfCatalogues(404), ge);
    EXPECT_TRUE(IsTopGiftOfCatalogues(900));
    DestroyGiftCatalogues();
}

TEST_F(GiftCatalogueTest, LoadGiftCataloguesReadsBothFilesOfTheProgramFolder) {
    // AppDir is global, so it is saved here and restored at the end for the tests that follow.
    const std::string saved = AppDir;
    AppDir = folder_;
    QDir().mkpath(dir_.filePath("GiftItem"));
    Write(folder_ + "GiftItem/gift.xml", "<r><g id=\"1\"><a id=\"101\"/></g></r>");
    LoadGiftCatalogues();  // no world file: that catalogue stays empty
    EXPECT_EQ(GiftCatalogue->Count(), 1);
    EXPECT_EQ(WorldGiftCatalogue->Count(), 0);
    DestroyGiftCatalogues();
    AppDir = saved;
}

}  // namespace
