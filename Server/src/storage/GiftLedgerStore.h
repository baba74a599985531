// What the gift ledger (src/ledger/) needs of storage: balances, the
// request numbers already applied, ledger rows and seals, all inside one
// transaction that is applied whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ledger {

struct TBalance {
    std::int32_t gold = 0;
    std::int32_t points = 0;
};

enum class TOperation : int { Gift = 1, Cheque = 2, Exchange = 3, Seal = 4, ClearSeal = 5 };

// One applied operation. Gold the giver paid and the receiver did not get
// is gone from circulation (the house's share), so the sum of all balances
// plus the rows' `consumed` stays the same.
struct TLedgerRow {
    std::uint64_t request = 0;
    std::int32_t user = 0;  // who asked (and paid)
    TOperation op = TOperation::Gift;
    std::int32_t other = 0;  // the receiver or the target, 0 for an exchange
    std::int32_t item = 0;   // gift id or seal key
    std::int32_t count = 0;
    std::int64_t cost = 0;          // gold the user paid
    std::int64_t goldGained = 0;    // gold the other (or, exchanging, the user) got
    std::int64_t pointsGained = 0;  // points the other got (negative: points spent)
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
    virtual void SetSeal(std::int32_t user, const TSeal& seal) = 0;
    virtual void ClearSeal(std::int32_t user) = 0;
};

class ILedgerStore {
  public:
    virtual ~ILedgerStore() = default;
    // Creates what the store needs when it is missing.
    virtual bool Prepare(std::string* error) = 0;
    // Runs `body` in one transaction: committed when it returns true, else
    // (or when it throws) rolled back. False when nothing was committed.
    virtual bool Transact(const std::function<bool(ILedgerTransaction&)>& body) = 0;
    // The user's seal while it lasts.
    virtual std::optional<TSeal> CurrentSeal(std::int32_t user, std::int64_t nowMs) = 0;
};

}  // namespace ledger
