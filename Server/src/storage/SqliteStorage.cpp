/*
 * Opens the SQLite storage: it connects to the file, creates any missing hall tables, fills an
 * empty database with demo accounts, rooms, room servers and settings, and then prepares the
 * ledger and gift ledger. SqliteStorage owns the one shared connection and builds every store on
 * it, and the stores are handed out through the IStorage accessors. OpenSqliteStorage is the only
 * entry point and returns nothing when any step fails.
 */
#include "storage/SqliteStorage.h"

#include "PasswordHash.h"
#include "ServerConfig.h"
#include "common/Cipher.h"
#include "storage/SqliteStmt.h"
#include "storage/SqliteStores.h"

namespace {

// CREATE TABLE IF NOT EXISTS adds only the missing tables, so an existing file keeps its tables
// and rows.
const char* const kHallSchema = R"sql(
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS accounts (
  number INTEGER PRIMARY KEY,
  name TEXT UNIQUE COLLATE NOCASE,
  nickname TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  face INTEGER NOT NULL DEFAULT 0,
  gold INTEGER NOT NULL DEFAULT 0,
  points INTEGER NOT NULL DEFAULT 0,
  role INTEGER NOT NULL DEFAULT 1,
  level INTEGER NOT NULL DEFAULT 100,
  star INTEGER NOT NULL DEFAULT 0,
  line_type INTEGER NOT NULL DEFAULT 0,
  status INTEGER NOT NULL DEFAULT 0,
  visitor INTEGER NOT NULL DEFAULT 0,
  promotion INTEGER NOT NULL DEFAULT 0,
  created TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS rooms (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  owner INTEGER NOT NULL DEFAULT 0,
  hall_value INTEGER NOT NULL DEFAULT 10086,
  password_hash TEXT NOT NULL DEFAULT '',
  capacity INTEGER NOT NULL DEFAULT 500,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS room_servers (
  id INTEGER PRIMARY KEY,
  address TEXT NOT NULL,
  line_type INTEGER NOT NULL DEFAULT 0
);
)sql";

// One demo account; the plain password is hashed when it is written.
struct SeedAccount {
    std::int32_t number;
    const char* name;
    const char* nickname;
    const char* password;
    int face, gold, points, role, level, star, lineType;
    AccountStatus status;
};

// The demo set; the README lists the same accounts.
const SeedAccount kSeedAccounts[] = {
    {10000, "admin", "站长", "admin123", 1, 1000000, 88000, 255, 1090, 0, 0, AccountStatus::Active},
    {10001, "owner", "室主小王", "owner123", 2, 200000, 12000, 50, 1050, 2016, 0,
     AccountStatus::Active},
    {10002, "vip", "蓝色会员", "vip123", 3, 50000, 3000, 1, 1010, 0, 1, AccountStatus::Active},
    {10003, "user", "普通用户", "user123", 4, 1000, 100, 1, 100, 0, 0, AccountStatus::Active},
    {10004, "locked", "锁定用户", "locked123", 5, 0, 0, 1, 100, 0, 0, AccountStatus::Locked},
    {10005, "banned", "封禁用户", "banned123", 6, 0, 0, 1, 100, 0, 0, AccountStatus::Banned},
    {10006, "patrol", "巡管小李", "patrol123", 7, 8000, 600, 70, 100, 0, 1, AccountStatus::Active},
};

struct SeedRoom {
    std::int32_t id;
    const char* name;
    std::int32_t owner;
    int hallValue;
    const char* password;  // empty = none
    int sortOrder;
};

// An empty password means the room has none.
const SeedRoom kSeedRooms[] = {
    {1001, "欢乐大厅", 10001, 10086, "", 1},
    {1002, "音乐之声", 10001, 10086, "", 2},
    {1003, "VIP包厢", 10000, 10086, "888", 3},
    {1004, "新人报到", 10000, 10086, "", 4},
};

// The demo set, written once into an empty database.
bool Seed(sqlite3* db, const ServerConfig& config) {
    {
        // schema_version is written as the last step of seeding, inside the same transaction, so
        // its presence means seeding has already been done.
        SqliteStmt s(db, "SELECT value FROM settings WHERE key='schema_version'");
        if (s.Step())
            return true;  // seeded before
    }
    const unsigned iterations = config.passwordIterations;
    for (const auto& a : kSeedAccounts) {
        SqliteStmt s(db,
                     "INSERT INTO accounts(number, name, nickname, password_hash, face, gold, "
                     "points, role, level, star, line_type, status) "
                     "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
        s.Bind(1, a.number).Bind(2, a.name).Bind(3, a.nickname);
        // An account's stored hash is HashPassword applied to the password's Md5Hex, while a
        // room's (below) is HashPassword applied to the plain text.
        s.Bind(4, HashPassword(Md5Hex(a.password), iterations));
        s.Bind(5, a.face).Bind(6, a.gold).Bind(7, a.points).Bind(8, a.role);
        s.Bind(9, a.level).Bind(10, a.star).Bind(11, a.lineType);
        s.Bind(12, static_cast<int>(a.status));
        s.Step();
    }
    for (const auto& r : kSeedRooms) {
        SqliteStmt s(db,
                     "INSERT INTO rooms(id, name, owner, hall_value, password_hash, sort_order) "
                     "VALUES(?,?,?,?,?,?)");
        s.Bind(1, r.id).Bind(2, r.name).Bind(3, r.owner).Bind(4, r.hallValue);
        // A room without a password stores an empty string instead of a hash.
        s.Bind(5, *r.password ? HashPassword(r.password, iterations) : std::string());
        s.Bind(6, r.sortOrder);
        s.Step();
    }
    // One room server reachable on either line: the hall tries the user's own
    // line first and falls back to the other.
    for (int line : {0, 1}) {
        SqliteStmt s(db, "INSERT INTO room_servers(address, line_type) VALUES(?,?)");
        s.Bind(1, config.AdvertisedHost()).Bind(2, line);
        s.Step();
    }
    // These seed the counters used for numbering registered users and visitors, the version
    // required of clients, and the visitor switch.
    const std::pair<const char*, std::string> settings[] = {
        {"schema_version", "1"},
        {"required_version", std::to_string(kSeedRequiredVersion)},
        {"next_number", std::to_string(kFirstRegisteredNumber)},
        {"next_visitor_number", std::to_string(kFirstVisitorNumber)},
        {"visitors_enabled", "1"},
    };
    for (const auto& [k, v] : settings) {
        SqliteStmt s(db, "INSERT INTO settings(key, value) VALUES(?,?)");
        s.Bind(1, k).Bind(2, v);
        s.Step();
    }
    return true;
}

// c_ is declared first, so the connection exists before the stores that hold a reference to it are
// built, and it outlives them when they are destroyed.
class SqliteStorage final : public IStorage {
  public:
    SqliteStorage(std::unique_ptr<SqliteConnection> c, unsigned passwordIterations)
        : c_(std::move(c)),
          accounts_(*c_, passwordIterations),
          rooms_(*c_),
          roomState_(*c_),
          ledger_(*c_),
          giftLedger_(*c_) {}

    // The hall schema and seed are written in one transaction, then the two ledgers are prepared,
    // and last the gift ledger gets its own connection. The first failing step stops the rest.
    bool CreateSchemaAndSeed(const std::string& path, const ServerConfig& config,
                             std::string* error) {
        bool ok = c_->Transaction([&](sqlite3* db) {
            SqliteExec(db, kHallSchema);
            return Seed(db, config);
        });
        if (!ok) {
            if (error)
                *error = "cannot create or seed the database";
            return false;
        }
        if (!ledger_.Prepare(error) || !giftLedger_.Prepare(error))
            return false;
        // A database in memory exists for one connection only.
        return path == ":memory:" || giftLedger_.OpenOwnConnection(path, error);
    }

    IAccountStore& Accounts() override { return accounts_; }
    IRoomCatalog& Rooms() override { return rooms_; }
    IRoomStateStore& RoomState() override { return roomState_; }
    ILedger& Ledger() override { return ledger_; }
    ledger::ILedgerStore& GiftLedger() override { return giftLedger_; }

  private:
    std::unique_ptr<SqliteConnection> c_;
    SqliteAccounts accounts_;
    SqliteRoomCatalog rooms_;
    SqliteRoomState roomState_;
    SqliteLedger ledger_;
    SqliteGiftLedger giftLedger_;
};

}  // namespace

// Returns nullptr when either opening the connection or the schema and seed step fails; each of
// those steps fills error itself.
std::unique_ptr<IStorage> OpenSqliteStorage(const std::string& path, const ServerConfig& config,
                                            std::string* error) {
    auto connection = SqliteConnection::Open(path, error);
    if (!connection)
        return nullptr;
    auto storage =
        std::make_unique<SqliteStorage>(std::move(connection), config.passwordIterations);
    if (!storage->CreateSchemaAndSeed(path, config, error))
        return nullptr;
    return storage;
}
