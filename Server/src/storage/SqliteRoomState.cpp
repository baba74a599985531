/*
 * Stores each room's changeable state: one optional room_settings row per room for its flags,
 * deputies and texts, pair tables for managers, blacklisted users, banned IPs and favourites, and
 * timed chat bans. Prepare must have created these tables before the other methods run. Name,
 * owner and password live in the hall's rooms table, which LoadRoom joins in and SaveRoom updates.
 * Every write is its own transaction and every query a Read on the shared connection.
 */
#include "storage/SqliteStmt.h"
#include "storage/SqliteStores.h"

namespace {

// The column defaults here are repeated in LoadRoom's coalesce calls, which serve rooms that have
// no room_settings row; the two sets have to agree.
const char* const kRoomSchema = R"sql(
CREATE TABLE IF NOT EXISTS room_settings (
  room_id INTEGER PRIMARY KEY,
  deputy1 INTEGER NOT NULL DEFAULT 0,
  deputy2 INTEGER NOT NULL DEFAULT 0,
  deputy3 INTEGER NOT NULL DEFAULT 0,
  deputy4 INTEGER NOT NULL DEFAULT 0,
  gift_speed INTEGER NOT NULL DEFAULT 100,
  allow_dice INTEGER NOT NULL DEFAULT 1,
  free_public_mic INTEGER NOT NULL DEFAULT 1,
  free_private_mic INTEGER NOT NULL DEFAULT 1,
  room_closed INTEGER NOT NULL DEFAULT 0,
  allow_color_word INTEGER NOT NULL DEFAULT 1,
  allow_public_chat INTEGER NOT NULL DEFAULT 1,
  allow_private_chat INTEGER NOT NULL DEFAULT 1,
  allow_room_notice INTEGER NOT NULL DEFAULT 1,
  show_enter_leave INTEGER NOT NULL DEFAULT 1,
  greeting TEXT NOT NULL DEFAULT '',
  notice1 TEXT NOT NULL DEFAULT '',
  notice2 TEXT NOT NULL DEFAULT '',
  notice3 TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS room_managers (
  room_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  PRIMARY KEY (room_id, user_id)
);
CREATE TABLE IF NOT EXISTS room_blacklist (
  room_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  PRIMARY KEY (room_id, user_id)
);
CREATE TABLE IF NOT EXISTS room_ip_bans (
  room_id INTEGER NOT NULL,
  ip INTEGER NOT NULL,
  PRIMARY KEY (room_id, ip)
);
CREATE TABLE IF NOT EXISTS room_chat_bans (
  room_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  until_ms INTEGER NOT NULL,
  PRIMARY KEY (room_id, user_id)
);
CREATE TABLE IF NOT EXISTS favorite_rooms (
  user_id INTEGER NOT NULL,
  room_id INTEGER NOT NULL,
  PRIMARY KEY (user_id, room_id)
);
)sql";

}  // namespace

// Only creates the tables that are missing; existing tables and their rows are left as they are.
bool SqliteRoomState::Prepare(std::string* error) {
    bool ok = c_.Transaction([](sqlite3* db) {
        SqliteExec(db, kRoomSchema);
        return true;
    });
    if (!ok && error)
        *error = "cannot create the room tables";
    return ok;
}

// Nullopt unless rooms has the id. The LEFT JOIN still returns a room that has no room_settings
// row, with its values filled from the coalesce defaults.
std::optional<RoomStateRecord> SqliteRoomState::LoadRoom(std::int32_t id) {
    return c_.Read(std::optional<RoomStateRecord>(), [&](sqlite3* db) {
        SqliteStmt s(db,
                     "SELECT r.name, r.owner, r.password_hash, coalesce(s.deputy1,0), "
                     "coalesce(s.deputy2,0), coalesce(s.deputy3,0), coalesce(s.deputy4,0), "
                     "coalesce(s.gift_speed,100), coalesce(s.allow_dice,1), "
                     "coalesce(s.free_public_mic,1), coalesce(s.free_private_mic,1), "
                     "coalesce(s.room_closed,0), coalesce(s.allow_color_word,1), "
                     "coalesce(s.allow_public_chat,1), coalesce(s.allow_private_chat,1), "
                     "coalesce(s.allow_room_notice,1), coalesce(s.show_enter_leave,1), "
                     "coalesce(s.greeting,''), coalesce(s.notice1,''), coalesce(s.notice2,''), "
                     "coalesce(s.notice3,'') "
                     "FROM rooms r LEFT JOIN room_settings s ON s.room_id = r.id WHERE r.id=?");
        s.Bind(1, id);
        if (!s.Step())
            return std::optional<RoomStateRecord>();
        RoomStateRecord room;
        room.id = id;
        room.ownerId = static_cast<std::int32_t>(s.Int(1));
        // The owner is copied into settings so that a record passed back to SaveRoom writes the
        // same owner to rooms.
        room.settings.ownerId = room.ownerId;
        room.passwordHash = s.Text(2);
        RoomSettingsRecord& i = room.settings;
        i.name = s.Text(0);
        // Columns 3 to 6 hold deputy1 to deputy4.
        for (int d = 0; d < 4; ++d)
            i.deputies[static_cast<std::size_t>(d)] = static_cast<std::int32_t>(s.Int(3 + d));
        i.giftSpeed = static_cast<std::int32_t>(s.Int(7));
        i.allowDice = s.Int(8) != 0;
        i.freePublicMic = s.Int(9) != 0;
        i.freePrivateMic = s.Int(10) != 0;
        i.roomClosed = s.Int(11) != 0;
        i.allowColorWord = s.Int(12) != 0;
        i.allowPublicChat = s.Int(13) != 0;
        i.allowPrivateChat = s.Int(14) != 0;
        i.allowRoomNotice = s.Int(15) != 0;
        i.showEnterLeave = s.Int(16) != 0;
        // In column order the texts are greeting, notice1, notice2 and notice3.
        room.texts = {s.Text(17), s.Text(18), s.Text(19), s.Text(20)};
        return std::optional(std::move(room));
    });
}

// Each of the three parts is written only when given: a null settings pointer, an empty hash or a
// null texts pointer leaves that part unchanged. All of them are written in one transaction.
bool SqliteRoomState::SaveRoom(std::int32_t id, const RoomSettingsRecord* i,
                               const std::optional<std::string>& newPasswordHash,
                               const RoomTextsRecord* t) {
    return c_.Transaction([&](sqlite3* db) {
        {
            // Makes sure the room_settings row exists, so that the UPDATEs below find a row; an
            // existing row is kept unchanged.
            SqliteStmt s(db, "INSERT OR IGNORE INTO room_settings(room_id) VALUES(?)");
            s.Bind(1, id).Step();
        }
        if (i) {
            SqliteStmt s(db,
                         "UPDATE room_settings SET deputy1=?, deputy2=?, deputy3=?, deputy4=?, "
                         "gift_speed=?, allow_dice=?, free_public_mic=?, free_private_mic=?, "
                         "room_closed=?, allow_color_word=?, allow_public_chat=?, "
                         "allow_private_chat=?, allow_room_notice=?, show_enter_leave=? "
                         "WHERE room_id=?");
            s.Bind(1, i->deputies[0]).Bind(2, i->deputies[1]).Bind(3, i->deputies[2]);
            s.Bind(4, i->deputies[3]).Bind(5, i->giftSpeed);
            // The nine flags bind to placeholders 6 to 14 in the listed order, which must match
            // the column order in the SQL; the room id takes placeholder 15.
            int col = 6;
            for (bool flag : {i->allowDice, i->freePublicMic, i->freePrivateMic, i->roomClosed,
                              i->allowColorWord, i->allowPublicChat, i->allowPrivateChat,
                              i->allowRoomNotice, i->showEnterLeave})
                s.Bind(col++, flag ? 1 : 0);
            s.Bind(15, id).Step();
            // Name and owner are stored in the hall's rooms table, not in room_settings.
            SqliteStmt n(db, "UPDATE rooms SET name=?, owner=? WHERE id=?");
            n.Bind(1, i->name).Bind(2, i->ownerId).Bind(3, id).Step();
        }
        if (newPasswordHash) {
            SqliteStmt p(db, "UPDATE rooms SET password_hash=? WHERE id=?");
            p.Bind(1, *newPasswordHash).Bind(2, id).Step();
        }
        if (t) {
            SqliteStmt s(db,
                         "UPDATE room_settings SET greeting=?, notice1=?, notice2=?, notice3=? "
                         "WHERE room_id=?");
            s.Bind(1, t->greeting).Bind(2, t->notice1).Bind(3, t->notice2).Bind(4, t->notice3);
            s.Bind(5, id).Step();
        }
        return true;
    });
}

// The SQL must have exactly two placeholders. The result is true when any row comes back.
bool SqliteRoomState::Exists(const char* sql, std::int64_t a, std::int64_t b) {
    return c_.Read(false, [&](sqlite3* db) {
        SqliteStmt s(db, sql);
        s.Bind(1, a).Bind(2, b);
        return s.Step();
    });
}

// Returns the transaction's result. Every caller uses INSERT OR IGNORE, so adding a pair that
// already exists still succeeds and changes nothing.
bool SqliteRoomState::Insert(const char* sql, std::int64_t a, std::int64_t b) {
    return c_.Transaction([&](sqlite3* db) {
        SqliteStmt s(db, sql);
        s.Bind(1, a).Bind(2, b).Step();
        return true;
    });
}

bool SqliteRoomState::IsRoomManager(std::int32_t room, std::int32_t user) {
    return Exists("SELECT 1 FROM room_managers WHERE room_id=? AND user_id=?", room, user);
}
bool SqliteRoomState::AddRoomManager(std::int32_t room, std::int32_t user) {
    return Insert("INSERT OR IGNORE INTO room_managers(room_id, user_id) VALUES(?,?)", room, user);
}
bool SqliteRoomState::IsBlacklisted(std::int32_t room, std::int32_t user) {
    return Exists("SELECT 1 FROM room_blacklist WHERE room_id=? AND user_id=?", room, user);
}
bool SqliteRoomState::AddBlacklist(std::int32_t room, std::int32_t user) {
    return Insert("INSERT OR IGNORE INTO room_blacklist(room_id, user_id) VALUES(?,?)", room, user);
}
// The unsigned address is widened to 64 bits, so every address is stored as a non-negative number.
bool SqliteRoomState::IsIpBanned(std::int32_t room, std::uint32_t ip) {
    return Exists("SELECT 1 FROM room_ip_bans WHERE room_id=? AND ip=?", room, ip);
}
bool SqliteRoomState::AddIpBan(std::int32_t room, std::uint32_t ip) {
    return Insert("INSERT OR IGNORE INTO room_ip_bans(room_id, ip) VALUES(?,?)", room, ip);
}
// Favourite pairs are keyed user first, unlike the other tables.
bool SqliteRoomState::IsFavorite(std::int32_t user, std::int32_t room) {
    return Exists("SELECT 1 FROM favorite_rooms WHERE user_id=? AND room_id=?", user, room);
}
bool SqliteRoomState::AddFavorite(std::int32_t user, std::int32_t room) {
    return Insert("INSERT OR IGNORE INTO favorite_rooms(user_id, room_id) VALUES(?,?)", user, room);
}

// 0 means no row. The time is returned as stored, without comparing it to the current time, so a
// ban that has already expired still reports its end.
std::int64_t SqliteRoomState::ChatBanUntil(std::int32_t room, std::int32_t user) {
    return c_.Read(std::int64_t{0}, [&](sqlite3* db) -> std::int64_t {
        SqliteStmt s(db, "SELECT until_ms FROM room_chat_bans WHERE room_id=? AND user_id=?");
        s.Bind(1, room).Bind(2, user);
        return s.Step() ? s.Int(0) : 0;
    });
}

// A time of 0 or less deletes the ban. Any other time replaces the previous one, so a ban until
// 5000 followed by one until 3000 ends at 3000.
bool SqliteRoomState::SetChatBan(std::int32_t room, std::int32_t user, std::int64_t untilMs) {
    return c_.Transaction([&](sqlite3* db) {
        if (untilMs <= 0) {
            SqliteStmt s(db, "DELETE FROM room_chat_bans WHERE room_id=? AND user_id=?");
            s.Bind(1, room).Bind(2, user).Step();
        } else {
            SqliteStmt s(db,
                         "INSERT OR REPLACE INTO room_chat_bans(room_id, user_id, until_ms) "
                         "VALUES(?,?,?)");
            s.Bind(1, room).Bind(2, user).Bind(3, untilMs).Step();
        }
        return true;
    });
}
