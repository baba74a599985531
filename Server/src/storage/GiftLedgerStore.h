// What the gift ledger (src/ledger/) needs of storage: balances, the
// request numbers already applied, ledger entries and seals, all inside one
// transaction that is applied whole or not at all; and batches, many such
// transactions committed (and synced) together.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "storage/Ledger.h"

namespace ledger {

struct TBalance {
    std::int32_t gold = 0;
    std::int32_t points = 0;
};

// One entry of the ledger: the transfer (the same entries the horns write),
// under the payer's request number when it answers one. Gold that left an
// account without reaching another is gone from circulation, gold credited
// by nobody (a reward, an exchange) came into it: the sum of all gold plus
// the gold debited minus the gold credited by all entries stays the same.
struct TLedgerRow {
    std::optional<std::uint64_t> request;
    LedgerTransfer transfer;
    std::int64_t atMs = 0;
};

struct TSeal {
    std::int32_t key = 0;
    std::int64_t untilMs = 0;
};

class ILedgerTransaction {
  public:
    virtual ~ILedgerTransaction() = default;
    virtual std::optional<TBalance> Balance(std::int32_t user) = 0;
    virtual void SetBalance(std::int32_t user, const TBalance& balance) = 0;
    // True when the user's request number was applied before.
    virtual bool Applied(std::int32_t user, std::uint64_t request) = 0;
    virtual void Write(const TLedgerRow& row) = 0;
    // The user's seal while it lasts, as this transaction sees it.
    virtual std::optional<TSeal> Seal(std::int32_t user, std::int64_t nowMs) = 0;
    virtual void SetSeal(std::int32_t user, const TSeal& seal) = 0;
    virtual void ClearSeal(std::int32_t user) = 0;
};

class ILedgerStore {
  public:
    virtual ~ILedgerStore() = default;
    // Runs `body` in one transaction: committed when it returns true, else
    // (or when it throws) rolled back. False when nothing was committed.
    // Inside a Batch (on its thread) the transaction is a part of the batch:
    // rolled back alone, committed with the batch.
    virtual bool Transact(const std::function<bool(ILedgerTransaction&)>& body) = 0;
    // Runs `body`, whose Transact calls then share one commit and one sync.
    // False when the batch could not be committed: none of it was written.
    virtual bool Batch(const std::function<void()>& body) = 0;
    // The user's seal while it lasts (committed state; not for the ledger's
    // own thread inside a batch).
    virtual std::optional<TSeal> CurrentSeal(std::int32_t user, std::int64_t nowMs) = 0;
};

}  // namespace ledger
