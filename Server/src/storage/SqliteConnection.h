// One SQLite connection, shared by every thread under one lock: the storage's
// own, and the gift ledger's second one on the same file (its batches hold the
// lock while they sync). Only the storage's own Sqlite* units see it.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class SqliteConnection {
  public:
    // Nothing and `error` set on failure.
    static std::unique_ptr<SqliteConnection> Open(const std::string& path, std::string* error);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs `body` inside BEGIN IMMEDIATE; commits when it returns true, rolls
    // back when it returns false or throws. Called again from inside a body
    // (on the same thread), it runs in a savepoint of the open transaction
    // instead: released or rolled back alone, written only when the outer
    // transaction commits.
    bool Transaction(const std::function<bool(sqlite3*)>& body);
    // Runs `f` on the connection under the lock; a throwing `f` yields
    // `fallback`.
    template <typename T, typename F>
    T Read(T fallback, F&& f) {
        std::lock_guard lock(mutex_);
        try {
            return f(db_);
        } catch (const std::exception&) {
            return fallback;
        }
    }

    // `sql` prepared once and kept for the connection's life, for statements
    // run many times a second. Only under the lock (inside Transaction or Read).
    sqlite3_stmt* Prepared(const char* sql);

  private:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    std::recursive_mutex mutex_;
    int depth_ = 0;  // transactions open, the outer one included
    std::map<std::string, sqlite3_stmt*, std::less<>> prepared_;
    sqlite3* db_;
};

// Runs a script; throws on failure.
void SqliteExec(sqlite3* db, const char* sql);
