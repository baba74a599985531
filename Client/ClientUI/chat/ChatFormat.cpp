/*
 * Builds chat HTML lines and takes editor HTML back apart. It wraps bodies in font tags and
 * composes system, colour-word and own-echo lines. It turns editor pictures back into emoticon
 * codes, replaces filtered words and sends incoming lines to the public or private pane, subject
 * to masks. A small byte-offset tag scanner (TagEnd, TagAttributes, TagName, TextOf) finds
 * elements by id and image sources without building a tree. That lets RewriteElementById edit the
 * string in place.
 */
#include "chat/ChatFormat.h"

#include "chat/ChatTexts.h"
#include "common/TextUtils.h"
#include "foundation/AppPaths.h"
#include "foundation/Globals.h"

namespace {

// Whole decimal number of 1..n digits, nothing else.
std::optional<int> ParseDigits(std::string_view s) {
    // At most 9 digits keeps the value below 10^9, within int. An empty string or "12a" gives no
    // value.
    if (s.empty() || s.size() > 9) {
        return std::nullopt;
    }
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        v = v * 10 + (c - '0');
    }
    return v;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case folding covers ASCII letters only. An empty needle matches at `from` when that lies within
// the text.
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0) {
    if (needle.empty()) {
        return from <= hay.size() ? from : std::string_view::npos;
    }
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && Lower(hay[i + k]) == Lower(needle[k])) {
            ++k;
        }
        if (k == needle.size()) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Matches never overlap: replacing "aa" in "aaa" changes only the first two. The text is left
// untouched unless something matched, because pos stays 0 only when nothing was found.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) {
        return;
    }
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos;
         pos = hit + from.size()) {
        out.append(text, pos, hit - pos);
        out += to;
    }
    if (pos == 0) {
        return;
    }
    out.append(text, pos, std::string::npos);
    text = std::move(out);
}

}  // namespace

// Both pieces go in exactly as given, with no escaping.
std::string WrapMessageBody(std::string_view fontStyle, std::string_view text) {
    std::string out = "<FONT STYLE=\"";
    out += fontStyle;
    out += "\">";
    out += text;
    out += "</FONT>";
    return out;
}

std::string FormatSystemMessage(std::string_view text) {
    std::string out = GbkText(
        "<FONT STYLE=\"FONT:bold; color: black\">【系统消息】</FONT><FONT STYLE=\"color: black\">");
    out += text;
    out += "</FONT>";
    return out;
}

std::string EmotionFolder() {
    return AppPath("Emotions/");
}
std::string VipEmotionFolder() {
    return AppPath("VIPEmotions/");
}
std::string SealFolder() {
    return AppPath("Seal/");
}
std::string BadgeFolder() {
    return AppPath("Dat/");
}
std::string ColorWordFolder() {
    return AppPath("ColorWord/");
}

std::string ExpandEmotionCodes(std::string_view text) {
    // The folders cost a look at the disk; most lines carry no code at all.
    if (text.find('\\') == std::string_view::npos) {
        return std::string(text);
    }
    return ExpandEmotionCodes(text, EmotionFolder(), VipEmotionFolder());
}

std::string SealImageHtml(std::int32_t sealId) {
    return SealImageHtml(sealId, SealFolder());
}

std::string BadgeImageHtml(int role, int level) {
    return BadgeImageHtml(role, level, BadgeFolder());
}

// Reads at most two characters after the first "\ColorWord". "\ColorWord12" and "\ColorWord123"
// both give 12, and "\ColorWord7x" gives -1 because "7x" is not all digits.
int ColorWordNumberOf(std::string_view text) {
    static constexpr std::string_view kCode = "\\ColorWord";
    const std::size_t hit = text.find(kCode);
    if (hit == std::string_view::npos) {
        return -1;
    }
    return ParseDigits(text.substr(hit + kCode.size(), 2)).value_or(-1);
}

std::string ColorWordCode(int number) {
    return "\\ColorWord" + std::to_string(number);
}

namespace {

// The engine's seal key 0 means "no seal" (there is no picture 0): the line
// shows nothing there, as the engine's own chat lines do.
std::string PartySeal(std::int32_t sealKey) {
    return sealKey > 0 ? SealImageHtml(sealKey) : std::string();
}

}  // namespace

// The sender appears as seal, badge and a link "id:<id>:<nick>" whose text is "nick(id)". A
// receiver id of 0 addresses everyone. Any other receiver gets seal, badge and link but no id in
// brackets. Nicks are escaped, and colorWordHtml is appended as given.
std::string FormatColorWordLine(const TColorWordParty& sender, const TColorWordParty& receiver,
                                std::string_view colorWordHtml) {
    const std::string senderNick = HtmlEscapeLine(sender.NickName);
    const std::string senderId = std::to_string(sender.UserId);
    std::string out = PartySeal(sender.SealId);
    out += BadgeImageHtml(sender.Role, sender.Level);
    out += "<a href=\"id:" + senderId + ":" + senderNick + "\" class=\"nickrgb\">" + senderNick +
           "(" + senderId + ")</a>";
    if (receiver.UserId == 0) {
        out += GbkText("<FONT class=\"nickrgb\"> 对 大家 </FONT>");
    } else {
        const std::string receiverNick = HtmlEscapeLine(receiver.NickName);
        out += GbkText("<FONT class=\"nickrgb\"> 对 </FONT>");
        out += PartySeal(receiver.SealId);
        out += BadgeImageHtml(receiver.Role, receiver.Level);
        out += "<a href=\"id:" + std::to_string(receiver.UserId) + ":" + receiverNick +
               "\" class=\"nickrgb\">" + receiverNick + "</a>";
    }
    out += GbkText("<FONT class=\"nickrgb\"> 说: </FONT>");
    out += colorWordHtml;
    return out;
}

// Inside each style="..." value, every color= becomes color: by overwriting the '=' at offset 5,
// so style="color=red" becomes style="color:red". Matches past the closing quote are left alone. A
// style with no closing quote ends the scan.
std::string StyleColorsForDisplay(std::string_view html) {
    std::string out(html);
    std::size_t pos = 0;
    while ((pos = FindNoCase(out, "style=\"", pos)) != std::string::npos) {
        const std::size_t begin = pos + 7;
        const std::size_t end = out.find('"', begin);
        if (end == std::string::npos) {
            break;
        }
        for (std::size_t at = begin; (at = FindNoCase(out, "color=", at)) < end; at += 6) {
            out[at + 5] = ':';
        }
        pos = end + 1;
    }
    return out;
}

std::string ColorToHtml(std::uint32_t color) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The input holds red in its low byte, and swapping the outer bytes gives RRGGBB. So 0x0000FF
    // gives #FF0000 and 0x123456 gives #563412. The top byte never shows, because only six hex
    // digits are written.
    const std::uint32_t rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    std::string out = "#";
    for (int shift = 20; shift >= 0; shift -= 4) {
        out += kHex[(rgb >> shift) & 0xF];
    }
    return out;
}

// The ends are trimmed first, then each editor line break becomes a single space.
std::string JoinEditorLines(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    std::string out = TrimBlanks(text);
    ReplaceAll(out, kEditorLineBreak, " ");
    return out;
}

// Words apply in list order, and each occurrence becomes "***". ReplaceAll skips an empty word.
std::string ApplyWordFilter(std::string_view text, const std::vector<std::string>& words) {
    std::string out(text);
    for (const std::string& word : words) {
        ReplaceAll(out, word, "***");
    }
    return out;
}

std::string ApplyWordFilter(std::string_view text) {
    return ApplyWordFilter(text, FilterWords);
}

// A targetId above 0 names the target with a link: whisper uses the red class and 悄悄说, otherwise
// nickrgb. Zero or below addresses everyone. The body is filtered before emoticon codes are
// expanded, so filter words match the typed text, not image HTML.
std::string FormatOwnEchoLine(std::int32_t targetId, std::string_view targetNickName, bool whisper,
                              std::string_view body) {
    std::string out;
    if (targetId > 0) {
        const std::string id = std::to_string(targetId);
        const std::string link = "<a href=\"id:" + id + ":" + std::string(targetNickName) + "\"";
        const std::string shown = std::string(targetNickName) + "(" + id + ")";
        if (whisper) {
            out = GbkText("<FONT class=\"red\">您 对 </FONT>") + link + " class=\"red\">" + shown +
                  GbkText("</a><FONT class=\"red\"> 悄悄说: </FONT>");
        } else {
            out = GbkText("<FONT class=\"nickrgb\">您 对 </FONT>") + link + " class=\"nickrgb\">" +
                  shown + GbkText("</a><FONT class=\"nickrgb\"> 说:</FONT> ");
        }
    } else {
        out = GbkText("<FONT class=\"nickrgb\">您 对 大家 说:</FONT> ");
    }
    out += ExpandEmotionCodes(ApplyWordFilter(body));
    out += "<BR>";
    return out;
}

// Keeps the BODY contents, then only the first <P>...</P>, and removes every &nbsp;. Each picture
// becomes a code, then lines are joined and the result is escaped. A nullopt result means a
// picture whose number could not be read.
std::optional<std::string> ConvertEditorHtml(std::string_view html) {
    std::string_view body = html;
    if (const std::size_t open = body.find("<BODY"); open != std::string_view::npos) {
        body.remove_prefix(open + 5);
        const std::size_t gt = body.find('>');
        body.remove_prefix(gt == std::string_view::npos ? body.size() : gt + 1);
        if (const std::size_t close = body.find("</BODY>"); close != std::string_view::npos) {
            body = body.substr(0, close);
        }
    }
    if (const std::size_t p = body.find("<P>"); p != std::string_view::npos) {
        body.remove_prefix(p + 3);
        if (const std::size_t close = body.find("</P>"); close != std::string_view::npos) {
            body = body.substr(0, close);
        }
    }
    std::string text(body);
    for (std::size_t hit; (hit = FindNoCase(text, "&nbsp;")) != std::string::npos;) {
        text.erase(hit, 6);
    }

    static constexpr std::string_view kPictureEnd = ".gif\">";
    std::string out;
    std::string_view rest = text;
    for (std::size_t img; (img = rest.find("<IMG")) != std::string_view::npos;) {
        out.append(rest.substr(0, img));
        rest.remove_prefix(img + 4);
        const std::size_t end = rest.find(kPictureEnd);
        if (end == std::string_view::npos) {
            break;
        }
        // The number comes from up to four characters before `.gif">`, cut after a slash. For
        // example, ".../Emotions/7.gif\">" yields "ns/7", then "7", then code \e107, while
        // "123.gif" yields \e223.
        std::string_view number = rest.substr(end >= 4 ? end - 4 : 0, end >= 4 ? 4 : end);
        if (const std::size_t slash = number.find('/'); slash != std::string_view::npos) {
            number.remove_prefix(slash + 1);
        }
        const std::optional<int> n = ParseDigits(number);
        if (!n) {
            return std::nullopt;
        }
        // VIP is chosen when "VIPEmotions" appears, in any case, in the tag before its ending. VIP
        // gives \E and other pictures give \e, each with the number plus 100.
        const bool vip = FindNoCase(rest.substr(0, end), "VIPEmotions") != std::string_view::npos;
        out += vip ? "\\E" : "\\e";
        out += std::to_string(*n + 100);
        rest.remove_prefix(end + kPictureEnd.size());
    }
    out.append(rest);

    // A result of only blanks becomes an empty string, which is kept apart from nullopt.
    std::string result = HtmlEscapeLine(JoinEditorLines(out));
    if (TrimBlanks(result).empty()) {
        return std::string();
    }
    return result;
}

std::optional<TRoutedLine> RouteChatLine(std::string_view html, bool isPublic, std::uint8_t kind,
                                         const TMaskQuery& masked,
                                         const std::vector<std::string>& filterWords) {
    // Mask index by kind: public kinds 1, 3 and 4 map to 0, 2 and 3, and private kind 2 maps to 1.
    // Other kinds are never masked, and an empty query masks nothing. A masked line is dropped.
    // Kind 0 skips the word filter, and private lines flash.
    int maskKind = -1;
    if (isPublic) {
        maskKind = kind == 1 ? 0 : kind == 3 ? 2 : kind == 4 ? 3 : -1;
    } else if (kind == 2) {
        maskKind = 1;
    }
    if (maskKind >= 0 && masked && masked(maskKind)) {
        return std::nullopt;
    }
    TRoutedLine line;
    line.Pane = isPublic ? TChatPane::Public : TChatPane::Private;
    line.Html = kind != 0 ? ApplyWordFilter(html, filterWords) : std::string(html);
    line.Html += "<BR>";
    line.Flash = !isPublic;
    return line;
}

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':';
}

// The end of the tag that starts at `lt` (the position after its ">"), with
// quoted attribute values skipped; npos when the tag never closes.
std::size_t TagEnd(std::string_view html, std::size_t lt) {
    // Quotes of either kind hide a '>', so <a title="x>y"> ends only after its last '>'.
    char quote = 0;
    for (std::size_t i = lt + 1; i < html.size(); ++i) {
        const char c = html[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

struct TAttr {
    std::size_t Begin = 0;  // first blank before the name
    std::size_t End = 0;    // after the value
    std::string Name;
    std::string Value;
};

// Attributes of the tag html[lt, end).
std::vector<TAttr> TagAttributes(std::string_view html, std::size_t lt, std::size_t end) {
    std::vector<TAttr> attrs;
    std::size_t i = lt + 1;
    while (i < end && IsNameChar(html[i])) {
        ++i;
    }
    const std::size_t stop = end - 1;  // the ">"
    while (i < stop) {
        const std::size_t begin = i;
        while (i < stop && IsSpace(html[i])) {
            ++i;
        }
        const std::size_t nameAt = i;
        while (i < stop && !IsSpace(html[i]) && html[i] != '=' && html[i] != '/') {
            ++i;
        }
        // A stray '=' or '/' with no name before it, as in <br/>, is stepped over.
        if (i == nameAt) {
            ++i;
            continue;
        }
        TAttr a;
        a.Begin = begin;
        a.Name = ToLowerAscii(html.substr(nameAt, i - nameAt));
        while (i < stop && IsSpace(html[i])) {
            ++i;
        }
        if (i < stop && html[i] == '=') {
            ++i;
            while (i < stop && IsSpace(html[i])) {
                ++i;
            }
            if (i < stop && (html[i] == '"' || html[i] == '\'')) {
                const char q = html[i++];
                const std::size_t v = i;
                while (i < stop && html[i] != q) {
                    ++i;
                }
                a.Value = std::string(html.substr(v, i - v));
                if (i < stop) {
                    ++i;
                }
            } else {
                const std::size_t v = i;
                while (i < stop && !IsSpace(html[i])) {
                    ++i;
                }
                a.Value = std::string(html.substr(v, i - v));
            }
        }
        a.End = i;
        attrs.push_back(std::move(a));
    }
    return attrs;
}

// Called with the position of '/' for closing tags, so "</DIV" gives "div".
std::string TagName(std::string_view html, std::size_t lt) {
    std::size_t i = lt + 1;
    while (i < html.size() && IsNameChar(html[i])) {
        ++i;
    }
    return ToLowerAscii(html.substr(lt + 1, i - lt - 1));
}

// The text of an HTML piece: tags dropped, entities kept as they stand.
std::string TextOf(std::string_view html) {
    std::string out;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const std::size_t end = TagEnd(html, i);
            if (end == std::string_view::npos) {
                break;
            }
            i = end;
        } else {
            out += html[i++];
        }
    }
    return out;
}

}  // namespace

// Finds the first element whose id value equals `id` exactly, comparing case-sensitively. It
// replaces the element's contents with their plain text (InnerToText) or with nothing, and deletes
// the id attribute, so a second call cannot match it again. Returns false when nothing matches or
// an earlier tag never closes.
bool RewriteElementById(std::string& html, std::string_view id, TElementRewrite how) {
    // Only '<' followed by a name character starts a tag, so "</", "<!" and "< " are passed over.
    for (std::size_t lt = html.find('<'); lt != std::string::npos; lt = html.find('<', lt + 1)) {
        if (lt + 1 >= html.size() || !IsNameChar(html[lt + 1])) {
            continue;
        }
        const std::size_t end = TagEnd(html, lt);
        if (end == std::string::npos) {
            return false;
        }
        for (const TAttr& a : TagAttributes(html, lt, end)) {
            if (a.Name != "id" || a.Value != id) {
                continue;
            }
            const std::string name = TagName(html, lt);
            // Matching close tag, counting nested elements of the same name.
            int depth = 1;
            std::size_t close = std::string::npos;
            for (std::size_t p = html.find('<', end); p != std::string::npos;
                 p = html.find('<', p + 1)) {
                const bool closing = p + 1 < html.size() && html[p + 1] == '/';
                const std::size_t nameAt = closing ? p + 1 : p;
                if (TagName(html, nameAt) != name) {
                    continue;
                }
                if (closing) {
                    if (--depth == 0) {
                        close = p;
                        break;
                    }
                } else {
                    ++depth;
                }
            }
            const std::size_t innerEnd = close == std::string::npos ? end : close;
            const std::string inner =
                how == TElementRewrite::InnerToText ? TextOf(html.substr(end, innerEnd - end)) : "";
            // Contents are replaced before the attribute is erased. The attribute lies before
            // `end`, so its offsets stay correct, whereas erasing first would shift `end` and
            // `close`.
            html.replace(end, innerEnd - end, inner);
            html.erase(a.Begin, a.End - a.Begin);
            return true;
        }
        // The next search starts at `end`, so a '<' inside a quoted value of this tag is never
        // taken as a tag.
        lt = end - 1;
    }
    return false;
}

// Searches for "<img" in any case, and the TagName check rejects names like "<imgx". Returns the
// first src of each image in order, skips images without src, and stops at a tag that never
// closes.
std::vector<std::string> ImageSources(std::string_view html) {
    std::vector<std::string> out;
    for (std::size_t lt = FindNoCase(html, "<img"); lt != std::string_view::npos;
         lt = FindNoCase(html, "<img", lt + 4)) {
        const std::size_t end = TagEnd(html, lt);
        if (end == std::string_view::npos) {
            break;
        }
        if (TagName(html, lt) != "img") {
            continue;
        }
        for (const TAttr& a : TagAttributes(html, lt, end)) {
            if (a.Name == "src") {
                out.push_back(a.Value);
                break;
            }
        }
    }
    return out;
}
