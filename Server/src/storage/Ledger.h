// Balances and the record of every movement of them: gold and points of the
// accounts, horns, gifts, exchanges and top-ups. A transfer debits one
// account and credits another (either side may be absent) in one atomic step
// and leaves one entry; nothing changes when it cannot be done in full. Every
// call is safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class Currency : int { Gold = 0, Points = 1 };

struct LedgerTransfer {
    std::int32_t payer = 0;  // 0: nobody pays (a top-up)
    Currency payerCurrency = Currency::Gold;
    std::int64_t debit = 0;
    std::int32_t payee = 0;  // 0: nobody is paid (spent on the service)
    Currency payeeCurrency = Currency::Gold;
    std::int64_t credit = 0;
    std::string reason;  // what it paid for, e.g. "horn", "gift"
    std::int32_t roomId = 0;
    std::int32_t itemId = 0;  // e.g. the gift
    std::int32_t count = 0;
};

struct LedgerEntry {
    std::int64_t id = 0;  // grows with every entry
    std::int64_t timeMs = 0;
    LedgerTransfer transfer;
};

enum class TransferStatus {
    Done,
    ShortOfFunds,    // the payer has less than the debit
    UnknownAccount,  // payer or payee does not exist
    Invalid,         // a negative amount, no party, or a balance past 2^31 - 1
    Failed,          // the store could not write
};

struct TransferResult {
    TransferStatus status = TransferStatus::Failed;
    std::int64_t entryId = 0;
    std::int64_t payerBalance = 0;  // after the transfer, in the payer's currency
    std::int64_t payeeBalance = 0;  // after the transfer, in the payee's currency
    bool Ok() const { return status == TransferStatus::Done; }
};

class ILedger {
  public:
    virtual ~ILedger() = default;

    // Nothing for an unknown account.
    virtual std::optional<std::int64_t> Balance(std::int32_t account, Currency currency) = 0;
    virtual TransferResult Transfer(const LedgerTransfer& transfer) = 0;
    // Entries the account paid or was paid by, newest first.
    virtual std::vector<LedgerEntry> Entries(std::int32_t account, std::size_t limit) = 0;
};
