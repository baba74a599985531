// The web pages the client opens (lobby, login banner, registration and
// visitor page, home, tools, help, exchange, add-gold, user information,
// password recovery) and the update file, over HTTP: an HttpGate holds the
// connections, a few workers run the handlers below.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "PasswordHash.h"
#include "RateLimit.h"
#include "web/KeyCheck.h"
#include "web/Refreshed.h"

class IStorage;
struct AccountRecord;
struct ServerConfig;

class HttpGate;
namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

class WebServer {
  public:
    // `occupancy` answers how many users a room holds; it is called on the
    // web threads.
    WebServer(IStorage& storage, const ServerConfig& config,
              std::function<int(std::int32_t)> occupancy);
    ~WebServer();

    bool Start(std::string* error);
    void Stop();
    std::uint16_t Port() const { return port_; }

    // Path of the update file under the data folder; created with a small
    // notice script when missing.
    static std::string EnsureUpdateFile(const std::string& dataDir);

  private:
    class Router;
    void Routes();
    std::optional<AccountRecord> Authenticate(const httplib::Request& req, httplib::Response& res);
    struct LobbyRows {
        std::string plain, withHidden;
    };
    LobbyRows BuildLobbyRows();

    IStorage& storage_;
    const ServerConfig& config_;
    std::function<int(std::int32_t)> occupancy_;
    Refreshed<LobbyRows> lobbyRows_{[this] { return BuildLobbyRows(); }, std::chrono::seconds(1)};
    std::unique_ptr<Router> http_;
    std::unique_ptr<HttpGate> gate_;
    std::uint16_t port_ = 0;
    std::string updateFile_;

    KeyCheck keys_{VerifyPassword};

    // Per address: accounts are cheap to ask for and dear to keep.
    RateLimit registrations_{5, std::chrono::minutes(5)};
    RateLimit visitors_{5, std::chrono::minutes(2)};

    std::mutex visitorMutex_;
    std::int64_t visitorWindowStart_ = 0;
    unsigned visitorsInWindow_ = 0;
};
