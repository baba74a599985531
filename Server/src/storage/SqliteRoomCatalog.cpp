/*
 * Serves read access to the rooms, room_servers and settings tables on the shared connection, plus
 * an upsert of a single setting. FindRoom works by scanning the full list from ListRooms, and
 * RequiredVersion is derived from the required_version setting.
 */
#include "storage/SqliteStmt.h"
#include "storage/SqliteStores.h"

// Falls back to kSeedRequiredVersion when the setting is missing or stoll throws. Text such as
// "12abc" parses as 12, and the 64-bit result is narrowed to 32 bits.
std::int32_t IRoomCatalog::RequiredVersion() {
    auto v = GetSetting("required_version");
    try {
        if (v)
            return static_cast<std::int32_t>(std::stoll(*v));
    } catch (const std::exception&) {
    }
    return kSeedRequiredVersion;
}

// Rooms are ordered by sort_order, and rooms with equal sort_order are ordered by id.
std::vector<RoomRecord> SqliteRoomCatalog::ListRooms() {
    std::vector<RoomRecord> rooms;
    c_.Read(false, [&](sqlite3* db) {
        SqliteStmt s(db,
                     "SELECT id, name, owner, hall_value, password_hash, capacity FROM rooms "
                     "ORDER BY sort_order, id");
        while (s.Step()) {
            RoomRecord r;
            r.id = static_cast<std::int32_t>(s.Int(0));
            r.name = s.Text(1);
            r.ownerId = static_cast<std::int32_t>(s.Int(2));
            r.hallValue = static_cast<int>(s.Int(3));
            r.passwordHash = s.Text(4);
            r.capacity = static_cast<int>(s.Int(5));
            rooms.push_back(std::move(r));
        }
        return true;
    });
    return rooms;
}

// Reads every room and compares ids in order, so each call costs a full read of the table.
std::optional<RoomRecord> SqliteRoomCatalog::FindRoom(std::int32_t id) {
    for (auto& r : ListRooms())
        if (r.id == id)
            return r;
    return std::nullopt;
}

std::vector<RoomServerEntry> SqliteRoomCatalog::RoomServers() {
    std::vector<RoomServerEntry> out;
    c_.Read(false, [&](sqlite3* db) {
        SqliteStmt s(db, "SELECT address, line_type FROM room_servers ORDER BY id");
        while (s.Step())
            out.push_back({s.Text(0), static_cast<int>(s.Int(1))});
        return true;
    });
    return out;
}

std::optional<std::string> SqliteRoomCatalog::GetSetting(std::string_view key) {
    return c_.Read(std::optional<std::string>(), [&](sqlite3* db) {
        SqliteStmt s(db, "SELECT value FROM settings WHERE key=?");
        s.Bind(1, key);
        return s.Step() ? std::optional(s.Text(0)) : std::nullopt;
    });
}

// Inserts the key, or replaces the value of an existing key; for example, setting visitors_enabled
// to "0" overwrites the earlier "1".
bool SqliteRoomCatalog::SetSetting(std::string_view key, std::string_view value) {
    return c_.Transaction([&](sqlite3* db) {
        SqliteStmt s(db,
                     "INSERT INTO settings(key, value) VALUES(?,?) "
                     "ON CONFLICT(key) DO UPDATE SET value=excluded.value");
        s.Bind(1, key).Bind(2, value);
        s.Step();
        return true;
    });
}
