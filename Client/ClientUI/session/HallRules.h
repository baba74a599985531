// The hall's rules about rooms and room servers, free of any window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// May a user with this level and role open one more room while
// `openRooms` room windows are open?
bool RoomAllowed(std::uint16_t level, std::uint16_t role, int openRooms);

// The text shown when RoomAllowed refuses (plain users are offered the
// membership, everybody else a higher level). GBK.
std::string RoomLimitMessage(std::uint16_t role);

struct TRoomServer {
    std::uint32_t Address = 0;  // IPv4, network byte order
    std::int32_t LineType = 0;
    std::uint16_t Port = 0;  // 0: the room service's usual port
};

// One "address,linetype" or "address:port,linetype" entry of the login
// reply. Nothing when the entry is empty, has fewer than two items, a line
// type or port that is not a number, or an address that does not resolve.
std::optional<TRoomServer> ParseRoomServerEntry(std::string_view entry,
                                                std::uint32_t (*resolve)(std::string_view));

// Adds a server: those on the user's own line come first (each new one in
// front of the earlier ones), the others follow in arrival order.
void AddRoomServer(std::vector<TRoomServer>& servers, const TRoomServer& server,
                   std::uint16_t userLineType);

// The hall's level label: the user's title, "游客" for a visitor (no rank,
// no level, no star: the title is empty). GBK.
std::string HallLevelText(int role, int level, int star);

// The reconnect interval the hall gives a room window.
inline int RoomReconnectInterval(std::size_t serverCount) {
    return 8000 * static_cast<int>(serverCount);
}
