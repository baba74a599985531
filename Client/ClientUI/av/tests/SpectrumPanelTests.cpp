/*
 * Tests the spectrum panel at three levels: turning interleaved sample pairs into eight band
 * values, scaling a band value to a bar height, and painting the bars from a bar picture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "av/SpectrumPanel.h"
#include "testsupport/TestApplication.h"

namespace {

TEST(SpectrumPanel, BandsFromPairs) {
    struct TCase {
        const char* what;
        std::vector<std::int16_t> data;
        std::array<int, 8> bands;
    };
    // Each band is the truncated magnitude of one pair. {3,4} gives 5 and {1,1} gives 1.41, so 1.
    // Two values of -32768 square to 2^31, which is past int32, and give 46340. Bands that get no
    // pair keep the 7 filled in below.
    const TCase cases[] = {
        {"magnitudes, truncated", {3, 4, 0, 255, 1, 1}, {5, 255, 1, 7, 7, 7, 7, 7}},
        {"no pair changes nothing", {9}, {7, 7, 7, 7, 7, 7, 7, 7}},
        {"nothing at all", {}, {7, 7, 7, 7, 7, 7, 7, 7}},
        {"wide enough not to overflow", {-32768, -32768}, {46340, 7, 7, 7, 7, 7, 7, 7}},
        {"pairs past the eighth are ignored",
         {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0},
         {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<int, 8> bands;
        bands.fill(7);
        ApplySpectrum(bands, c.data.data(), std::int32_t(c.data.size()));
        EXPECT_EQ(bands, c.bands);
    }
}

// The height is height*value/255, capped at height: 20*128/255 = 10.04, so 10. The value 46340
// caps at 20, and -5 gives 0.
TEST(SpectrumPanel, BarHeightsScaleAndCap) {
    EXPECT_EQ(SpectrumBarHeight(20, 0), 0);
    EXPECT_EQ(SpectrumBarHeight(20, 128), 10);
    EXPECT_EQ(SpectrumBarHeight(20, 255), 20);
    EXPECT_EQ(SpectrumBarHeight(20, 46340), 20);
    EXPECT_EQ(SpectrumBarHeight(20, -5), 0);
}

TEST(SpectrumPanel, DrawsBarsFromTheBottomOfTheBarPicture) {
    TestApplication();
    TSpectrumPanel panel;
    panel.resize(70, 20);
    QPixmap bar(8, 20);
    bar.fill(Qt::red);
    panel.SetBarPicture(bar);
    const std::int16_t data[] = {255, 0, 0, 0, 128, 0};
    panel.SetSpectrum(data, 6);
    QImage shot(panel.size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    panel.render(&shot);
    auto red = [&](int x, int y) { return shot.pixelColor(x, y) == QColor(Qt::red); };
    EXPECT_TRUE(red(1, 0) && red(8, 19));     // band 0 full height, from x = spacing
    EXPECT_FALSE(red(9, 19));                 // band 1 is 0
    // 128 gives 10 of the 20 rows, so rows 10 to 19 are red and row 9 is not.
    EXPECT_TRUE(red(17, 19) && red(17, 10));  // band 2 half height
    EXPECT_FALSE(red(17, 9));
}

}  // namespace
