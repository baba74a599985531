// The accounts the load benchmarks log in with: `count` plain members
// numbered from `first`, nicknamed "load0", "load1", ..., sharing one
// password hash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/StorageRecords.h"

inline std::vector<AccountRecord> LoadAccounts(std::int32_t first, int count,
                                               const std::string& passwordHash) {
    std::vector<AccountRecord> accounts(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& a = accounts[static_cast<std::size_t>(i)];
        a.number = first + i;
        a.nickname = "load" + std::to_string(i);
        a.passwordHash = passwordHash;
        a.role = 1;
        a.level = 1010;
    }
    return accounts;
}
