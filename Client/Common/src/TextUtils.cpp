/*
 * GBK text helpers: trimming, markup escaping, shortening, and ASCII case folding that steps over
 * double-byte characters so their second byte never changes.
 */
#include "common/TextUtils.h"

#include "common/GbkText.h"

std::string TrimBlanks(std::string_view text) {
    std::size_t b = 0, e = text.size();
    // Every byte up to 0x20, control characters included, counts as blank.
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20)
        --e;
    return std::string(text.substr(b, e - b));
}

// `chars` is a bit set choosing which characters to escape; '<' and '>' share one bit.
void AppendEscapedMarkup(std::string& out, std::string_view text, unsigned chars) {
    for (char c : text) {
        if ((chars & kMarkupAngles) && c == '<')
            out += "&lt;";
        else if ((chars & kMarkupAngles) && c == '>')
            out += "&gt;";
        else if ((chars & kMarkupAmpersand) && c == '&')
            out += "&amp;";
        else if ((chars & kMarkupQuote) && c == '"')
            out += "&quot;";
        else if ((chars & kMarkupApostrophe) && c == '\'')
            out += "&apos;";
        else
            out += c;
    }
}

std::string EscapeMarkup(std::string_view text, unsigned chars) {
    std::string out;
    out.reserve(text.size());
    AppendEscapedMarkup(out, text, chars);
    return out;
}

std::string HtmlEscapeLine(std::string_view text, unsigned chars) {
    // Keeps only the text before the first CRLF; a lone LF does not end the line.
    return EscapeMarkup(text.substr(0, text.find("\r\n")), chars);
}

// Text shorter than limit comes back whole. Otherwise bytes are kept up to limit - 3, stepping
// over double-byte characters, and "..." is added. Example: limit 10 on 12 ASCII bytes keeps 7
// bytes plus "...". A character straddling the cut is kept whole, making the result one byte
// longer. A limit of 3 or less gives just "...".
std::string TruncateText(std::string_view text, int limit) {
    if (static_cast<long long>(text.size()) < limit)
        return std::string(text);
    std::size_t pos = 0;
    const long long stop = static_cast<long long>(limit) - 3;
    while (static_cast<long long>(pos) < stop)
        pos += IsGbkLeadByte(static_cast<unsigned char>(text[pos])) ? 2 : 1;
    // Clamps when a lead byte is the last byte, since stepping over it would pass the end.
    if (pos > text.size())
        pos = text.size();
    return std::string(text.substr(0, pos)) + "...";
}

namespace {
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

// The second byte of a double-byte character may fall in 'A'..'Z'; it is part
// of the character and never folded.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only a's bytes decide where a character starts; the pair must then match b exactly. A
        // lone lead byte at the end is compared as a single byte.
        if (IsGbkLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A lead byte and its partner are left unchanged, matching EqualsNoCase.
        if (IsGbkLeadByte(static_cast<unsigned char>(out[i])))
            ++i;
        else
            out[i] = LowerAscii(out[i]);
    }
    return out;
}
