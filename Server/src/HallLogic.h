// What the hall answers to one record, apart from any socket: the route
// request gets the version reply, the login request the login reply. A record
// that is not one of the two, or is malformed, ends the connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "RateLimit.h"

class IAccountStore;
class IRoomCatalog;
class IStorage;
class VerifiedCredentials;
struct ServerConfig;

// Texts of a refused login, GBK.
const std::string& HallTextUnknownAccount();
const std::string& HallTextWrongPassword();
const std::string& HallTextLocked();
const std::string& HallTextBanned();
const std::string& HallTextTooManyTries();
const std::string& HallTextBusy();

class HallLogic {
  public:
    // A login whose digest `credentials` knows for the account's current hash
    // is not hashed again; one that is hashed fills it (shared with the rooms).
    HallLogic(IStorage& storage, const ServerConfig& config, VerifiedCredentials& credentials);

    struct Outcome {
        std::string reply;   // record to send, unframed; may be empty
        bool close = false;  // end the connection (after sending the reply, if any)
        std::string log;     // line for the service log, empty = nothing to log
    };
    // One record of one connection; `failedLogins` is that connection's count
    // of refused logins, updated here. Safe to call from several threads at
    // once for different connections. `address` is the client's, for the
    // limits on wrong passwords per address.
    Outcome Handle(std::string_view record, int& failedLogins, const std::string& address = {});

    // Refused logins a connection may make before it is closed.
    static constexpr int kMaxFailedLogins = 5;

  private:
    Outcome Login(std::string_view record, int& failedLogins, const std::string& address);

    IAccountStore& accounts_;
    IRoomCatalog& rooms_;
    const ServerConfig& config_;
    VerifiedCredentials& credentials_;
    std::atomic<std::uint32_t> sessionCounter_{0};
    // Wrong passwords per account and per address, whatever the connection.
    RateLimit wrongByAccount_{5, std::chrono::seconds(12)};
    RateLimit wrongByAddress_{20, std::chrono::seconds(3)};
};
