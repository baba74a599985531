// The hall's side of the rooms: the room list the lobby shows, the room
// servers the login reply names, and the service's settings (key and value
// texts). Every call is safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/StorageRecords.h"

class IRoomCatalog {
  public:
    virtual ~IRoomCatalog() = default;

    // In the hall's order.
    virtual std::vector<RoomRecord> ListRooms() = 0;
    virtual std::optional<RoomRecord> FindRoom(std::int32_t id) = 0;
    // In the order the login reply lists them.
    virtual std::vector<RoomServerEntry> RoomServers() = 0;

    virtual std::optional<std::string> GetSetting(std::string_view key) = 0;
    // Adds or replaces.
    virtual bool SetSetting(std::string_view key, std::string_view value) = 0;

    // The setting "required_version"; the seed's value when it is missing or
    // not a number.
    std::int32_t RequiredVersion();
};
