/*
 * Writes a QImage as an uncompressed 24-bit BMP. It fills the 54-byte file and info header with
 * little-endian helpers, then writes the rows from the bottom up in blue-green-red order, each row
 * padded to a multiple of four bytes. It returns false for a null image, a file that cannot be
 * opened, or any short write.
 */
#include "BitmapFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Both helpers store values least significant byte first, as BMP headers require.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

}  // namespace

bool WriteBitmapFile(const std::string& path, const QImage& source) {
    if (source.isNull())
        return false;
    // Converting to RGB32 makes every scanline an array of QRgb words, whatever the source format.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const std::uint32_t w = std::uint32_t(image.width()), h = std::uint32_t(image.height());
    // Rounds each row up to a multiple of 4 bytes. Example: w=5 gives 15 bytes, and (15+3)&~3 =
    // 16.
    const std::uint32_t stride = (w * 3 + 3) & ~3u;
    std::vector<std::uint8_t> header(54, 0);
    header[0] = 'B';
    header[1] = 'M';
    // The file size is the header plus the padded pixel rows.
    Put32(header, 2, 54 + stride * h);
    Put32(header, 10, 54);
    Put32(header, 14, 40);
    Put32(header, 18, w);
    // A positive height marks the rows as stored bottom-up.
    Put32(header, 22, h);
    Put16(header, 26, 1);
    Put16(header, 28, 24);
    Put32(header, 34, stride * h);
    // 2835 pixels per metre is the resolution written for both axes.
    Put32(header, 38, 2835);  // 72 dpi
    Put32(header, 42, 2835);

    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file || std::fwrite(header.data(), 1, header.size(), file.get()) != header.size())
        return false;
    std::vector<std::uint8_t> row(stride, 0);
    // Runs y from h-1 down to 0. Testing y-- > 0 avoids unsigned wrap-around.
    for (std::uint32_t y = h; y-- > 0;) {
        const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
        for (std::uint32_t x = 0; x < w; ++x) {
            row[x * 3] = std::uint8_t(qBlue(px[x]));
            row[x * 3 + 1] = std::uint8_t(qGreen(px[x]));
            row[x * 3 + 2] = std::uint8_t(qRed(px[x]));
        }
        if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size())
            return false;
    }
    // The file is closed by the unique_ptr deleter. Success depends on the flush.
    return std::fflush(file.get()) == 0;
}
