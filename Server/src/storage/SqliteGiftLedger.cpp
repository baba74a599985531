// The gift ledger's store on SQLite: balances in the accounts, one entry per
// applied request in ledger_entries (unique per payer and request number),
// seals in user_seals.
#include "storage/SqliteStmt.h"
#include "storage/SqliteStores.h"

using namespace ledger;

namespace {

// Only the seals' table is created here.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS user_seals (
  user_id INTEGER PRIMARY KEY,
  seal_key INTEGER NOT NULL,
  until_ms INTEGER NOT NULL
);
)sql";

// Only seals whose until_ms is later than now count, so an expired row reads as no seal without
// being deleted.
constexpr const char* kSealOf =
    "SELECT seal_key, until_ms FROM user_seals WHERE user_id=? AND until_ms>?";

// Shared by reads inside a ledger transaction and by reads of committed state; it expects the
// statement freshly bound.
std::optional<TSeal> ReadSeal(SqliteStmt& s, std::int32_t user, std::int64_t nowMs) {
    s.Bind(1, user).Bind(2, nowMs);
    if (!s.Step())
        return std::nullopt;
    return TSeal{static_cast<std::int32_t>(s.Int(0)), s.Int(1)};
}

// Statements the ledger's thread runs for every gift are prepared once.
class TSqliteTransaction : public ILedgerTransaction {
  public:
    // c_ supplies cached prepared statements, and db_ is the connection on which the enclosing
    // transaction is open.
    TSqliteTransaction(SqliteConnection& c, sqlite3* db) : c_(c), db_(db) {}

    std::optional<TBalance> Balance(std::int32_t user) override {
        // Nothing for an unknown account. Both balances are narrowed to 32 bits.
        SqliteStmt s = Stmt("SELECT gold, points FROM accounts WHERE number=?");
        s.Bind(1, user);
        if (!s.Step())
            return std::nullopt;
        return TBalance{static_cast<std::int32_t>(s.Int(0)), static_cast<std::int32_t>(s.Int(1))};
    }
    void SetBalance(std::int32_t user, const TBalance& b) override {
        // For an unknown user no row matches, and nothing changes.
        SqliteStmt s = Stmt("UPDATE accounts SET gold=?, points=? WHERE number=?");
        s.Bind(1, b.gold).Bind(2, b.points).Bind(3, user).Step();
    }
    bool Applied(std::int32_t user, std::uint64_t request) override {
        // A request counts as applied when the payer already has an entry with that request
        // number.
        SqliteStmt s = Stmt("SELECT 1 FROM ledger_entries WHERE payer=? AND request=?");
        s.Bind(1, user).Bind(2, static_cast<std::int64_t>(request));
        return s.Step();
    }
    void Write(const TLedgerRow& r) override {
        // The insert is prepared once per connection and handed to InsertLedgerEntry with the
        // row's time and request number.
        InsertLedgerEntry(db_, r.transfer, r.atMs, r.request,
                          c_.Prepared("INSERT INTO ledger_entries(time_ms, payer, payer_currency, "
                                      "debit, payee, payee_currency, credit, reason, room_id, "
                                      "item_id, count, request) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"));
    }
    std::optional<TSeal> Seal(std::int32_t user, std::int64_t nowMs) override {
        // The seal as seen by this transaction, including any SetSeal or ClearSeal made earlier in
        // it.
        SqliteStmt s = Stmt(kSealOf);
        return ReadSeal(s, user, nowMs);
    }
    void SetSeal(std::int32_t user, const TSeal& seal) override {
        // user_id is the primary key, so this replaces any earlier seal: each user has at most one
        // row.
        SqliteStmt s =
            Stmt("INSERT OR REPLACE INTO user_seals(user_id, seal_key, until_ms) VALUES(?,?,?)");
        s.Bind(1, user).Bind(2, seal.key).Bind(3, seal.untilMs).Step();
    }
    void ClearSeal(std::int32_t user) override {
        SqliteStmt s = Stmt("DELETE FROM user_seals WHERE user_id=?");
        s.Bind(1, user).Step();
    }

  private:
    // Prepared may only run under the connection's lock; this holds because a TSqliteTransaction
    // exists only inside a Transaction body.
    SqliteStmt Stmt(const char* sql) { return SqliteStmt::Borrow(c_.Prepared(sql)); }
    SqliteConnection& c_;
    sqlite3* db_;
};

}  // namespace

bool SqliteGiftLedger::Prepare(std::string* error) {
    // The schema script runs inside a transaction on shared_; a failure gives one fixed error
    // text.
    if (shared_.Transaction([](sqlite3* db) {
            SqliteExec(db, kSchema);
            return true;
        }))
        return true;
    if (error)
        *error = "cannot create the seals' table";
    return false;
}

bool SqliteGiftLedger::OpenOwnConnection(const std::string& path, std::string* error) {
    // own_ stays null on failure, with error filled in by Open.
    own_ = SqliteConnection::Open(path, error);
    return own_ != nullptr;
}

bool SqliteGiftLedger::Transact(const std::function<bool(ILedgerTransaction&)>& body) {
    SqliteConnection& c = Writer();
    // If this thread already has a transaction open on the connection, Transaction runs this one
    // as a savepoint, so it rolls back alone and commits with the outer transaction.
    return c.Transaction([&](sqlite3* db) {
        TSqliteTransaction tx(c, db);
        return body(tx);
    });
}

bool SqliteGiftLedger::Batch(const std::function<void()>& body) {
    // The body's result is ignored and true is returned, so only a throwing body or a failed
    // commit discards the batch.
    return Writer().Transaction([&](sqlite3*) {
        body();
        return true;
    });
}

std::optional<TSeal> SqliteGiftLedger::CurrentSeal(std::int32_t user, std::int64_t nowMs) {
    // A one-off statement on shared_, not a cached one; a throw yields nothing.
    return shared_.Read(std::optional<TSeal>(), [&](sqlite3* db) {
        SqliteStmt s(db, kSealOf);
        return ReadSeal(s, user, nowMs);
    });
}
