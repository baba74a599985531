// What an auditor reads from a database file, through a connection of its
// own: the gold held by all accounts, the gold the ledger's entries took out
// of circulation (debited minus credited), the entries answering requests,
// and SQLite's own integrity check. Coins are neither created nor lost when
// held + takenOut stays what held was before any entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ledger {

struct TLedgerAudit {
    std::int64_t held = 0;
    std::int64_t takenOut = 0;
    std::int64_t requests = 0;
    std::string integrity;  // "ok" when sound
    std::int64_t Total() const { return held + takenOut; }
};

// Nothing when the file cannot be read.
std::optional<TLedgerAudit> AuditLedger(const std::string& path);

// How many of these (user, request number) pairs have no entry; all of them
// when the file cannot be read.
std::size_t MissingRequests(const std::string& path,
                            const std::vector<std::pair<std::int32_t, std::uint64_t>>& requests);

}  // namespace ledger
