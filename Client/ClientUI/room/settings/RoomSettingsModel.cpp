/*
 * Holds copies of a room's settings and texts, turns them into control values and back, and
 * decides what changed. ShowSettings loads the copies and the controls' values. The single-field
 * setters and Confirm edit the copies and pass them to OnApply through Apply, with flags saying
 * whether the settings, the texts or both changed. The greeting is stored as its escaped text
 * followed by a marker and a style string, which ParseWelcomeStyle and BuildWelcomeStyle read and
 * write.
 */
#include "room/settings/RoomSettingsModel.h"

#include <cstdio>

#include "common/RoomSettingRights.h"
#include "common/TextUtils.h"
#include "room/RoomTexts.h"

namespace {

constexpr std::string_view kStyleMarker = "{style}";
// The marker and the style after it take this many bytes of a greeting.
constexpr std::size_t kStyleBytes = 100;

constexpr std::array<std::int32_t, 5> kGiftSpeeds{200, 100, 66, 40, 20};

// Swaps the low and third bytes, turning RGB into BGR and back: 0x112233 becomes 0x332211.
std::uint32_t SwapRedBlue(std::uint32_t color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// A decimal number with leading blanks and a sign, or "$" and hex digits;
// nothing else may follow.
std::optional<std::int64_t> ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so a magnitude above 0xFFFFFFFF is refused as soon as it
        // appears; ReadInt32 then narrows the range to 32-bit signed.
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::int32_t> ReadInt32(std::string_view text) {
    const auto value = ReadNumber(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

template <typename TInfo>
auto& NumberField(TInfo& info, int index) {
    switch (index) {
        case 0:
            return info.OwnerID;
        case 1:
            return info.DeputyID1;
        case 2:
            return info.DeputyID2;
        case 3:
            return info.DeputyID3;
        default:
            return info.DeputyID4;
    }
}

}  // namespace

// ---------------------------------------------------------------- style

TWelcomeStyle ParseWelcomeStyle(std::string_view text) {
    // Parses from the end backwards: the colour after "color:", then the font name after "pt",
    // then the shape after ':', leaving the size. Example: "font:bold 12pt X;color:#FF0000" gives
    // colour 0x0000FF, font X, shape 1 and size 12.
    TWelcomeStyle style;
    std::string s = TrimBlanks(text);
    const std::size_t a = s.find("color:");
    if (a == std::string::npos) {
        // Without a colour, nothing else is read: the font falls back to the default and the size
        // to 9.
        style.ColorBgr = 0xFF0000;
        s.clear();
    } else {
        // Seven bytes cover "#RRGGBB"; the '#' becomes '$' so ReadNumber reads hex, and an
        // unreadable colour becomes 0.
        std::string hex = s.substr(a + 6, 7);
        if (const std::size_t hash = hex.find('#'); hash != std::string::npos)
            hex[hash] = '$';
        const auto value = ReadNumber(hex);
        style.ColorBgr = SwapRedBlue(value ? static_cast<std::uint32_t>(*value) : 0);
        // The text before ";color:".
        s = s.substr(0, a >= 1 ? a - 1 : 0);
    }
    const std::size_t b = s.find("pt");
    if (b == std::string::npos) {
        style.FontName = RoomText("宋体");
        s.clear();
    } else {
        style.FontName = TrimBlanks(s.substr(b + 2));
        s = s.substr(0, b);
    }
    style.Shape = 0;
    // Each case skips past the shape word: from ':' at d, "bold" ends at d + 4 and "normal" or
    // "italic" at d + 6, leaving " 12" for ReadInt32, which skips the blank.
    if (const std::size_t d = s.find(':'); d != std::string::npos && d + 1 < s.size()) {
        switch (s[d + 1]) {
            case 'n':
                s = s.substr(std::min(s.size(), d + 7));
                break;
            case 'b':
                style.Shape = 1;
                s = s.substr(std::min(s.size(), d + 5));
                break;
            case 'i':
                style.Shape = 2;
                s = s.substr(std::min(s.size(), d + 7));
                break;
            default:
                break;
        }
    }
    const auto size = ReadInt32(s);
    style.Size = size ? *size : 9;
    return style;
}

// The inverse of ParseWelcomeStyle: shape 1, size 12, font X and colour 0x0000FF give "font:bold
// 12pt X;color:#FF0000". A shape outside 0 to 2 writes no shape word.
std::string BuildWelcomeStyle(const TWelcomeStyle& style) {
    static constexpr std::array<const char*, 3> kShapes{"normal ", "bold ", "italic "};
    std::string text = "font:";
    if (style.Shape >= 0 && style.Shape < static_cast<int>(kShapes.size()))
        text += kShapes[static_cast<std::size_t>(style.Shape)];
    text += std::to_string(style.Size) + "pt " + style.FontName + ";color:";
    char color[16];
    // %.6X pads with zeros: a BGR of 0xFF0000 swaps to 0x0000FF and prints as #0000FF.
    std::snprintf(color, sizeof color, "#%.6X", SwapRedBlue(style.ColorBgr & 0xFFFFFF));
    return text + color;
}

// Finds the combo item for a size; a size not in kWelcomeSizes gives item 1.
int WelcomeSizeItem(int size) {
    for (std::size_t i = 0; i < kWelcomeSizes.size(); ++i) {
        if (kWelcomeSizes[i] == size)
            return static_cast<int>(i);
    }
    return 1;
}

// Without the marker the whole greeting is text and the style stays empty, which ParseWelcomeStyle
// reads as the defaults. With it, the style is taken from the bytes after the marker, and
// kStyleBytes bytes are erased from the marker on.
TGreetingParts SplitGreeting(std::string_view greeting) {
    TGreetingParts parts;
    parts.Text = std::string(greeting);
    const std::size_t c = parts.Text.find(kStyleMarker);
    if (c == std::string::npos)
        return parts;
    parts.Style = parts.Text.substr(c + kStyleMarker.size(), kStyleBytes);
    parts.Text.erase(c, kStyleBytes);
    return parts;
}

std::string StoredGreeting(std::string_view memo, const TWelcomeStyle& style) {
    const std::string escaped = HtmlEscapeLine(memo);
    // A greeting of only blanks is stored empty, with no style, so clearing the memo removes the
    // greeting.
    if (TrimBlanks(escaped).empty())
        return {};
    return escaped + std::string(kStyleMarker) + BuildWelcomeStyle(style);
}

// ---------------------------------------------------------------- gift speed

std::int32_t GiftSpeedOfItem(int item) {
    if (item < 0 || item >= static_cast<int>(kGiftSpeeds.size()))
        return 0;
    return kGiftSpeeds[static_cast<std::size_t>(item)];
}

// Maps any speed to an item by thresholds, so each listed speed maps back to its own item: 100
// gives 1 and 66 gives 2, while an unlisted 150 gives 1 and 10 gives 4.
int GiftSpeedItem(std::int32_t speed) {
    if (speed >= 200)
        return 0;
    if (speed >= 68)
        return 1;
    if (speed >= 41)
        return 2;
    if (speed >= 21)
        return 3;
    return 4;
}

// ---------------------------------------------------------------- model

void TRoomSettingsModel::ShowSettings(const TRoomInfo& info, const TRoomTexts& texts, int role,
                                      int level, TSettingsControls& c) {
    // Keeps its own copies so the setters and Confirm change them, not the caller's records.
    info_ = info;
    texts_ = texts;
    for (int i = 0; i < 5; ++i)
        c.Numbers[static_cast<std::size_t>(i)] = std::to_string(NumberField(info_, i).Get());
    c.RoomName = info_.RoomName.Get();
    const TGreetingParts greeting = SplitGreeting(texts_.Greeting.Get());
    c.Style = ParseWelcomeStyle(greeting.Style);
    c.Greeting = greeting.Text;
    c.Notices = {texts_.Notice1.Get(), texts_.Notice2.Get(), texts_.Notice3.Get()};
    // The password box is filled only when the room has a password; otherwise it keeps what the
    // controls held.
    if (info_.HasPassword != 0)
        c.Password = info_.Password.Get();
    c.SpeedItem = GiftSpeedItem(info_.GiftSpeed.Get());
    c.Dice = info_.AllowDice != 0;
    c.CloseRoom = info_.RoomClosed != 0;
    c.FreePublicMic = info_.FreePublicMic != 0;
    c.FreePrivateMic = info_.FreePrivateMic != 0;
    c.ColorWord = info_.AllowColorWord != 0;
    // The Hide check boxes are the inverse of the room's Show and Allow flags.
    c.HideEnterLeave = info_.ShowEnterLeave == 0;
    c.HidePublicChat = info_.AllowPublicChat == 0;
    c.HidePrivateChat = info_.AllowPrivateChat == 0;
    c.HideRoomNotice = info_.AllowRoomNotice == 0;

    // The service refuses what these rights do not allow. A control once
    // disabled stays so; only the agent number follows each opening.
    const rank::TRoomSettingRights rights = rank::RoomSettingRights(role, level);
    enables_.Agent = rights.AgentNumber;
    enables_.Deputies12 = enables_.Deputies12 && rights.Deputies12;
    enables_.Password = enables_.Password && rights.Password;
    enables_.RoomName = enables_.RoomName && rights.RoomName;
}

void TRoomSettingsModel::Apply(bool settingsChanged, bool textsChanged) {
    if (OnApply)
        OnApply(info_, settingsChanged, texts_, textsChanged);
}

// A box that does not read as a 32-bit number, or that holds the number already stored, changes
// nothing and returns false; otherwise the copy is updated and applied as a settings change.
bool TRoomSettingsModel::SetNumber(int index, std::string_view box) {
    const auto number = ReadInt32(box);
    if (!number || *number == NumberField(info_, index).Get())
        return false;
    NumberField(info_, index).Set(*number);
    Apply(true, false);
    return true;
}

// Compares twice: first the trimmed box against the stored name, then the stored name after Set
// against the one before, so a change that Set does not keep is not applied.
bool TRoomSettingsModel::SetRoomName(std::string_view box) {
    const std::string name = TrimBlanks(box);
    if (name == info_.RoomName.Get())
        return false;
    const std::string before = info_.RoomName.Get();
    info_.RoomName.Set(name);
    if (info_.RoomName.Get() == before)  // only the cut-off tail differed
        return false;
    Apply(true, false);
    return true;
}

bool TRoomSettingsModel::SetPassword(std::string_view box) {
    const std::string password = TrimBlanks(box);
    const bool has = !password.empty();
    // No change when both have no password, or both have the same one. An empty box on a room with
    // a password clears it: has is false and HasPassword is 1, so the copy is reset and applied.
    if (has == (info_.HasPassword != 0) && (!has || password == info_.Password.Get()))
        return false;
    info_.HasPassword = has ? 1 : 0;
    info_.Password.Set(password);
    Apply(true, false);
    return true;
}

// Item to speed through GiftSpeedOfItem; an item outside the list sets speed 0 unless that is
// already stored.
bool TRoomSettingsModel::SetGiftSpeed(int item) {
    const std::int32_t speed = GiftSpeedOfItem(item);
    if (speed == info_.GiftSpeed.Get())
        return false;
    info_.GiftSpeed.Set(speed);
    Apply(true, false);
    return true;
}

std::optional<std::string> TRoomSettingsModel::Confirm(const TSettingsControls& c) {
    // The texts first: a refusal leaves the copies as they were.
    const std::string greeting = StoredGreeting(c.Greeting, c.Style);
    if (greeting.size() > kRoomTextBytes)
        return RoomText("问候语（连同字体样式）超过500字节，请删减后再确定。");
    static const std::array<const char*, 3> kNoticeTooLong{"公告1超过500字节，请删减后再确定。",
                                                           "公告2超过500字节，请删减后再确定。",
                                                           "公告3超过500字节，请删减后再确定。"};
    for (std::size_t i = 0; i < c.Notices.size(); ++i) {
        if (c.Notices[i].size() > kRoomTextBytes)
            return RoomText(kNoticeTooLong[i]);
    }

    // The copy before the edits, for the changed flags below.
    const TRoomInfo before = info_;
    for (int i = 0; i < 5; ++i) {
        // A number box that does not read as a 32-bit number keeps the stored number.
        if (const auto number = ReadInt32(c.Numbers[static_cast<std::size_t>(i)]))
            NumberField(info_, i).Set(*number);
    }
    info_.RoomName.Set(TrimBlanks(c.RoomName));
    if (!TrimBlanks(c.Password).empty()) {
        info_.HasPassword = 1;
        info_.Password.Set(c.Password);
    } else if (info_.HasPassword != 0 && info_.Password.Get().empty()) {
        // The service keeps room passwords to itself: a set password arrives
        // empty, and an empty box keeps it (the password button removes it).
    } else {
        info_.HasPassword = 0;
        info_.Password.Set("");
    }
    info_.GiftSpeed.Set(GiftSpeedOfItem(c.SpeedItem));
    info_.AllowDice = c.Dice ? 1 : 0;
    info_.RoomClosed = c.CloseRoom ? 1 : 0;
    info_.FreePublicMic = c.FreePublicMic ? 1 : 0;
    info_.FreePrivateMic = c.FreePrivateMic ? 1 : 0;
    info_.AllowColorWord = c.ColorWord ? 1 : 0;
    info_.ShowEnterLeave = c.HideEnterLeave ? 0 : 1;
    info_.AllowPublicChat = c.HidePublicChat ? 0 : 1;
    info_.AllowPrivateChat = c.HidePrivateChat ? 0 : 1;
    info_.AllowRoomNotice = c.HideRoomNotice ? 0 : 1;

    // Names and passwords are compared trimmed, so a change of blanks alone does not count as a
    // settings change.
    bool settingsChanged = TrimBlanks(info_.RoomName.Get()) != TrimBlanks(before.RoomName.Get()) ||
                           info_.HasPassword != before.HasPassword ||
                           TrimBlanks(info_.Password.Get()) != TrimBlanks(before.Password.Get()) ||
                           info_.GiftSpeed.Get() != before.GiftSpeed.Get();
    const TRoomInfo& b = before;
    const TRoomInfo& a = info_;
    for (int i = 0; i < 5; ++i)
        settingsChanged |= NumberField(a, i).Get() != NumberField(b, i).Get();
    settingsChanged |=
        a.AllowDice != b.AllowDice || a.RoomClosed != b.RoomClosed ||
        a.FreePublicMic != b.FreePublicMic || a.FreePrivateMic != b.FreePrivateMic ||
        a.AllowColorWord != b.AllowColorWord || a.ShowEnterLeave != b.ShowEnterLeave ||
        a.AllowPublicChat != b.AllowPublicChat || a.AllowPrivateChat != b.AllowPrivateChat ||
        a.AllowRoomNotice != b.AllowRoomNotice;

    const bool textsChanged =
        greeting != texts_.Greeting.Get() || c.Notices[0] != texts_.Notice1.Get() ||
        c.Notices[1] != texts_.Notice2.Get() || c.Notices[2] != texts_.Notice3.Get();
    // Apply is called even when nothing changed, with both flags false.
    texts_.Greeting.Set(greeting);
    texts_.Notice1.Set(c.Notices[0]);
    texts_.Notice2.Set(c.Notices[1]);
    texts_.Notice3.Set(c.Notices[2]);
    Apply(settingsChanged, textsChanged);
    return std::nullopt;
}
