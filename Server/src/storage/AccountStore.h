// Accounts: what the hall logs in against, the web pages register and the
// room service shows and edits. Every call is safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/StorageRecords.h"

class IAccountStore {
  public:
    virtual ~IAccountStore() = default;

    virtual std::optional<AccountRecord> FindAccountByNumber(std::int32_t number) = 0;
    // Names compare without regard to ASCII case.
    virtual std::optional<AccountRecord> FindAccountByName(std::string_view name) = 0;
    // Gives the account the next free number (visitors from their own range)
    // and keeps only the hash of its password; nothing and `error` set when
    // the name is taken or the write fails. The slow hash is worked out before
    // anything is locked.
    virtual std::optional<AccountRecord> CreateAccount(const NewAccount& account,
                                                       std::string* error) = 0;
    // False for an unknown account.
    virtual bool SetNickname(std::int32_t number, std::string_view nickname) = 0;
    // Nickname and face; a non-empty hash replaces the password. False for an
    // unknown account.
    virtual bool UpdateProfile(std::int32_t number, std::string_view nickname, int face,
                               std::string_view newPasswordHash) = 0;
    // Writes the records as they are (numbers, hashes and balances included)
    // in one step, replacing accounts of the same number; for moving data
    // between stores and for load tests.
    virtual bool ImportAccounts(const std::vector<AccountRecord>& accounts) = 0;
};
