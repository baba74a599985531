/*
 * Helpers the hall uses for room limits and room server lists. They cover the level label, the
 * open-room check and its refusal text, and parsing one room server entry through a resolver the
 * caller supplies. Parsed servers are then ordered by the user's line type.
 */
#include "session/HallRules.h"

#include "common/CodeTables.h"
#include "common/GbkText.h"
#include "common/Ranks.h"
#include "common/TextUtils.h"
#include "session/RoomAddress.h"

std::string HallLevelText(int role, int level, int star) {
    std::string title =
        LevelTitle(static_cast<std::uint8_t>(role), static_cast<std::uint16_t>(level),
                   static_cast<std::uint16_t>(star));
    // LevelTitle gives an empty title for a visitor, so the fallback text is converted to GBK on
    // each such call.
    return title.empty() ? Utf8ToGbk("游客") : title;
}

bool RoomAllowed(std::uint16_t level, std::uint16_t role, int openRooms) {
    // The check is strictly below the limit: with a limit of 3, two open rooms allow one more and
    // three do not.
    return openRooms < rank::OpenRoomLimit(role, level);
}

std::string RoomLimitMessage(std::uint16_t role) {
    static const std::string plain =
        Utf8ToGbk("不能进入更多的房间了！\n\r如需进入更多房间，请购买会员.");
    static const std::string other = Utf8ToGbk("不能进入更多的房间了！请提升您的用户等级.");
    return role == rank::role::kRegistered ? plain : other;
}

std::optional<TRoomServer> ParseRoomServerEntry(std::string_view entry,
                                                std::uint32_t (*resolve)(std::string_view)) {
    std::string trimmed = TrimBlanks(entry);
    if (trimmed.empty())
        return std::nullopt;
    auto items = SplitDelimitedText(trimmed);
    if (items.size() < 2)
        return std::nullopt;
    auto line = ParseDecimal(items[1]);
    if (!line || *line < INT32_MIN || *line > INT32_MAX)
        return std::nullopt;
    std::string host = items[0];
    std::uint16_t port = 0;
    if (auto colon = host.rfind(':'); colon != std::string::npos) {
        auto number = ParseDecimal(std::string_view(host).substr(colon + 1));
        if (!number || *number < 1 || *number > 65535)
            return std::nullopt;
        port = static_cast<std::uint16_t>(*number);
        host.resize(colon);
    }
    // The resolver reports failure as 0.
    std::uint32_t address = resolve(host);
    if (address == 0)
        return std::nullopt;
    return TRoomServer{address, static_cast<std::int32_t>(*line), port};
}

void AddRoomServer(std::vector<TRoomServer>& servers, const TRoomServer& server,
                   std::uint16_t userLineType) {
    if (static_cast<std::uint16_t>(server.LineType) == userLineType)
        servers.insert(servers.begin(), server);
    else
        servers.push_back(server);
}
