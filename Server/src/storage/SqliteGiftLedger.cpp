// The gift ledger's store on SQLite: balances in the accounts, one row per
// applied request in gift_ledger (unique per user and request number), seals
// in user_seals.
#include "storage/SqliteStmt.h"
#include "storage/SqliteStores.h"

using namespace ledger;

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS gift_ledger (
  id INTEGER PRIMARY KEY,
  request INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  op INTEGER NOT NULL,
  other_id INTEGER NOT NULL,
  item INTEGER NOT NULL,
  count INTEGER NOT NULL,
  cost INTEGER NOT NULL,
  gold_gained INTEGER NOT NULL,
  points_gained INTEGER NOT NULL,
  at_ms INTEGER NOT NULL,
  UNIQUE(user_id, request)
);
CREATE TABLE IF NOT EXISTS user_seals (
  user_id INTEGER PRIMARY KEY,
  seal_key INTEGER NOT NULL,
  until_ms INTEGER NOT NULL
);
)sql";

class TSqliteTransaction : public ILedgerTransaction {
  public:
    explicit TSqliteTransaction(sqlite3* db) : db_(db) {}

    std::optional<TBalance> Balance(std::int32_t user) override {
        SqliteStmt s(db_, "SELECT gold, points FROM accounts WHERE number=?");
        s.Bind(1, user);
        if (!s.Step())
            return std::nullopt;
        return TBalance{static_cast<std::int32_t>(s.Int(0)), static_cast<std::int32_t>(s.Int(1))};
    }
    void SetBalance(std::int32_t user, const TBalance& b) override {
        SqliteStmt s(db_, "UPDATE accounts SET gold=?, points=? WHERE number=?");
        s.Bind(1, b.gold).Bind(2, b.points).Bind(3, user).Step();
    }
    bool Applied(std::int32_t user, std::uint64_t request) override {
        SqliteStmt s(db_, "SELECT 1 FROM gift_ledger WHERE user_id=? AND request=?");
        s.Bind(1, user).Bind(2, static_cast<std::int64_t>(request));
        return s.Step();
    }
    void Write(const TLedgerRow& r) override {
        SqliteStmt s(db_,
                     "INSERT INTO gift_ledger(request, user_id, op, other_id, item, count, cost, "
                     "gold_gained, points_gained, at_ms) VALUES(?,?,?,?,?,?,?,?,?,?)");
        s.Bind(1, static_cast<std::int64_t>(r.request))
            .Bind(2, r.user)
            .Bind(3, static_cast<int>(r.op))
            .Bind(4, r.other)
            .Bind(5, r.item)
            .Bind(6, r.count)
            .Bind(7, r.cost)
            .Bind(8, r.goldGained)
            .Bind(9, r.pointsGained)
            .Bind(10, r.atMs)
            .Step();
    }
    void SetSeal(std::int32_t user, const TSeal& seal) override {
        SqliteStmt s(db_,
                     "INSERT OR REPLACE INTO user_seals(user_id, seal_key, until_ms) "
                     "VALUES(?,?,?)");
        s.Bind(1, user).Bind(2, seal.key).Bind(3, seal.untilMs).Step();
    }
    void ClearSeal(std::int32_t user) override {
        SqliteStmt s(db_, "DELETE FROM user_seals WHERE user_id=?");
        s.Bind(1, user).Step();
    }

  private:
    sqlite3* db_;
};

}  // namespace

bool SqliteGiftLedger::Prepare(std::string* error) {
    if (c_.Transaction([](sqlite3* db) {
            SqliteExec(db, kSchema);
            return true;
        }))
        return true;
    if (error)
        *error = "cannot create the gift ledger's tables";
    return false;
}

bool SqliteGiftLedger::Transact(const std::function<bool(ILedgerTransaction&)>& body) {
    return c_.Transaction([&](sqlite3* db) {
        TSqliteTransaction tx(db);
        return body(tx);
    });
}

std::optional<TSeal> SqliteGiftLedger::CurrentSeal(std::int32_t user, std::int64_t nowMs) {
    return c_.Read(std::optional<TSeal>(), [&](sqlite3* db) -> std::optional<TSeal> {
        SqliteStmt s(db,
                     "SELECT seal_key, until_ms FROM user_seals WHERE user_id=? AND until_ms>?");
        s.Bind(1, user).Bind(2, nowMs);
        if (!s.Step())
            return std::nullopt;
        return TSeal{static_cast<std::int32_t>(s.Int(0)), s.Int(1)};
    });
}
