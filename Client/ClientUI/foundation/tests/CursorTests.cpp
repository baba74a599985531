/*
 * Checks CursorHeightMarginOf, the distance from a cursor's hot spot down to just below its lowest
 * visible row, and checks that CursorHeightMargin measures the override cursor. MonoCursor builds
 * bitmap and mask pairs for opaque, inverting and white pixels, and a painted picture covers
 * pixmap cursors. An invisible cursor and a standard shape both expect kStandardCursorMargin.
 */
#include <gtest/gtest.h>

#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "ResourceTestSupport.h"
#include "foundation/CursorUtils.h"

namespace {

// A 32×32 monochrome cursor whose bitmap and mask bits are set on the given
// rows (inclusive; -1 for none).
QCursor MonoCursor(int bitmapLastRow, int maskLastRow, int hotY) {
    // Colour 0 is white and colour 1 black; after filling with 0, only column 3 is set, on rows
    // 0..lastRow, and -1 sets nothing.
    auto rows = [](int lastRow) {
        QImage image(32, 32, QImage::Format_Mono);
        image.setColor(0, qRgb(255, 255, 255));
        image.setColor(1, qRgb(0, 0, 0));
        image.fill(0);
        for (int y = 0; y <= lastRow; ++y) {
            image.setPixel(3, y, 1);
        }
        return QBitmap::fromImage(image);
    };
    return QCursor(rows(bitmapLastRow), rows(maskLastRow), 0, hotY);
}

TEST(CursorHeightMarginTest, MeasuresFromTheHotSpotToTheLowestVisiblePixel) {
    TestApplication();
    struct Case {
        const char* what;
        QCursor cursor;
        int expected;
    };
    QPixmap arrowPicture(24, 24);
    arrowPicture.fill(Qt::transparent);
    {
        QPainter painter(&arrowPicture);
        painter.fillRect(2, 0, 4, 18, Qt::black);  // rows 0..17 visible
    }
    // Each expected value is the lowest visible row plus one, minus the hot spot's y. For example,
    // rows 0..11 with hot y 2 give 12 - 2 = 10, and a bitmap reaching row 19 past a mask ending at
    // row 9 gives 20.
    const Case cases[] = {
        {"opaque rows", MonoCursor(11, 11, 2), 12 - 2},
        {"inverting pixels below the mask count too", MonoCursor(19, 9, 0), 20},
        {"white pixels: mask only", MonoCursor(-1, 15, 5), 16 - 5},
        {"picture cursor", QCursor(arrowPicture, 1, 3), 18 - 3},
        {"nothing visible", MonoCursor(-1, -1, 0), kStandardCursorMargin},
        {"standard shape", QCursor(Qt::ArrowCursor), kStandardCursorMargin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CursorHeightMarginOf(c.cursor), c.expected) << c.what;
    }
}

TEST(CursorHeightMarginTest, CurrentCursorIsTheOverrideCursor) {
    TestApplication();
    QGuiApplication::setOverrideCursor(MonoCursor(7, 7, 1));
    const int margin = CursorHeightMargin();
    QGuiApplication::restoreOverrideCursor();
    // Rows 0..7 with hot y 1: 8 - 1 = 7.
    EXPECT_EQ(margin, 8 - 1);
}

}  // namespace
