// Writes a picture as a Windows bitmap (24 bits, bottom-up rows padded to
// four bytes). The path is taken as bytes, as the client's texts are GBK.
#pragma once

#include <QImage>
#include <string>

bool WriteBitmapFile(const std::string& path, const QImage& image);
