/*
 * Reads and writes string fields of room records and cleans message bodies. A record starts with a
 * little-endian 16-bit code. A string is a 16-bit length, its bytes and a terminating zero.
 * SanitizeBody keeps only complete FONT STYLE spans and escapes angle brackets everywhere else.
 */
#include "common/RoomProtocol.h"

#include "common/GbkText.h"
#include "common/TextUtils.h"

namespace room {

// Little-endian, so bytes 0x34 0x12 give 0x1234. A record shorter than two bytes gives 0.
std::uint16_t PeekCode(std::string_view record) {
    if (record.size() < 2)
        return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(record[0]) |
                                      (static_cast<unsigned char>(record[1]) << 8));
}

void RecordWriter::Str(const std::string& s, std::size_t max) {
    std::string_view text(s);
    if (auto z = text.find('\0'); z != std::string_view::npos)
        text = text.substr(0, z);
    // The text first stops at its first zero byte. Text over max is shortened through
    // GbkSafePrefix. The length field holds the bytes actually written, not counting the trailing
    // zero.
    std::size_t n = text.size() > max ? GbkSafePrefix(text, max) : text.size();
    U16(static_cast<std::uint16_t>(n));
    out_.append(text.data(), n);
    out_.push_back('\0');
}

void RecordReader::Str(std::string& s, std::size_t max) {
    std::uint16_t n = 0;
    U16(n);
    if (!ok_)
        return;
    // A length above max, or fewer than n+1 bytes left, fails the reader. Once ok_ is false, Str
    // returns without reading.
    if (n > max || !Need(std::size_t(n) + 1)) {
        ok_ = false;
        return;
    }
    std::string_view text = data_.substr(pos_, n);
    // The terminator must be zero and the text may hold no zero, so a string with an embedded zero
    // fails rather than being cut.
    if (data_[pos_ + n] != '\0' || text.find('\0') != std::string_view::npos) {
        ok_ = false;
        return;
    }
    s.assign(text);
    // The read position moves only after a successful read.
    pos_ += std::size_t(n) + 1;
}

namespace {

bool StartsNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() &&
           EqualsNoCase(text.substr(at, prefix.size()), prefix);
}

std::size_t FindNoCase(std::string_view text, std::string_view what, std::size_t from) {
    for (std::size_t i = from; i + what.size() <= text.size(); ++i)
        if (StartsNoCase(text, i, what))
            return i;
    return std::string_view::npos;
}

}  // namespace

std::string SanitizeBody(std::string_view body) {
    static constexpr std::string_view kOpen = "<FONT STYLE=\"";
    static constexpr std::string_view kClose = "</FONT>";
    std::string out;
    out.reserve(body.size() + 16);
    std::size_t i = 0;
    while (i < body.size()) {
        if (body[i] == '<' && StartsNoCase(body, i, kOpen)) {
            // A span needs both the end of its style ("\">") and a later "</FONT>". Without
            // either, only the '<' is escaped and scanning continues at the next byte.
            std::size_t styleEnd = body.find("\">", i + kOpen.size());
            std::size_t close = styleEnd == std::string_view::npos
                                    ? std::string_view::npos
                                    : FindNoCase(body, kClose, styleEnd + 2);
            if (close != std::string_view::npos) {
                // Quotes and angle brackets are removed from the style so it stays inside its
                // quotes.
                std::string_view style = body.substr(i + kOpen.size(), styleEnd - i - kOpen.size());
                out += kOpen;
                for (char c : style)
                    if (c != '"' && c != '<' && c != '>')
                        out += c;
                out += "\">";
                // The span's inner text is escaped, so nested tags show as text. The span's own
                // case is rewritten to the upper-case kOpen and kClose.
                AppendEscapedMarkup(out, body.substr(styleEnd + 2, close - styleEnd - 2),
                                    kMarkupAngles);
                out += kClose;
                i = close + kClose.size();
                continue;
            }
        }
        AppendEscapedMarkup(out, body.substr(i, 1), kMarkupAngles);
        ++i;
    }
    return out;
}

}  // namespace room
