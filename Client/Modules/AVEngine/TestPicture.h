// The picture a publisher sends when it has no camera: a moving pattern that
// says so, with the user's number and the time, and two rows of blocks that
// carry the frame number and the moment it was made (monotonic milliseconds),
// so a viewer (and the tests and benchmark) can tell order and delay.
#pragma once

#include <QImage>
#include <cstdint>
#include <optional>

struct TPictureStamp {
    std::uint32_t frame;
    std::uint32_t madeMs;
};

// Milliseconds of the monotonic clock, cut to 32 bits (shared by processes).
std::uint32_t StampClockMs();

// Draws frame `frame` into `image` (RGB32, any size of at least 160x120).
void DrawTestPicture(QImage& image, std::uint32_t userId, const QString& label,
                     TPictureStamp stamp);

// The stamp of a decoded picture, or nothing when the blocks do not read
// cleanly (a camera picture, or a badly damaged frame).
std::optional<TPictureStamp> ReadPictureStamp(const QImage& image);
