// Text at the gift windows' edge: GBK inside, Qt strings only for widgets.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "common/GbkText.h"

inline QString GiftQt(std::string_view gbk) {
    return QString::fromStdString(GbkToUtf8(gbk));
}
inline std::string QtGbk(const QString& text) {
    return Utf8ToGbk(text.toStdString());
}
// A fixed text of the gift windows, written in UTF-8 in the source.
inline std::string GiftText(std::string_view utf8) {
    return Utf8ToGbk(utf8);
}
