/*
 * Builds the chat room's HTML lines from user data and message bodies, with every fixed text
 * converted to GBK through the GBK macro. Private helpers supply the pieces: Link escapes a
 * nickname and wraps it in an "id:" link, Font wraps text in a classed FONT run, Body sanitises a
 * body and then expands emotion codes, and Decorated puts seal and badge pictures before a user.
 * The public functions join these pieces in a fixed order. PictureFolders carries the folder each
 * picture helper reads from.
 */
#include "EngineLines.h"

#include <filesystem>

#include "common/ChatPictures.h"
#include "common/GbkText.h"
#include "common/RoomProtocol.h"
#include "common/TextUtils.h"

namespace engine {

namespace {

// A UTF-8 literal as GBK, converted once per call site.
#define GBK(utf8)                                             \
    ([]() -> const std::string& {                             \
        static const std::string converted = Utf8ToGbk(utf8); \
        return converted;                                     \
    }())

// Scans appDir for an entry whose name matches without regard to case and returns it with its
// on-disk spelling. If the folder cannot be listed (ec is set and the loop sees nothing) or
// nothing matches, the name is used as given. The result always ends in "/".
std::string Sub(const std::string& appDir, std::string_view name) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(appDir, ec)) {
        std::string found = entry.path().filename().string();
        if (EqualsNoCase(found, name))
            return appDir + found + "/";
    }
    return appDir + std::string(name) + "/";
}

// Quotes too, because nicknames also go inside href attributes.
std::string EscapeNick(std::string_view nick) {
    return HtmlEscapeLine(nick, kMarkupAngles | kMarkupQuote);
}

// Example: id 42, nick "Tom", class "red" and withId true yield <a href="id:42:Tom"
// class="red">Tom(42)</a>.
std::string Link(std::int32_t id, std::string_view nick, const char* cls, bool withId) {
    std::string n = EscapeNick(nick);
    std::string out =
        "<a href=\"id:" + std::to_string(id) + ":" + n + "\" class=\"" + cls + "\">" + n;
    if (withId)
        out += "(" + std::to_string(id) + ")";
    return out + "</a>";
}

// The text is inserted unescaped, so callers pass only fixed text or markup they have already
// built.
std::string Font(const char* cls, std::string_view text) {
    return std::string("<FONT class=\"") + cls + "\">" + std::string(text) + "</FONT>";
}

// Sanitising happens before expansion, so the picture markup created from emotion codes is not
// touched by the sanitiser.
std::string Body(std::string_view body, const PictureFolders& folders) {
    return ExpandEmotionCodes(room::SanitizeBody(body), folders);
}

std::string Decorated(const LineUser& u, const PictureFolders& folders) {
    // A seal key of 0 or less is no seal at all.
    return (u.seal > 0 ? SealImageHtml(u.seal, folders) : std::string()) +
           BadgeImageHtml(u.role, u.level, folders);
}

}  // namespace

PictureFolders PictureFolders::Under(const std::string& appDir) {
    return {Sub(appDir, "Emotions"), Sub(appDir, "VIPEmotions"), Sub(appDir, "Seal"),
            Sub(appDir, "Dat")};
}

std::string SystemLine(std::string_view text) {
    return GBK("<FONT STYLE=\"FONT:bold; color: black\">【系统消息】</FONT>") +
           "<FONT STYLE=\"color: black\">" + std::string(text) + "</FONT>";
}

std::string ExpandEmotionCodes(std::string_view text, const PictureFolders& folders) {
    return ::ExpandEmotionCodes(text, folders.emotions, folders.vipEmotions);
}

std::string SealImageHtml(std::int32_t seal, const PictureFolders& folders) {
    return ::SealImageHtml(seal, folders.seal);
}

std::string BadgeImageHtml(std::uint16_t role, std::uint16_t level, const PictureFolders& folders) {
    return ::BadgeImageHtml(role, level, folders.dat);
}

std::string ChatLine(const LineUser& from, const LineUser& to, bool whisper, bool autoReply,
                     std::string_view body, const PictureFolders& folders) {
    // Whispers use class "red" for every run of the line and public chat uses "nickrgb". An
    // addressee id of 0 means everybody and drops the addressee's pictures and link. Only the
    // sender's link shows the id.
    const char* cls = whisper ? "red" : "nickrgb";
    std::string line = Decorated(from, folders) + Link(from.id, from.nick, cls, true);
    if (to.id == 0) {
        line += Font(cls, GBK(" 对 大家 "));
    } else {
        line += Font(cls, GBK(" 对 ")) + Decorated(to, folders) + Link(to.id, to.nick, cls, false);
    }
    line += Font(cls, whisper ? GBK(" 悄悄说: ") : GBK(" 说: "));
    if (autoReply)
        line += Font("red", GBK("[自动回复]"));
    return line + Body(body, folders);
}

std::string EnterLine(const LineUser& user, const PictureFolders& folders) {
    return Decorated(user, folders) + Link(user.id, user.nick, "nickrgb", true) +
           Font("nickrgb", GBK(" 进入了房间"));
}

std::string LeaveLine(std::int32_t id, std::string_view nick) {
    return Link(id, nick, "nickrgb", true) + Font("nickrgb", GBK(" 离开了房间"));
}

std::string HornLine(std::int32_t id, std::string_view nick, bool world, std::int32_t roomId,
                     std::string_view body, const PictureFolders& folders) {
    std::string label = world ? GBK("【世界喇叭】") : GBK("【小喇叭】");
    std::string line = Font("red", label) + Link(id, nick, "nickrgb", true);
    // The room number is shown in brackets only when it is positive.
    if (roomId > 0)
        line += Font("nickrgb", "[" + std::to_string(roomId) + "]");
    return line + Font("nickrgb", GBK(" 说: ")) + Body(body, folders);
}

std::string RoomNoticeLine(std::int32_t id, std::string_view nick, std::string_view body,
                           const PictureFolders& folders) {
    return Font("red", GBK("【临时公告】")) + Link(id, nick, "nickrgb", true) +
           Font("nickrgb", ": ") + Body(body, folders);
}

std::string SystemNoticeLine(std::string_view body, const PictureFolders& folders) {
    return Body(body, folders);
}

std::string DiceLine(std::int32_t id, std::string_view nick, int value) {
    return Link(id, nick, "nickrgb", true) +
           Font("nickrgb", GBK(" 掷出了 ") + std::to_string(value) + GBK(" 点"));
}

std::string ShakeLine(std::int32_t id, std::string_view nick) {
    return SystemLine(Link(id, nick, "nickrgb", true) + GBK(" 向您发送了一个窗口抖动。"));
}

std::string ConsentLine(std::int32_t id, std::string_view nick) {
    // The element id and both rm: links carry the same number; for example, id 7 gives "action_7",
    // "rm:agree_7" and "rm:refuse_7".
    std::string n = std::to_string(id);
    return "<SPAN id=\"action_" + n + "\">" + Link(id, nick, "nickrgb", true) +
           Font("nickrgb", GBK(" 请求观看您的私麦，")) + "<a href=\"rm:agree_" + n + "\">" +
           GBK("同意") + "</a> <a href=\"rm:refuse_" + n + "\">" + GBK("拒绝") + "</a></SPAN>";
}

// Type 3 picks the VIP wording, while the link "mic:<id>_0" is the same for every type.
std::string PrivateMicLine(std::int32_t id, std::string_view nick, int micType) {
    return Link(id, nick, "nickrgb", true) +
           Font("nickrgb", micType == 3 ? GBK(" 打开了VIP私麦，") : GBK(" 打开了私麦，")) +
           "<a href=\"mic:" + std::to_string(id) + "_0\">" + GBK("点击观看") + "</a>";
}

// Example: "Hi{style}color:red" shows the escaped "Hi" in style "color:red". Without the marker,
// the whole greeting is text and the style is empty. Quotes and angle brackets are dropped from
// the style so it cannot close the attribute, and the result is sanitised like a body.
std::string GreetingLine(std::string_view greeting) {
    static const std::string kMarker = "{style}";
    std::string_view text = greeting, style;
    if (auto at = greeting.find(kMarker); at != std::string_view::npos) {
        text = greeting.substr(0, at);
        style = greeting.substr(at + kMarker.size());
    }
    std::string cleanStyle;
    for (char c : style)
        if (c != '"' && c != '<' && c != '>')
            cleanStyle += c;
    return room::SanitizeBody("<FONT STYLE=\"" + cleanStyle + "\">" + HtmlEscapeLine(text) +
                              "</FONT>");
}

}  // namespace engine
