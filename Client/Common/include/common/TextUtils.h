// Small text helpers over GBK byte strings.
#pragma once

#include <string>
#include <string_view>

// Removes leading and trailing bytes up to and including the blank (control
// characters and zero bytes among them).
std::string TrimBlanks(std::string_view text);

// The markup characters EscapeMarkup replaces by entities; combine with |.
enum MarkupChars : unsigned {
    kMarkupAngles = 1,      // < > as &lt; &gt;
    kMarkupAmpersand = 2,   // & as &amp;
    kMarkupQuote = 4,       // " as &quot;
    kMarkupApostrophe = 8,  // ' as &apos;
    kMarkupAll = 15,
};

// Text placed into XML or HTML. Chat texts escape the angle brackets only:
// an entity the sender typed stays an entity. GBK trail bytes start at 0x40,
// so these characters are always whole characters and a byte scan is safe.
void AppendEscapedMarkup(std::string& out, std::string_view text, unsigned chars = kMarkupAll);
std::string EscapeMarkup(std::string_view text, unsigned chars = kMarkupAll);

// EscapeMarkup of what precedes the first CR LF (the rest is dropped).
std::string HtmlEscapeLine(std::string_view text, unsigned chars = kMarkupAngles);

// Texts shorter than `limit` bytes come back unchanged; longer ones are cut
// before byte limit-3 on a character boundary and get "...".
std::string TruncateText(std::string_view text, int limit);

// Case-insensitive (ASCII) comparison helpers.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);
