// The SQLite implementations of the storage interfaces, all on one shared
// connection. Internal to the storage; the program opens them through
// OpenSqliteStorage.
#pragma once

#include "storage/GiftLedgerStore.h"
#include "storage/SqliteConnection.h"
#include "storage/Storage.h"

class SqliteAccounts final : public IAccountStore {
  public:
    SqliteAccounts(SqliteConnection& c, unsigned passwordIterations)
        : c_(c), iterations_(passwordIterations) {}
    std::optional<AccountRecord> FindAccountByNumber(std::int32_t number) override;
    std::optional<AccountRecord> FindAccountByName(std::string_view name) override;
    std::optional<AccountRecord> CreateAccount(const NewAccount& account,
                                               std::string* error) override;
    bool SetNickname(std::int32_t number, std::string_view nickname) override;
    bool UpdateProfile(std::int32_t number, std::string_view nickname, int face,
                       std::string_view newPasswordHash) override;
    bool ImportAccounts(const std::vector<AccountRecord>& accounts) override;

  private:
    SqliteConnection& c_;
    unsigned iterations_;
};

class SqliteRoomCatalog final : public IRoomCatalog {
  public:
    explicit SqliteRoomCatalog(SqliteConnection& c) : c_(c) {}
    std::vector<RoomRecord> ListRooms() override;
    std::optional<RoomRecord> FindRoom(std::int32_t id) override;
    std::vector<RoomServerEntry> RoomServers() override;
    std::optional<std::string> GetSetting(std::string_view key) override;
    bool SetSetting(std::string_view key, std::string_view value) override;

  private:
    SqliteConnection& c_;
};

class SqliteRoomState final : public IRoomStateStore {
  public:
    explicit SqliteRoomState(SqliteConnection& c) : c_(c) {}
    bool Prepare(std::string* error) override;
    std::optional<RoomStateRecord> LoadRoom(std::int32_t id) override;
    bool SaveRoom(std::int32_t id, const RoomSettingsRecord* settings,
                  const std::optional<std::string>& newPasswordHash,
                  const RoomTextsRecord* texts) override;
    bool IsRoomManager(std::int32_t room, std::int32_t user) override;
    bool AddRoomManager(std::int32_t room, std::int32_t user) override;
    bool IsBlacklisted(std::int32_t room, std::int32_t user) override;
    bool AddBlacklist(std::int32_t room, std::int32_t user) override;
    bool IsIpBanned(std::int32_t room, std::uint32_t ip) override;
    bool AddIpBan(std::int32_t room, std::uint32_t ip) override;
    bool IsFavorite(std::int32_t user, std::int32_t room) override;
    bool AddFavorite(std::int32_t user, std::int32_t room) override;
    std::int64_t ChatBanUntil(std::int32_t room, std::int32_t user) override;
    bool SetChatBan(std::int32_t room, std::int32_t user, std::int64_t untilMs) override;

  private:
    bool Exists(const char* sql, std::int64_t a, std::int64_t b);
    bool Insert(const char* sql, std::int64_t a, std::int64_t b);
    SqliteConnection& c_;
};

class SqliteLedger final : public ILedger {
  public:
    explicit SqliteLedger(SqliteConnection& c) : c_(c) {}
    // Creates the entries' table when it is missing.
    bool Prepare(std::string* error);
    std::optional<std::int64_t> Balance(std::int32_t account, Currency currency) override;
    TransferResult Transfer(const LedgerTransfer& transfer) override;
    std::vector<LedgerEntry> Entries(std::int32_t account, std::size_t limit) override;

  private:
    SqliteConnection& c_;
};

// One entry of ledger_entries (SqliteLedger.cpp), on a statement prepared
// before when `prepared` is set.
void InsertLedgerEntry(sqlite3* db, const LedgerTransfer& t, std::int64_t timeMs,
                       std::optional<std::uint64_t> request, sqlite3_stmt* prepared = nullptr);

// Writes on a connection of its own when it has one (OpenOwnConnection), so
// that the storage's other users do not wait for its batches and their sync;
// reads committed seals through the shared one.
class SqliteGiftLedger final : public ledger::ILedgerStore {
  public:
    explicit SqliteGiftLedger(SqliteConnection& shared) : shared_(shared) {}
    // Creates the seals' table when it is missing (the entries are SqliteLedger's).
    bool Prepare(std::string* error);
    // A second connection on the file at `path`; false keeps the shared one.
    bool OpenOwnConnection(const std::string& path, std::string* error);
    bool Transact(const std::function<bool(ledger::ILedgerTransaction&)>& body) override;
    bool Batch(const std::function<void()>& body) override;
    std::optional<ledger::TSeal> CurrentSeal(std::int32_t user, std::int64_t nowMs) override;

  private:
    SqliteConnection& Writer() { return own_ ? *own_ : shared_; }
    SqliteConnection& shared_;
    std::unique_ptr<SqliteConnection> own_;
};
