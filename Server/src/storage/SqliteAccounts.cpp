/*
 * Reads and writes accounts on the shared SQLite connection c_: lookups run under c_.Read, and
 * each write runs in one c_.Transaction, so it is applied whole or not at all. Every lookup
 * selects the same column list, which ReadAccount decodes by position. CreateAccount rejects a
 * taken name first and hashes the password outside any lock. Then, in one transaction, it takes a
 * number from a counter in settings, skips numbers already in use, inserts the row and advances
 * the counter. It returns the row as read back from the table.
 */
#include "PasswordHash.h"
#include "storage/SqliteStmt.h"
#include "storage/SqliteStores.h"

namespace {

// Column indexes must follow kAccountColumns exactly, from 0 for number to 13 for promotion;
// status is cast straight from the stored integer.
AccountRecord ReadAccount(const SqliteStmt& s) {
    AccountRecord a;
    a.number = static_cast<std::int32_t>(s.Int(0));
    a.name = s.Text(1);
    a.nickname = s.Text(2);
    a.passwordHash = s.Text(3);
    a.face = static_cast<int>(s.Int(4));
    a.gold = static_cast<std::int32_t>(s.Int(5));
    a.points = static_cast<std::int32_t>(s.Int(6));
    a.role = static_cast<int>(s.Int(7));
    a.level = static_cast<int>(s.Int(8));
    a.star = static_cast<int>(s.Int(9));
    a.lineType = static_cast<int>(s.Int(10));
    a.status = static_cast<AccountStatus>(s.Int(11));
    a.visitor = s.Int(12) != 0;
    a.promotion = static_cast<int>(s.Int(13));
    return a;
}

// The trailing space lets callers append a WHERE clause. coalesce turns the NULL name of accounts
// without a login name into an empty string.
constexpr const char* kAccountColumns =
    "SELECT number, coalesce(name,''), nickname, password_hash, face, gold, points, role, level, "
    "star, line_type, status, visitor, promotion FROM accounts ";

bool NameTaken(sqlite3* db, std::string_view name) {
    SqliteStmt s(db, "SELECT 1 FROM accounts WHERE name=?");
    s.Bind(1, name);
    return s.Step();
}

}  // namespace

std::optional<AccountRecord> SqliteAccounts::FindAccountByNumber(std::int32_t number) {
    // Read returns the nullopt fallback if the statement throws.
    return c_.Read(std::optional<AccountRecord>(), [&](sqlite3* db) {
        SqliteStmt s(db, (std::string(kAccountColumns) + "WHERE number=?").c_str());
        s.Bind(1, number);
        return s.Step() ? std::optional(ReadAccount(s)) : std::nullopt;
    });
}

std::optional<AccountRecord> SqliteAccounts::FindAccountByName(std::string_view name) {
    // Nameless accounts store NULL, so an empty name could never match a row and is answered
    // without a query.
    if (name.empty())
        return std::nullopt;
    return c_.Read(std::optional<AccountRecord>(), [&](sqlite3* db) {
        SqliteStmt s(db, (std::string(kAccountColumns) + "WHERE name=?").c_str());
        s.Bind(1, name);
        return s.Step() ? std::optional(ReadAccount(s)) : std::nullopt;
    });
}

std::optional<AccountRecord> SqliteAccounts::CreateAccount(const NewAccount& account,
                                                           std::string* error) {
    // A taken name is refused before the slow hash; the write checks again.
    bool taken = !account.name.empty() &&
                 c_.Read(false, [&](sqlite3* db) { return NameTaken(db, account.name); });
    // The hash is computed before the transaction, so the slow hashing does not hold the
    // connection's lock.
    std::string hash;
    if (!taken)
        hash = HashPassword(account.passwordMd5, iterations_);
    std::int32_t number = 0;
    // The name is checked again inside the transaction, which catches a name taken between the
    // first read and this write.
    bool ok = !taken && c_.Transaction([&](sqlite3* db) {
        if (!account.name.empty() && NameTaken(db, account.name)) {
            taken = true;
            return false;
        }
        // Visitors and ordinary accounts draw numbers from separate counters kept in settings.
        const char* counter = account.visitor ? "next_visitor_number" : "next_number";
        {
            SqliteStmt s(db, "SELECT value FROM settings WHERE key=?");
            s.Bind(1, counter);
            if (!s.Step())
                return false;
            // The counter is stored as text. A non-numeric value makes stoll throw, Transaction
            // rolls back, and the caller gets "cannot write the account".
            number = static_cast<std::int32_t>(std::stoll(s.Text(0)));
        }
        // Skip numbers taken by hand-made rows.
        for (;;) {
            SqliteStmt s(db, "SELECT 1 FROM accounts WHERE number=?");
            s.Bind(1, number);
            if (!s.Step())
                break;
            ++number;
        }
        std::string nickname = account.nickname;
        if (nickname.empty())
            nickname = (account.visitor ? "游客" : "用户") + std::to_string(number);
        SqliteStmt ins(db,
                       "INSERT INTO accounts(number, name, nickname, password_hash, role, level, "
                       "visitor, promotion) VALUES(?,?,?,?,?,?,?,?)");
        ins.Bind(1, number);
        if (!account.name.empty())
            ins.Bind(2, account.name);  // else NULL: no login name
        ins.Bind(3, nickname).Bind(4, hash);
        // Visitors get role 0 and level 0; other accounts get role 1 and level 100.
        ins.Bind(5, account.visitor ? 0 : 1).Bind(6, account.visitor ? 0 : 100);
        ins.Bind(7, account.visitor ? 1 : 0).Bind(8, account.promotion);
        ins.Step();
        SqliteStmt upd(db, "UPDATE settings SET value=? WHERE key=?");
        // The counter moves past the skipped numbers: number 1002 stores 1003, so the next call
        // starts there.
        upd.Bind(1, std::to_string(number + 1)).Bind(2, counter);
        upd.Step();
        return true;
    });
    if (!ok) {
        if (error)
            *error = taken ? "name taken" : "cannot write the account";
        return std::nullopt;
    }
    // Read back so that columns not set by the insert (face, gold, points and others) carry the
    // table's values.
    return FindAccountByNumber(number);
}

bool SqliteAccounts::SetNickname(std::int32_t number, std::string_view nickname) {
    return c_.Transaction([&](sqlite3* db) {
        SqliteStmt s(db, "UPDATE accounts SET nickname=? WHERE number=?");
        s.Bind(1, nickname).Bind(2, number);
        s.Step();
        // Exactly one changed row means the number existed; otherwise false rolls the update back.
        return sqlite3_changes(db) == 1;
    });
}

bool SqliteAccounts::UpdateProfile(std::int32_t number, std::string_view nickname, int face,
                                   std::string_view newPasswordHash) {
    return c_.Transaction([&](sqlite3* db) {
        SqliteStmt s(db, "UPDATE accounts SET nickname=?, face=? WHERE number=?");
        s.Bind(1, nickname).Bind(2, face).Bind(3, number).Step();
        // An unknown number changes no row, so the method returns false and nothing is written.
        if (sqlite3_changes(db) != 1)
            return false;
        // An empty hash keeps the current password.
        if (!newPasswordHash.empty()) {
            SqliteStmt p(db, "UPDATE accounts SET password_hash=? WHERE number=?");
            p.Bind(1, newPasswordHash).Bind(2, number).Step();
        }
        return true;
    });
}

bool SqliteAccounts::ImportAccounts(const std::vector<AccountRecord>& accounts) {
    return c_.Transaction([&](sqlite3* db) {
        SqliteStmt s(db,
                     "INSERT OR REPLACE INTO accounts(number, name, nickname, password_hash, face, "
                     "gold, points, role, level, star, line_type, status, visitor, promotion) "
                     "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (const auto& a : accounts) {
            // One prepared statement is reused for every row, so it is reset before its values are
            // bound again.
            s.Reset();
            s.Bind(1, a.number);
            // An empty name is stored as NULL, which matches how CreateAccount stores accounts
            // without a login name and what coalesce reads back.
            if (a.name.empty())
                s.BindNull(2);
            else
                s.Bind(2, a.name);
            s.Bind(3, a.nickname).Bind(4, a.passwordHash).Bind(5, a.face).Bind(6, a.gold);
            s.Bind(7, a.points).Bind(8, a.role).Bind(9, a.level).Bind(10, a.star);
            s.Bind(11, a.lineType).Bind(12, static_cast<int>(a.status));
            s.Bind(13, a.visitor ? 1 : 0).Bind(14, a.promotion);
            s.Step();
        }
        return true;
    });
}
