/*
 * Turns spectrum data into eight band magnitudes and paints each one as the bottom slice of the
 * bar picture, so a band's level decides how much of the picture shows. SetSpectrum stores the new
 * bands and repaints at once, and a skin can replace the picture through the barPicture property.
 */
#include "av/SpectrumPanel.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "foundation/SkinData.h"

void ApplySpectrum(std::array<int, kSpectrumBandCount>& bands, const std::int16_t* data,
                   std::int32_t length) {
    if (data == nullptr)
        return;
    // Pairs beyond the eighth are ignored and an odd trailing value is dropped; length 5, for
    // example, fills bands 0 and 1 only. A negative length gives no pairs.
    const std::int32_t pairs = std::min<std::int32_t>(length / 2, kSpectrumBandCount);
    for (std::int32_t j = 0; j < pairs; ++j) {
        // The 64-bit width keeps the sum of squares of values up to -32768 from overflowing; re 3
        // and im 4 give band 5.
        const std::int64_t re = data[2 * j], im = data[2 * j + 1];
        bands[std::size_t(j)] = int(std::sqrt(double(re * re + im * im)));
    }
}

int SpectrumBarHeight(int pictureHeight, int band) {
    // Negative bands draw nothing and levels above 255 use the whole picture; a 20-pixel picture
    // with band 128 gives 20*128/255 = 10 pixels.
    return std::min(pictureHeight, pictureHeight * std::max(band, 0) / kSpectrumMaxLevel);
}

namespace {

QPixmap PlainBar() {
    QPixmap bar(8, 20);
    QPainter p(&bar);
    QLinearGradient g(0, 0, 0, 20);
    g.setColorAt(0, QColor(230, 60, 40));
    g.setColorAt(0.4, QColor(240, 210, 40));
    g.setColorAt(1, QColor(60, 200, 70));
    p.fillRect(bar.rect(), g);
    p.fillRect(7, 0, 1, 20, QColor(0, 0, 0, 90));  // a seam between bars
    return bar;
}

}  // namespace

TSpectrumPanel::TSpectrumPanel(QWidget* parent) : QWidget(parent), barPicture_(PlainBar()) {
    resize(70, 40);
    SetSkinName(this, "panel");
}

void TSpectrumPanel::SetBarPicture(const QPixmap& picture) {
    barPicture_ = picture;
    update();
}

void TSpectrumPanel::SetSpectrum(const std::int16_t* data, std::int32_t length) {
    ApplySpectrum(bands_, data, length);
    // repaint draws synchronously instead of scheduling a later paint as update would.
    repaint();
}

void TSpectrumPanel::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0 || barPicture_.isNull())
        return;
    QPainter p(this);
    const int pw = barPicture_.width(), ph = barPicture_.height();
    for (int i = 0; i < kSpectrumBandCount; ++i) {
        const int h = SpectrumBarHeight(ph, bands_[std::size_t(i)]);
        if (h <= 0)
            continue;
        // Each bar sits one picture width after the previous one, offset by Spacing. The source
        // rectangle takes the bottom h rows of the picture, so short bars show only its lower
        // colours.
        const QRect target(i * pw + Spacing(), height() - h, pw, h);
        p.drawPixmap(target, barPicture_, QRect(0, ph - h, pw, h));
    }
}
