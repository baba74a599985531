#include "TestPicture.h"

#include <QDateTime>
#include <QPainter>
#include <ctime>

namespace {

constexpr int kBits = 32;
// Two rows of blocks along the top edge; a block is width / 32 wide so it
// survives scaling and the encoder's loss.
int BlockWidth(const QImage& image) {
    return image.width() / kBits;
}
int BlockHeight(const QImage& image) {
    return image.height() / 15;
}

void DrawRow(QPainter& p, const QImage& image, int row, std::uint32_t value) {
    const int w = BlockWidth(image), h = BlockHeight(image);
    for (int i = 0; i < kBits; ++i) {
        const bool one = (value >> (kBits - 1 - i)) & 1u;
        p.fillRect(i * w, row * h, w, h, one ? Qt::white : Qt::black);
    }
}

std::optional<std::uint32_t> ReadRow(const QImage& image, int row) {
    const int w = BlockWidth(image), h = BlockHeight(image);
    std::uint32_t value = 0;
    for (int i = 0; i < kBits; ++i) {
        // Average the middle half of the block; anything between the two
        // levels means the picture is not a stamped one.
        int sum = 0, n = 0;
        for (int y = row * h + h / 4; y < row * h + 3 * h / 4; ++y) {
            for (int x = i * w + w / 4; x < i * w + 3 * w / 4; ++x) {
                sum += qGray(image.pixel(x, y));
                ++n;
            }
        }
        const int mean = n ? sum / n : 128;
        if (mean > 70 && mean < 185)
            return std::nullopt;
        value = (value << 1) | (mean >= 185 ? 1u : 0u);
    }
    return value;
}

}  // namespace

std::uint32_t StampClockMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint32_t(std::uint64_t(ts.tv_sec) * 1000 + std::uint64_t(ts.tv_nsec) / 1'000'000);
}

void DrawTestPicture(QImage& image, std::uint32_t userId, const QString& label,
                     TPictureStamp stamp) {
    QPainter p(&image);
    const int w = image.width(), h = image.height();
    // A slow colour sweep and a bar crossing the picture: plainly moving.
    const int hue = int(stamp.frame * 2 % 360);
    p.fillRect(image.rect(), QColor::fromHsv(hue, 90, 110));
    const int x = int(stamp.frame * 6 % unsigned(w + 60)) - 60;
    p.fillRect(x, 2 * BlockHeight(image), 60, h, QColor::fromHsv((hue + 180) % 360, 160, 200));
    DrawRow(p, image, 0, stamp.frame);
    DrawRow(p, image, 1, stamp.madeMs);

    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(std::max(12, h / 12));
    p.setFont(font);
    const QString time = QDateTime::currentDateTime().toString("HH:mm:ss");
    p.drawText(QRect(0, h / 3, w, h / 2), Qt::AlignCenter,
               label + "\n" + QString::number(userId) + "\n" + time);
}

std::optional<TPictureStamp> ReadPictureStamp(const QImage& image) {
    if (image.width() < 160 || image.height() < 120)
        return std::nullopt;
    const auto frame = ReadRow(image, 0);
    const auto made = ReadRow(image, 1);
    if (!frame || !made)
        return std::nullopt;
    return TPictureStamp{*frame, *made};
}
