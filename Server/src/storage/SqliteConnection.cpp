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
        SqliteExec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return nullptr;
    }
    return c;
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close_v2(db_);
}

bool SqliteConnection::Transaction(const std::function<bool(sqlite3*)>& body) {
    std::lock_guard lock(mutex_);
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    bool ok = false;
    try {
        ok = body(db_);
    } catch (...) {
        ok = false;
    }
    if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

void SqliteExec(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        std::string m = msg ? msg : "unknown";
        sqlite3_free(msg);
        throw std::runtime_error("sqlite: " + m);
    }
}
