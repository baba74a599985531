// The room service: users present in rooms, chat, microphones, administration
// and notices, over the room protocol (common/RoomProtocol.h). Everything runs
// on the io_context's one thread but password hashes, which go to a worker
// pool; every rule is checked here, from the ranks the service holds for the
// sender (RoomCore.h tells where each area lives).
#pragma once

#include <asio.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "RoomServicePlugin.h"

class IStorage;
class ServerLog;
class VerifiedCredentials;
struct ServerConfig;

namespace roomsvc {

struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 7410;  // 0: any free port
    // Media relay announced with every opened mic (network byte order).
    std::uint32_t mediaAddress = 0;
    std::uint16_t mediaPort = 7420;
    unsigned passwordIterations = 100000;
    unsigned visitorQuietMs = 10000;  // registered users and visitors wait this long to speak
    unsigned chatPaceMs = 300;
    unsigned shakePaceMs = 10000;
    unsigned idleTimeoutMs = 60000;
    std::size_t maxConnections = 5000;
    // Per client address: connections at once, new ones (a burst, then ten a
    // second) (0: no limit); and the time to enter after connecting, which a
    // Ping does not extend.
    std::size_t maxPerAddress = 32;
    unsigned newPerAddressBurst = 30;
    unsigned enterWithinMs = 10000;
    std::size_t maxQueuedBytes = 4u << 20;  // a client reading slower than this is dropped
    // When set, the service appends for each public chat line the time from
    // its arrival to the end of the flush that wrote it to the members'
    // sockets (nanoseconds; a socket that was full gets it later).
    std::vector<std::int64_t>* fanOutNs = nullptr;
    // A flush of at least this many connections is written to their sockets
    // by two threads at once (0: always one thread).
    std::size_t parallelFanOutFrom = 128;
    // Holds GiftItem/ and Seal/, whose catalogues set the prices; empty: the
    // service program's folder.
    std::string catalogueFolder;
    // The lucky gifts' random numbers (on the ledger's thread); unset, drawn
    // from the system's entropy.
    std::function<std::uint32_t()> luckyRandom;
    int hornPrice = 2000;
    int worldHornPrice = 30000;
    // Where password hashes are checked; unset, the service keeps one thread
    // of its own for them.
    asio::thread_pool* workers = nullptr;
    // Digests found right lately, shared with the hall; unset, the service
    // keeps a table of its own.
    VerifiedCredentials* credentials = nullptr;
    // Checks a secret against its stored hash on that pool; unset, VerifyPassword.
    std::function<bool(std::string_view secret, std::string_view stored)> passwordCheck;
    // Where refused connections are told (rate-limited); may be null.
    ServerLog* log = nullptr;
};

Options OptionsFrom(const ServerConfig& config);

class Core;

class RoomService final : public IRoomService {
  public:
    RoomService(asio::io_context& io, IStorage& db, Options options);
    ~RoomService() override;
    // Creates the tables and starts listening.
    bool Start(std::string* error);
    void Stop() override;
    IRoomDirectory& Directory() override;
    std::uint16_t Port() const override;
    media::IMediaAdmission* MediaAdmission() override;
    void SetMediaRelay(std::uint32_t address, std::uint16_t port) override;
    // Every listed city lord and lady returns to the rank of their level.
    void ResetCityRanks();

  private:
    std::unique_ptr<asio::thread_pool> ownWorkers_;
    std::unique_ptr<VerifiedCredentials> ownCredentials_;
    std::shared_ptr<Core> core_;
};

}  // namespace roomsvc
