/*
 * Scans HTML text with regular expressions rather than parsing it: it finds a tag carrying a given
 * id or name value, collects img src values in order, and reads the declared charset. All patterns
 * share case-insensitive ECMAScript flags, and two of them share the attribute-value tail kValue,
 * whose three groups Value reads back.
 */
#include "session/BannerPage.h"

#include <regex>

namespace {

constexpr auto kFlags = std::regex::ECMAScript | std::regex::icase;

// The value of an attribute match: double-quoted, single-quoted or bare.
std::string Value(const std::smatch& m, int first) {
    // At most one of the three alternative groups (double-quoted, single-quoted, bare) matches, so
    // the first matched one is the value; for `id = 'x'` group first+1 holds x.
    for (int i = first; i < first + 3; ++i)
        if (m[i].matched)
            return m[i].str();
    return {};
}

const char* const kValue = R"re(\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re";

}  // namespace

bool HtmlHasNamedElement(std::string_view html, std::string_view name) {
    // Each whole tag is matched first and attributes are searched only inside it, so text between
    // tags never counts.
    static const std::regex tag("<[a-z][^>]*>", kFlags);
    static const std::regex attribute(std::string(R"((?:^|\s)(?:id|name))") + kValue, kFlags);
    const std::string text(html);
    for (auto t = std::sregex_iterator(text.begin(), text.end(), tag); t != std::sregex_iterator();
         ++t) {
        const std::string inside = t->str();
        for (auto a = std::sregex_iterator(inside.begin(), inside.end(), attribute);
             a != std::sregex_iterator(); ++a)
            if (Value(*a, 1) == name)
                return true;
    }
    return false;
}

std::vector<std::string> HtmlImageSources(std::string_view html) {
    static const std::regex img(std::string(R"(<img\s[^>]*?\bsrc)") + kValue, kFlags);
    std::vector<std::string> sources;
    const std::string text(html);
    for (auto m = std::sregex_iterator(text.begin(), text.end(), img); m != std::sregex_iterator();
         ++m)
        sources.push_back(Value(*m, 1));
    return sources;
}

std::string HtmlCharset(std::string_view contentType, std::string_view html) {
    static const std::regex charset(R"(charset\s*=\s*["']?([-\w.:]+))", kFlags);
    std::smatch m;
    const std::string header(contentType);
    if (std::regex_search(header, m, charset))
        return m[1].str();
    // The header value wins when it names a charset; otherwise only the first 2048 characters of
    // the page are searched for a meta tag.
    const std::string text(html.substr(0, 2048));
    static const std::regex meta(R"(<meta\s[^>]*charset\s*=\s*["']?([-\w.:]+))", kFlags);
    if (std::regex_search(text, m, meta))
        return m[1].str();
    return {};
}
