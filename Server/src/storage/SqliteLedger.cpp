#include <chrono>
#include <limits>

#include "storage/SqliteStmt.h"
#include "storage/SqliteStores.h"

namespace {

const char* const kLedgerSchema = R"sql(
CREATE TABLE IF NOT EXISTS ledger_entries (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  time_ms INTEGER NOT NULL,
  payer INTEGER NOT NULL,
  payer_currency INTEGER NOT NULL,
  debit INTEGER NOT NULL,
  payee INTEGER NOT NULL,
  payee_currency INTEGER NOT NULL,
  credit INTEGER NOT NULL,
  reason TEXT NOT NULL,
  room_id INTEGER NOT NULL DEFAULT 0,
  item_id INTEGER NOT NULL DEFAULT 0,
  count INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ledger_entries_payer ON ledger_entries(payer);
CREATE INDEX IF NOT EXISTS ledger_entries_payee ON ledger_entries(payee);
)sql";

// The accounts' column of each currency; the record fields are 32-bit.
const char* Column(Currency c) {
    return c == Currency::Points ? "points" : "gold";
}
constexpr std::int64_t kMaxBalance = std::numeric_limits<std::int32_t>::max();

std::optional<std::int64_t> ReadBalance(sqlite3* db, std::int32_t account, Currency c) {
    SqliteStmt s(db,
                 (std::string("SELECT ") + Column(c) + " FROM accounts WHERE number=?").c_str());
    s.Bind(1, account);
    return s.Step() ? std::optional(s.Int(0)) : std::nullopt;
}

void AddTo(sqlite3* db, std::int32_t account, Currency c, std::int64_t delta) {
    std::string column = Column(c);
    SqliteStmt s(db,
                 ("UPDATE accounts SET " + column + "=" + column + "+? WHERE number=?").c_str());
    s.Bind(1, delta).Bind(2, account).Step();
}

bool Valid(const LedgerTransfer& t) {
    if (t.debit < 0 || t.credit < 0 || (t.payer == 0 && t.payee == 0))
        return false;
    // Nobody can pay or be paid anything on a missing side.
    return (t.payer != 0 || t.debit == 0) && (t.payee != 0 || t.credit == 0);
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

bool SqliteLedger::Prepare(std::string* error) {
    bool ok = c_.Transaction([](sqlite3* db) {
        SqliteExec(db, kLedgerSchema);
        return true;
    });
    if (!ok && error)
        *error = "cannot create the ledger table";
    return ok;
}

std::optional<std::int64_t> SqliteLedger::Balance(std::int32_t account, Currency currency) {
    return c_.Read(std::optional<std::int64_t>(),
                   [&](sqlite3* db) { return ReadBalance(db, account, currency); });
}

TransferResult SqliteLedger::Transfer(const LedgerTransfer& t) {
    TransferResult r;
    if (!Valid(t)) {
        r.status = TransferStatus::Invalid;
        return r;
    }
    bool ok = c_.Transaction([&](sqlite3* db) {
        std::optional<std::int64_t> payer, payee;
        if (t.payer != 0 && !(payer = ReadBalance(db, t.payer, t.payerCurrency)))
            r.status = TransferStatus::UnknownAccount;
        else if (t.payee != 0 && !(payee = ReadBalance(db, t.payee, t.payeeCurrency)))
            r.status = TransferStatus::UnknownAccount;
        else if (payer && *payer < t.debit)
            r.status = TransferStatus::ShortOfFunds;
        else {
            // One account may pay in one currency and be paid in another (an
            // exchange); in the same currency the two amounts meet.
            bool same = t.payer == t.payee && t.payerCurrency == t.payeeCurrency;
            std::int64_t payeeAfter = payee ? *payee + t.credit - (same ? t.debit : 0) : 0;
            if (payeeAfter > kMaxBalance) {
                r.status = TransferStatus::Invalid;
                return false;
            }
            if (payer)
                AddTo(db, t.payer, t.payerCurrency, -t.debit);
            if (payee)
                AddTo(db, t.payee, t.payeeCurrency, t.credit);
            SqliteStmt s(db,
                         "INSERT INTO ledger_entries(time_ms, payer, payer_currency, debit, payee, "
                         "payee_currency, credit, reason, room_id, item_id, count) "
                         "VALUES(?,?,?,?,?,?,?,?,?,?,?)");
            s.Bind(1, NowMs()).Bind(2, t.payer).Bind(3, static_cast<int>(t.payerCurrency));
            s.Bind(4, t.debit).Bind(5, t.payee).Bind(6, static_cast<int>(t.payeeCurrency));
            s.Bind(7, t.credit).Bind(8, t.reason).Bind(9, t.roomId).Bind(10, t.itemId);
            s.Bind(11, t.count).Step();
            r.entryId = sqlite3_last_insert_rowid(db);
            r.payerBalance = payer ? *ReadBalance(db, t.payer, t.payerCurrency) : 0;
            r.payeeBalance = payee ? payeeAfter : 0;
            r.status = TransferStatus::Done;
            return true;
        }
        return false;
    });
    if (!ok && r.status == TransferStatus::Done)
        r.status = TransferStatus::Failed;
    return r;
}

std::vector<LedgerEntry> SqliteLedger::Entries(std::int32_t account, std::size_t limit) {
    std::vector<LedgerEntry> out;
    c_.Read(false, [&](sqlite3* db) {
        SqliteStmt s(db,
                     "SELECT id, time_ms, payer, payer_currency, debit, payee, payee_currency, "
                     "credit, reason, room_id, item_id, count FROM ledger_entries "
                     "WHERE payer=?1 OR payee=?1 ORDER BY id DESC LIMIT ?2");
        s.Bind(1, account).Bind(2, static_cast<std::int64_t>(limit));
        while (s.Step()) {
            LedgerEntry e;
            e.id = s.Int(0);
            e.timeMs = s.Int(1);
            LedgerTransfer& t = e.transfer;
            t.payer = static_cast<std::int32_t>(s.Int(2));
            t.payerCurrency = static_cast<Currency>(s.Int(3));
            t.debit = s.Int(4);
            t.payee = static_cast<std::int32_t>(s.Int(5));
            t.payeeCurrency = static_cast<Currency>(s.Int(6));
            t.credit = s.Int(7);
            t.reason = s.Text(8);
            t.roomId = static_cast<std::int32_t>(s.Int(9));
            t.itemId = static_cast<std::int32_t>(s.Int(10));
            t.count = static_cast<std::int32_t>(s.Int(11));
            out.push_back(std::move(e));
        }
        return true;
    });
    return out;
}
