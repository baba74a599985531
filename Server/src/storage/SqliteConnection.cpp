#include "storage/SqliteConnection.h"

#include <stdexcept>

std::unique_ptr<SqliteConnection> SqliteConnection::Open(const std::string& path,
                                                         std::string* error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = std::string("cannot open database: ") + sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    std::unique_ptr<SqliteConnection> c(new SqliteConnection(db));
    try {
        // WAL with a sync of the log at every commit: a committed (and so
        // acknowledged) transaction survives a killed process and a lost
        // machine alike. The gift ledger commits in batches, so the sync is
        // paid once per batch, not per gift.
        SqliteExec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return nullptr;
    }
    return c;
}

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, s] : prepared_)
        sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

bool SqliteConnection::Transaction(const std::function<bool(sqlite3*)>& body) {
    std::lock_guard lock(mutex_);
    const bool nested = depth_ > 0;
    // A failed statement may have ended the outer transaction already; a
    // savepoint then would start a transaction of its own.
    if (nested && sqlite3_get_autocommit(db_))
        return false;
    const std::string name = "s" + std::to_string(depth_);
    const std::string begin = nested ? "SAVEPOINT " + name : "BEGIN IMMEDIATE";
    if (sqlite3_exec(db_, begin.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    ++depth_;
    bool ok = false;
    try {
        ok = body(db_);
    } catch (...) {
        ok = false;
    }
    --depth_;
    const std::string commit = nested ? "RELEASE " + name : "COMMIT";
    if (ok && sqlite3_exec(db_, commit.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    const std::string undo = nested ? "ROLLBACK TO " + name + "; RELEASE " + name : "ROLLBACK";
    sqlite3_exec(db_, undo.c_str(), nullptr, nullptr, nullptr);
    return false;
}

sqlite3_stmt* SqliteConnection::Prepared(const char* sql) {
    auto it = prepared_.find(std::string_view(sql));
    if (it != prepared_.end())
        return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db_));
    prepared_.emplace(sql, s);
    return s;
}

void SqliteExec(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        std::string m = msg ? msg : "unknown";
        sqlite3_free(msg);
        throw std::runtime_error("sqlite: " + m);
    }
}
