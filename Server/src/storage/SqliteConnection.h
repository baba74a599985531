// The one SQLite connection behind the storage, shared by every thread under
// one lock. Only the storage's own Sqlite* units see it.
#pragma once

#include <sqlite3.h>

#include <functional>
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
    // back when it returns false or throws. Bodies must not call back into
    // the connection.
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

  private:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    std::mutex mutex_;
    sqlite3* db_;
};

// Runs a script; throws on failure.
void SqliteExec(sqlite3* db, const char* sql);
