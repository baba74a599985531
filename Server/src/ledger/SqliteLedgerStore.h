// The gift ledger on the service's SQLite database: balances in the hall's
// accounts, the ledger rows (one per applied request, unique per user and
// request number) and the seals in tables of their own.
#pragma once

#include <string>

#include "Database.h"
#include "ledger/LedgerStore.h"

namespace ledger {

class TSqliteLedgerStore : public ILedgerStore {
  public:
    explicit TSqliteLedgerStore(Database& db) : db_(db) {}
    bool CreateSchema(std::string* error);

    bool Transact(const std::function<bool(ILedgerTransaction&)>& body) override;
    std::optional<TSeal> CurrentSeal(std::int32_t user, std::int64_t nowMs) override;

  private:
    Database& db_;
};

}  // namespace ledger
