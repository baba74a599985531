/*
 * Holds the room's widget-free rules: parsing and running chat-pane links, the shake steps, window
 * placement, caption texts and the process-wide seal catalogue. RunChatLink parses with
 * ParseChatLink, then passes the effects either to the engine or to the view interface. The seal
 * catalogue is filled once by Load, after which Find and PictureIndex read it; PictureIndex loads
 * PNG pictures lazily.
 */
#include "room/RoomRules.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/TextUtils.h"
#include "modules/ClientEngineInf.h"
#include "room/RoomTexts.h"

// Starts at 0 for the process.
std::int32_t EnterCount = 0;

namespace {

// Decimal text to a number; anything that is not a whole number is 0.
std::int32_t NumberOr0(std::string_view text) {
    // The whole text must parse. "45" gives 45, while "45x", "", " 45" and values beyond int32 all
    // give 0; a leading minus does parse, so "-5" gives -5.
    std::int32_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) {
        return 0;
    }
    return value;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // Errors and directories count as missing, with no exception thrown.
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

std::string ThreeDigits(std::int32_t id, const char* extension) {
    char name[32];
    // Pads the ID to at least three digits: 7 gives "007.bmp", 101 gives "101.bmp" and 1234 gives
    // "1234.bmp".
    std::snprintf(name, sizeof name, "%.3d.%s", static_cast<int>(id), extension);
    return name;
}

}  // namespace

// Examples: "id:123:" gives Id and 123, "id:123" gives Id and 0, "rm:agree_45" gives Rm with
// Action "agree", Tail "45" and UserId 45, and "mic1:45_x" gives Mic1 with UserId 45 and Tail "x".
// No colon, or an unknown scheme, gives None.
TChatLink ParseChatLink(std::string_view target) {
    TChatLink link;
    const std::size_t colon = target.find(':');
    if (colon == std::string_view::npos) {
        return link;
    }
    const std::string_view scheme = target.substr(0, colon);
    const std::string_view rest = target.substr(colon + 1);
    auto splitAt = [](std::string_view text, char separator) {
        const std::size_t at = text.find(separator);
        if (at == std::string_view::npos) {
            return std::pair<std::string_view, std::optional<std::string_view>>(text, std::nullopt);
        }
        return std::pair<std::string_view, std::optional<std::string_view>>(text.substr(0, at),
                                                                            text.substr(at + 1));
    };
    if (EqualsNoCase(scheme, "id")) {
        link.Kind = TChatLinkKind::Id;
        // The number counts only when a second ":" closes it.
        auto [number, after] = splitAt(rest, ':');
        link.UserId = after ? NumberOr0(number) : 0;
    } else if (EqualsNoCase(scheme, "rm")) {
        link.Kind = TChatLinkKind::Rm;
        auto [action, number] = splitAt(rest, '_');
        link.Action = std::string(action);
        link.Tail = std::string(number.value_or(std::string_view()));
        link.UserId = NumberOr0(link.Tail);
    } else if (EqualsNoCase(scheme, "mic") || EqualsNoCase(scheme, "mic1")) {
        // Only "mic" has three letters, so any other matching scheme here is "mic1".
        link.Kind = scheme.size() == 3 ? TChatLinkKind::Mic : TChatLinkKind::Mic1;
        auto [number, tail] = splitAt(rest, '_');
        link.UserId = NumberOr0(number);
        link.Tail = std::string(tail.value_or(std::string_view()));
    }
    return link;
}

void RunChatLink(std::string_view target, std::int32_t myUserId, IClientEngine* engine,
                 IChatLinkTarget& view) {
    const TChatLink link = ParseChatLink(target);
    // A link about the user's own number, or one whose number did not parse, never reaches the
    // engine or the user list.
    const bool other = link.UserId > 0 && link.UserId != myUserId;
    switch (link.Kind) {
        case TChatLinkKind::Id:
            if (other)
                view.SelectUserById(link.UserId);
            break;
        case TChatLinkKind::Rm:
            if (other && engine != nullptr) {
                if (EqualsNoCase(link.Action, "agree")) {
                    engine->AnswerMicRequest(link.UserId, 1);
                } else if (EqualsNoCase(link.Action, "refuse")) {
                    engine->AnswerMicRequest(link.UserId, 0);
                }
            }
            // Answered or not, the request's links become plain text.
            view.PrivateElementToText("action_" + link.Tail);
            break;
        case TChatLinkKind::Mic:
        case TChatLinkKind::Mic1:
            if (other && engine != nullptr)
                engine->ConnectPrivateMic(link.UserId);
            if (link.Kind == TChatLinkKind::Mic1)
                view.PrivateElementEmpty("need_arrow_" + link.Tail);
            break;
        case TChatLinkKind::None:
            break;
    }
}

// Seventeen steps (counts 0 to 16) make four full squares, which cancel out, plus one extra (3, 0)
// step. The window therefore ends 3 pixels right of its start, which is why it returns to its
// starting rectangle.
std::optional<TShakeMotion::TStep> TShakeMotion::Tick(std::int64_t now) {
    if (!running_) {
        return std::nullopt;
    }
    if (count_ <= 16 && now - start_ <= 2000) {
        static constexpr TStep kSteps[4] = {{3, 0}, {0, -3}, {-3, 0}, {0, 3}};
        const TStep step = kSteps[count_ % 4];
        ++count_;
        return step;
    }
    running_ = false;
    return std::nullopt;
}

TRectI PlaceRoomWindow(const TRectI& area, int screenWidth, int windowWidth, int windowHeight) {
    // Example: with a work area of 0,0,1920,1040 and a 1180x740 window, the window is placed at
    // 370,150. A window larger than the area gets a negative offset.
    if (screenWidth > 1024) {
        return {area.Left + (area.Width - windowWidth) / 2,
                area.Top + (area.Height - windowHeight) / 2, windowWidth, windowHeight};
    }
    return area;
}

std::string RoomCaption(std::int32_t roomId, const std::string& nickName) {
    return std::to_string(roomId) + RoomText("房间") + "(" + nickName + ")";
}

std::string RoomNameLabel(std::int32_t roomId, const std::string& roomName) {
    return "(" + std::to_string(roomId) + ")" + roomName;
}

std::string PrivateMicCutText(const std::string& nickName, std::int32_t userId) {
    return nickName + "(" + std::to_string(userId) + ")" + RoomText(" 主动断开了您的私麦连接。");
}

void TSealCatalogue::Load(const std::string& sealFolder, const TAddPicture& addBitmap) {
    // Only the first load counts. Later calls do nothing, even when given another folder, until
    // Clear empties the catalogue.
    if (!entries_.empty()) {
        return;
    }
    folder_ = sealFolder;
    const IniFile ini(sealFolder + "seal.ini");
    const int count = ini.ReadInteger("Count", "Count", 0);
    for (int i = 1; i <= count; ++i) {
        const std::string section = std::to_string(i);
        TSealEntry entry;
        // Missing keys take these defaults.
        entry.ID = ini.ReadInteger(section, "ID", 101);
        entry.Type = ini.ReadInteger(section, "Type", 1);
        const std::string name = ini.ReadString(section, "Name", "");
        entry.Name = name.substr(0, GbkSafePrefix(name, 20));
        entry.Value = ini.ReadInteger(section, "Value", 500);
        entry.Time = ini.ReadInteger(section, "Time", 50);
        entry.Picture = -1;
        // Example: Type 2 and ID 5 give key 2005.
        entry.Key = entry.Type * 1000 + entry.ID;
        // The first entry of a key wins, as a lookup by key finds it first.
        entries_.emplace(entry.Key, entry);
        // A bitmap is offered for every section, including those whose key was already taken.
        const std::string bitmap = sealFolder + ThreeDigits(entry.ID, "bmp");
        if (addBitmap && FileExists(bitmap)) {
            addBitmap(bitmap);
        }
    }
}

const TSealEntry* TSealCatalogue::Find(std::int32_t key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

int TSealCatalogue::PictureIndex(std::int32_t key, const TAddPicture& addPng) {
    if (key <= 0) {
        return -1;
    }
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return -1;
    }
    TSealEntry& entry = it->second;
    // A missing PNG leaves Picture at -1, so it is looked for again on the next call.
    if (entry.Picture == -1) {
        const std::string png = folder_ + ThreeDigits(entry.ID, "png");
        if (addPng && FileExists(png)) {
            entry.Picture = static_cast<std::int16_t>(addPng(png));
        }
    }
    return entry.Picture;
}

TSealCatalogue& SealCatalogue() {
    // Built on the first call and shared by every room of the process.
    static TSealCatalogue catalogue;
    return catalogue;
}
