// The storage contract on SQLite, and what only the SQLite file has to keep:
// files written by earlier versions open as they are.
#include <sqlite3.h>

#include "StorageContract.h"
#include "storage/SqliteStorage.h"

namespace {

// Gives the contract suite its Open hook for SQLite; each store lives in one chatroom.db inside
// the test folder, so Reopen on the same folder finds the same file. On failure EXPECT_TRUE
// records the error text and the null pointer is still returned, so the ASSERT_TRUE in Reopen is
// what stops the test.
struct SqliteBackend {
    static std::unique_ptr<IStorage> Open(const std::filesystem::path& dir,
                                          const ServerConfig& config) {
        std::string error;
        // The file name here must match the one the first-release test writes by hand, or that
        // test would open a fresh, seeded database instead.
        auto s = OpenSqliteStorage((dir / "chatroom.db").string(), config, &error);
        EXPECT_TRUE(s) << error;
        return s;
    }
};

}  // namespace

// Runs every registered contract test against SQLite under the prefix Sqlite.
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, StorageContract, SqliteBackend);

namespace {

// A concrete fixture over the same setup, for tests that only the SQLite file has to pass.
class SqliteFile : public StorageContract<SqliteBackend> {};

// The tables of the first release, with one hand-made account and no demo set.
const char* const kFirstReleaseFile = R"sql(
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE accounts (number INTEGER PRIMARY KEY, name TEXT UNIQUE COLLATE NOCASE,
  nickname TEXT NOT NULL, password_hash TEXT NOT NULL, face INTEGER NOT NULL DEFAULT 0,
  gold INTEGER NOT NULL DEFAULT 0, points INTEGER NOT NULL DEFAULT 0,
  role INTEGER NOT NULL DEFAULT 1, level INTEGER NOT NULL DEFAULT 100,
  star INTEGER NOT NULL DEFAULT 0, line_type INTEGER NOT NULL DEFAULT 0,
  status INTEGER NOT NULL DEFAULT 0, visitor INTEGER NOT NULL DEFAULT 0,
  promotion INTEGER NOT NULL DEFAULT 0, created TEXT NOT NULL DEFAULT (datetime('now')));
CREATE TABLE rooms (id INTEGER PRIMARY KEY, name TEXT NOT NULL, owner INTEGER NOT NULL DEFAULT 0,
  hall_value INTEGER NOT NULL DEFAULT 10086, password_hash TEXT NOT NULL DEFAULT '',
  capacity INTEGER NOT NULL DEFAULT 500, sort_order INTEGER NOT NULL DEFAULT 0);
CREATE TABLE room_servers (id INTEGER PRIMARY KEY, address TEXT NOT NULL,
  line_type INTEGER NOT NULL DEFAULT 0);
CREATE TABLE room_managers (room_id INTEGER NOT NULL, user_id INTEGER NOT NULL,
  PRIMARY KEY (room_id, user_id));
INSERT INTO settings VALUES ('schema_version', '1'), ('next_number', '20000'),
  ('next_visitor_number', '900000');
INSERT INTO accounts(number, name, nickname, password_hash, gold) VALUES (12345, 'old', '老用户', 'h', 300);
INSERT INTO rooms(id, name, owner) VALUES (2001, '老房间', 12345);
INSERT INTO room_managers VALUES (2001, 12345);
)sql";

TEST_F(SqliteFile, OpensAFileOfTheFirstReleaseAndAddsWhatItLacks) {
    // SetUp has already opened and seeded a store; it is closed and its folder wiped so the
    // hand-made file is the only database present.
    store_.reset();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "chatroom.db").c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    int rc = sqlite3_exec(db, kFirstReleaseFile, nullptr, nullptr, &msg);
    // The message is copied before sqlite3_free releases it, so the ASSERT below can still print
    // it.
    std::string why = msg ? msg : "";
    sqlite3_free(msg);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;

    // Opens the old file through the normal path, including Prepare, which must bring the missing
    // tables in.
    Reopen();
    // Not seeded again, the old rows as they were.
    EXPECT_FALSE(Accounts().FindAccountByNumber(10000));
    // The upper-case lookup finds the row stored as 'old', through the NOCASE collation on name.
    EXPECT_EQ(Accounts().FindAccountByName("OLD")->nickname, "老用户");
    EXPECT_EQ(Rooms().ListRooms().size(), 1u);
    EXPECT_TRUE(RoomState().IsRoomManager(2001, 12345));
    EXPECT_EQ(RoomState().LoadRoom(2001)->settings.name, "老房间");
    // The tables added since work on it.
    EXPECT_FALSE(RoomState().IsBlacklisted(2001, 12345));
    // Neither the blacklist nor the ledger exists in the first-release tables, so these calls show
    // that opening added them.
    ASSERT_TRUE(RoomState().AddBlacklist(2001, 12345));
    // 12345 pays 100 gold to nobody (payee 0, credit 0): 300 - 100 leaves 200.
    EXPECT_TRUE(
        Ledger().Transfer(Pay(12345, Currency::Gold, 100, 0, Currency::Gold, 0, "horn")).Ok());
    EXPECT_EQ(Gold(12345), 200);
    NewAccount a;
    a.passwordMd5 = Md5Hex("x");
    // The first account created after opening takes 20000 from the old next_number setting, not
    // the contract's usual first registered number.
    EXPECT_EQ(Accounts().CreateAccount(a, nullptr)->number, 20000);
}

TEST(SqliteStorage, UnopenableFileIsAnError) {
    ServerConfig config;
    std::string error;
    // The parent folder does not exist, so opening fails and the error text must say so.
    EXPECT_FALSE(OpenSqliteStorage("/nonexistent-dir/sub/chatroom.db", config, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
