/*
 * Keeps every account's balances in the gold and points columns of accounts and records each
 * movement of them as a row of ledger_entries. Prepare must run first: it creates that table, adds
 * the request column to older files and, when an older gift_ledger table is present, merges both
 * into a fresh table. Transfer checks a LedgerTransfer, moves both amounts and appends its entry
 * in one transaction on the shared connection, and Entries lists an account's rows newest first.
 * InsertLedgerEntry writes one row for Transfer and for callers that pass a request number and a
 * statement they prepared and keep.
 */
#include <chrono>
#include <limits>

#include "storage/SqliteStmt.h"
#include "storage/SqliteStores.h"

namespace {

// One table for every movement of balances: transfers of the service
// (horns) and the users' requests (gifts, cheques, exchanges, seals), which
// carry the payer's request number, applied at most once per payer.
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
  count INTEGER NOT NULL DEFAULT 0,
  request INTEGER
);
)sql";

// Also finds a payer's entries; NULL request numbers never collide.
const char* const kLedgerIndexes = R"sql(
DROP INDEX IF EXISTS ledger_entries_payer;
CREATE UNIQUE INDEX IF NOT EXISTS ledger_entries_request ON ledger_entries(payer, request);
CREATE INDEX IF NOT EXISTS ledger_entries_payee ON ledger_entries(payee);
)sql";

// Files written before the two ledgers were joined hold the requests in
// gift_ledger (cost paid by user_id; gold_gained and points_gained of
// other_id, or of user_id himself for an exchange, whose points_gained is
// the negative of the points spent). Both are rewritten into the new table
// (the old one renamed ledger_before_join) in the order of their times.
const char* const kJoinGiftLedger = R"sql(
INSERT INTO ledger_entries(time_ms, payer, payer_currency, debit, payee, payee_currency, credit,
                          reason, room_id, item_id, count, request)
SELECT time_ms, payer, payer_currency, debit, payee, payee_currency, credit, reason, room_id,
       item_id, count, request FROM (
  SELECT time_ms, payer, payer_currency, debit, payee, payee_currency, credit, reason, room_id,
         item_id, count, request, 0 AS source, id FROM ledger_before_join
  UNION ALL
  SELECT at_ms, user_id,
         CASE op WHEN 3 THEN 1 ELSE 0 END,
         CASE op WHEN 3 THEN -points_gained ELSE cost END,
         CASE op WHEN 3 THEN user_id ELSE other_id END,
         CASE WHEN op = 1 AND gold_gained = 0 THEN 1 ELSE 0 END,
         CASE WHEN op = 1 AND gold_gained = 0 THEN points_gained ELSE gold_gained END,
         CASE op WHEN 1 THEN 'gift' WHEN 2 THEN 'cheque' WHEN 3 THEN 'exchange'
                 WHEN 4 THEN 'seal' ELSE 'clear_seal' END,
         0, item, count, request, 1 AS source, id FROM gift_ledger)
ORDER BY time_ms, source, id;
DROP TABLE ledger_before_join;
DROP TABLE gift_ledger;
)sql";

bool HasColumn(sqlite3* db, const char* table, const char* column) {
    SqliteStmt s(db, (std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name='" +
                      column + "'")
                         .c_str());
    return s.Step();
}

// Looks the name up in sqlite_master as a bound parameter; only ordinary tables match, so a view
// or index with that name gives false.
bool HasTable(sqlite3* db, const char* table) {
    SqliteStmt s(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
    s.Bind(1, std::string_view(table));
    return s.Step();
}

// The accounts' column of each currency; the record fields are 32-bit.
const char* Column(Currency c) {
    // Every currency other than Points maps to the gold column.
    return c == Currency::Points ? "points" : "gold";
}
// The largest value Transfer lets a payee's new balance reach, 2147483647; a credit that would
// make it 2147483648 is refused as Invalid.
constexpr std::int64_t kMaxBalance = std::numeric_limits<std::int32_t>::max();

// Nullopt when no account has this number, otherwise the stored value of the currency's column. It
// must run on a connection handed out by Read or Transaction.
std::optional<std::int64_t> ReadBalance(sqlite3* db, std::int32_t account, Currency c) {
    SqliteStmt s(db,
                 (std::string("SELECT ") + Column(c) + " FROM accounts WHERE number=?").c_str());
    s.Bind(1, account);
    return s.Step() ? std::optional(s.Int(0)) : std::nullopt;
}

// The addition happens in SQL, so no value read earlier is written back. An unknown number updates
// no row and reports nothing, which is why Transfer reads both balances before calling this.
void AddTo(sqlite3* db, std::int32_t account, Currency c, std::int64_t delta) {
    std::string column = Column(c);
    SqliteStmt s(db,
                 ("UPDATE accounts SET " + column + "=" + column + "+? WHERE number=?").c_str());
    s.Bind(1, delta).Bind(2, account).Step();
}

// Account 0 stands for a missing side. For example payer 0 with debit 0 and payee 10003 with
// credit 50 passes; payer 0 with debit 5 fails, as do negative amounts and a transfer with neither
// side.
bool Valid(const LedgerTransfer& t) {
    if (t.debit < 0 || t.credit < 0 || (t.payer == 0 && t.payee == 0))
        return false;
    // Nobody can pay or be paid anything on a missing side.
    return (t.payer != 0 || t.debit == 0) && (t.payee != 0 || t.credit == 0);
}

// Wall-clock milliseconds since the Unix epoch, stored as time_ms.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

bool SqliteLedger::Prepare(std::string* error) {
    // The order matters: the table is created only on a new file, older tables get request, and
    // then the join renames the current table, recreates an empty one and copies both old tables
    // into it. The indexes come last, so they are built on the table that survives the join.
    bool ok = c_.Transaction([](sqlite3* db) {
        SqliteExec(db, kLedgerSchema);
        if (!HasColumn(db, "ledger_entries", "request"))
            SqliteExec(db, "ALTER TABLE ledger_entries ADD COLUMN request INTEGER");
        // The join script drops gift_ledger, so this branch runs on one start only.
        if (HasTable(db, "gift_ledger")) {
            SqliteExec(db, "ALTER TABLE ledger_entries RENAME TO ledger_before_join");
            SqliteExec(db, kLedgerSchema);
            SqliteExec(db, kJoinGiftLedger);
        }
        SqliteExec(db, kLedgerIndexes);
        return true;
    });
    // The message is written only when the caller passed somewhere to put it.
    if (!ok && error)
        *error = "cannot create or join the ledger tables";
    return ok;
}

// Binds all twelve columns; request is NULL when absent, as it is for every Transfer. A borrowed
// statement is reset and cleared when s goes out of scope, so the caller's cached statement can be
// used again; otherwise one is prepared and finalised here.
void InsertLedgerEntry(sqlite3* db, const LedgerTransfer& t, std::int64_t timeMs,
                       std::optional<std::uint64_t> request, sqlite3_stmt* prepared) {
    static const char* const kInsert =
        "INSERT INTO ledger_entries(time_ms, payer, payer_currency, debit, payee, "
        "payee_currency, credit, reason, room_id, item_id, count, request) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)";
    SqliteStmt s = prepared ? SqliteStmt::Borrow(prepared) : SqliteStmt(db, kInsert);
    s.Bind(1, timeMs).Bind(2, t.payer).Bind(3, static_cast<int>(t.payerCurrency));
    s.Bind(4, t.debit).Bind(5, t.payee).Bind(6, static_cast<int>(t.payeeCurrency));
    s.Bind(7, t.credit).Bind(8, t.reason).Bind(9, t.roomId).Bind(10, t.itemId);
    s.Bind(11, t.count);
    if (request)
        s.Bind(12, static_cast<std::int64_t>(*request));
    else
        s.BindNull(12);
    s.Step();
}

// Nullopt means no account has this number.
std::optional<std::int64_t> SqliteLedger::Balance(std::int32_t account, Currency currency) {
    return c_.Read(std::optional<std::int64_t>(),
                   [&](sqlite3* db) { return ReadBalance(db, account, currency); });
}

// Returns Invalid before touching the database when Valid rejects the transfer. Otherwise the
// checks, both balance changes, the entry and the returned balances all belong to one transaction.
TransferResult SqliteLedger::Transfer(const LedgerTransfer& t) {
    TransferResult r;
    if (!Valid(t)) {
        r.status = TransferStatus::Invalid;
        return r;
    }
    bool ok = c_.Transaction([&](sqlite3* db) {
        std::optional<std::int64_t> payer, payee;
        // The checks run in this order: a missing payer, then a missing payee, then funds. For
        // example, a payer holding 30 with debit 50 gets ShortOfFunds, and the lambda returns
        // false without writing anything.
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
            // When the payer and payee are the same account in the same currency, the debit is
            // also taken from it. Balance 1000 with debit 100 and credit 100 gives 1000+100-100 =
            // 1000. When the account pays in one currency and is paid in another, the credit
            // simply adds to the other column.
            std::int64_t payeeAfter = payee ? *payee + t.credit - (same ? t.debit : 0) : 0;
            // Only the payee side can grow, so only it is checked against kMaxBalance. The status
            // stays Invalid, because only Done is turned into Failed below.
            if (payeeAfter > kMaxBalance) {
                r.status = TransferStatus::Invalid;
                return false;
            }
            if (payer)
                AddTo(db, t.payer, t.payerCurrency, -t.debit);
            if (payee)
                AddTo(db, t.payee, t.payeeCurrency, t.credit);
            // last_insert_rowid is read right after this insert, so entryId is the id of this
            // entry.
            InsertLedgerEntry(db, t, NowMs(), std::nullopt);
            r.entryId = sqlite3_last_insert_rowid(db);
            // The payer balance is read again after both updates, so it includes a credit landing
            // on the same account and currency. The payee balance is the value computed above.
            r.payerBalance = payer ? *ReadBalance(db, t.payer, t.payerCurrency) : 0;
            r.payeeBalance = payee ? payeeAfter : 0;
            r.status = TransferStatus::Done;
            return true;
        }
        return false;
    });
    // A Done status whose transaction then failed becomes Failed; the statuses set while checking
    // are passed on as they are.
    if (!ok && r.status == TransferStatus::Done)
        r.status = TransferStatus::Failed;
    return r;
}

// ?1 matches either side, so a transfer from an account to itself appears once. Rows come newest
// first by id, at most limit of them, and limit 0 returns none. The request column is not read.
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
            // The stored integer is cast back to the enum as it is, without a range check.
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
