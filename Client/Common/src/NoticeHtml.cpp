/*
 * Turns notice HTML into a restricted subset. Tags on a fixed list are rebuilt carrying only
 * formatting attributes, and every other '<' and '>' becomes an entity. SafeNoticeHtml walks the
 * text byte by byte and hands each '<' to ReadTag. Whatever ReadTag rejects is escaped, so every
 * tag in the output was written here. Closing tags keep no attributes, and tags are not checked
 * for balance.
 */
#include "common/NoticeHtml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "common/TextUtils.h"

namespace {

// Requires at <= text.size(); otherwise the unsigned subtraction wraps.
bool StartsNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() &&
           EqualsNoCase(text.substr(at, prefix.size()), prefix);
}

bool ContainsNoCase(std::string_view text, std::string_view what) {
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i)
        if (StartsNoCase(text, i, what))
            return true;
    return false;
}

// Only angle brackets are escaped; '&' passes through, so entities in the notice stay as written.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
}

// Entries are lower case because tag names are lowered before lookup.
constexpr std::array<std::string_view, 19> kTags{
    "b",    "i",      "u",  "s",   "strong", "em",  "br",    "p",      "div",       "span",
    "font", "center", "hr", "sub", "sup",    "big", "small", "strike", "blockquote"};

bool AllowedTag(std::string_view name) {
    return std::find(kTags.begin(), kTags.end(), name) != kTags.end();
}

// Formatting attributes only; a style that names anything outside itself
// (a picture, an import, an expression) is dropped whole.
bool AllowedAttribute(std::string_view tag, std::string_view name, std::string_view value) {
    if (name == "style") {
        // Each word is matched anywhere in the value, ignoring case, so
        // "color:red;background:URL(x)" loses the whole style. Any backslash also drops it.
        for (std::string_view bad : {"url", "import", "expression", "behavior", "script", "\\"})
            if (ContainsNoCase(value, bad))
                return false;
        return true;
    }
    if (name == "align")
        return true;
    // align is kept on any allowed tag. color, size and face are kept only on font, and all other
    // attributes are dropped.
    return tag == "font" && (name == "color" || name == "size" || name == "face");
}

struct TTag {
    bool Closing = false;
    std::string Name;  // lower case
    std::string Text;  // the rebuilt tag
};

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

// The tag that starts at `at` (a '<'), rebuilt from its allowed parts;
// `end` is set past its '>'. Nothing when it is no tag of the subset.
std::optional<TTag> ReadTag(std::string_view html, std::size_t at, std::size_t& end) {
    std::size_t i = at + 1;
    TTag tag;
    if (i < html.size() && html[i] == '/') {
        tag.Closing = true;
        ++i;
    }
    const std::size_t nameStart = i;
    // A '<' followed by a non-name character gives an empty name, which is not on the list, so "<
    // b>" or "<<" is escaped as text.
    while (i < html.size() && IsNameChar(html[i]))
        ++i;
    tag.Name = ToLowerAscii(html.substr(nameStart, i - nameStart));
    if (!AllowedTag(tag.Name))
        return std::nullopt;
    tag.Text = tag.Closing ? "</" + tag.Name : "<" + tag.Name;
    while (i < html.size()) {
        // Whitespace and slashes between attributes are skipped, so "<br/>" is rebuilt as "<br>".
        while (i < html.size() && (html[i] == ' ' || html[i] == '\t' || html[i] == '\r' ||
                                   html[i] == '\n' || html[i] == '/'))
            ++i;
        if (i >= html.size())
            return std::nullopt;
        if (html[i] == '>') {
            end = i + 1;
            tag.Text += '>';
            return tag;
        }
        const std::size_t attrStart = i;
        while (i < html.size() && IsNameChar(html[i]))
            ++i;
        if (i == attrStart)
            return std::nullopt;  // neither a name nor the end: not a tag
        const std::string name = ToLowerAscii(html.substr(attrStart, i - attrStart));
        std::string value;
        if (i < html.size() && html[i] == '=') {
            ++i;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const char quote = html[i++];
                const std::size_t close = html.find(quote, i);
                if (close == std::string_view::npos)
                    return std::nullopt;
                value = std::string(html.substr(i, close - i));
                i = close + 1;
            } else {
                const std::size_t valueStart = i;
                // An unquoted value ends only at a space or '>'; a tab becomes part of the value.
                while (i < html.size() && html[i] != ' ' && html[i] != '>')
                    ++i;
                value = std::string(html.substr(valueStart, i - valueStart));
            }
        }
        // Attributes are parsed even when they are dropped, so the scan still reaches the tag's
        // end.
        if (!tag.Closing && AllowedAttribute(tag.Name, name, value)) {
            // Removing double quotes and angle brackets keeps the value inside the double quotes
            // written around it; single quotes remain.
            value.erase(std::remove_if(value.begin(), value.end(),
                                       [](char c) { return c == '"' || c == '<' || c == '>'; }),
                        value.end());
            tag.Text += " " + name + "=\"" + value + "\"";
        }
    }
    return std::nullopt;
}

}  // namespace

std::string SafeNoticeHtml(std::string_view html) {
    std::string out;
    out.reserve(html.size() + 16);
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] == '<') {
            std::size_t end = 0;
            // On rejection `end` is ignored and only the '<' is escaped. The rest of the would-be
            // tag is then scanned again as text, where any later '<' gets its own try.
            if (const auto tag = ReadTag(html, i, end)) {
                out += tag->Text;
                i = end;
                continue;
            }
        }
        AppendEscaped(out, html.substr(i, 1));
        ++i;
    }
    return out;
}
