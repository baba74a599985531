/*
 * Opens the database read-only on a separate handle and runs aggregate queries over the accounts
 * and ledger_entries tables. Open and Scalar each return an empty result on failure, which
 * AuditLedger turns into nothing and MissingRequests into a count of every pair.
 */
#include "ledger/LedgerAudit.h"

#include <sqlite3.h>

#include <memory>

namespace ledger {

namespace {

using Db = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

// sqlite3_open_v2 can allocate a handle even when it fails, so that handle is closed and a null Db
// is returned.
Db Open(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
    } else {
        // Waits up to 5,000 ms for a writer's lock instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
    }
    return Db(db, &sqlite3_close_v2);
}

// The first column of the first row; nothing on an error.
std::optional<std::string> Scalar(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::optional<std::string> v;
    // No row at all yields an empty string rather than nothing; only prepare or step errors yield
    // nothing.
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        v = text ? text : "";
    } else if (rc == SQLITE_DONE) {
        v = "";
    }
    sqlite3_finalize(s);
    return v;
}

}  // namespace

std::optional<TLedgerAudit> AuditLedger(const std::string& path) {
    Db db = Open(path);
    if (!db)
        return std::nullopt;
    auto held = Scalar(db.get(), "SELECT coalesce(sum(gold), 0) FROM accounts");
    // Payer 0 or payee 0 rows are skipped on that side, and only currency 0 columns count. A spend
    // of 50 adds 50, a transfer of 100 between two accounts adds 0, and a house reward of 200
    // subtracts 200.
    auto out = Scalar(db.get(),
                      "SELECT coalesce(sum(CASE WHEN payer<>0 AND payer_currency=0 "
                      "THEN debit ELSE 0 END) - sum(CASE WHEN payee<>0 AND payee_currency=0 "
                      "THEN credit ELSE 0 END), 0) FROM ledger_entries");
    auto requests =
        Scalar(db.get(), "SELECT count(*) FROM ledger_entries WHERE request IS NOT NULL");
    auto integrity = Scalar(db.get(), "PRAGMA integrity_check");
    if (!held || !out || !requests || !integrity)
        return std::nullopt;
    return TLedgerAudit{std::stoll(*held), std::stoll(*out), std::stoll(*requests), *integrity};
}

std::size_t MissingRequests(const std::string& path,
                            const std::vector<std::pair<std::int32_t, std::uint64_t>>& requests) {
    Db db = Open(path);
    sqlite3_stmt* s = nullptr;
    // One prepared statement is reused: it is bound, stepped and reset for each pair.
    if (!db ||
        sqlite3_prepare_v2(db.get(), "SELECT 1 FROM ledger_entries WHERE payer=? AND request=?", -1,
                           &s, nullptr) != SQLITE_OK)
        return requests.size();
    std::size_t missing = 0;
    for (const auto& [user, request] : requests) {
        sqlite3_bind_int64(s, 1, user);
        // The request number is bound through an int64 cast, as SQLite stores signed 64-bit
        // integers.
        sqlite3_bind_int64(s, 2, static_cast<std::int64_t>(request));
        if (sqlite3_step(s) != SQLITE_ROW)
            ++missing;
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    return missing;
}

}  // namespace ledger
