// What the room service keeps of its own: each room's settings and texts,
// room managers, blacklists, IP bans, chat bans and favourite rooms. Every
// call is safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/StorageRecords.h"

class IRoomStateStore {
  public:
    virtual ~IRoomStateStore() = default;

    // Makes what it keeps ready (creates missing tables); the room service
    // calls it once as it starts, before anything else here.
    virtual bool Prepare(std::string* error) = 0;

    // The hall's record of the room with its saved settings and texts
    // (defaults for a room never saved); nothing for an unknown room.
    virtual std::optional<RoomStateRecord> LoadRoom(std::int32_t id) = 0;
    // Writes what is given in one step; null parts stay as they are. An
    // empty `newPasswordHash` removes the password.
    virtual bool SaveRoom(std::int32_t id, const RoomSettingsRecord* settings,
                          const std::optional<std::string>& newPasswordHash,
                          const RoomTextsRecord* texts) = 0;

    // The Add* calls succeed when the entry was there already.
    virtual bool IsRoomManager(std::int32_t room, std::int32_t user) = 0;
    virtual bool AddRoomManager(std::int32_t room, std::int32_t user) = 0;
    virtual bool IsBlacklisted(std::int32_t room, std::int32_t user) = 0;
    virtual bool AddBlacklist(std::int32_t room, std::int32_t user) = 0;
    virtual bool IsIpBanned(std::int32_t room, std::uint32_t ip) = 0;
    virtual bool AddIpBan(std::int32_t room, std::uint32_t ip) = 0;
    virtual bool IsFavorite(std::int32_t user, std::int32_t room) = 0;
    virtual bool AddFavorite(std::int32_t user, std::int32_t room) = 0;

    // Milliseconds since the epoch until which the user may not chat; 0: none.
    virtual std::int64_t ChatBanUntil(std::int32_t room, std::int32_t user) = 0;
    // `untilMs` 0 (or less) lifts the ban.
    virtual bool SetChatBan(std::int32_t room, std::int32_t user, std::int64_t untilMs) = 0;
};
