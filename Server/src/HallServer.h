// The hall's TCP side: the framed server (net/FramedServer.h) takes the
// connections and HallLogic answers their records. A connection that sends
// garbage, an oversized or unknown record, more than its byte allowance, or
// nothing for the idle time is closed; nothing else is affected. Answers are
// worked out on the service's worker pool (a login costs a deliberately slow
// password hash) so the io thread, which the room service shares, never waits
// for them; each connection's records are still answered one at a time, in
// order.
#pragma once

#include <asio.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "HallLogic.h"
#include "net/FramedServer.h"

class IStorage;
class ServerLog;
struct ServerConfig;

class HallServer {
  public:
    // `workers` outlives this object and is joined before it goes;
    // `credentials` is shared with the rooms and outlives both.
    HallServer(asio::io_context& io, IStorage& db, const ServerConfig& config,
               asio::thread_pool& workers, VerifiedCredentials& credentials);
    ~HallServer();

    // Binds config.host:config.hallPort and starts accepting.
    bool Start(std::string* error);
    // Stops accepting and closes every connection. Call on the io thread.
    void Stop();
    std::uint16_t Port() const { return server_->Port(); }
    std::size_t ConnectionCount() const { return server_->ConnectionCount(); }

  private:
    class Session;
    void Log(const std::string& line);

    asio::io_context& io_;
    const ServerConfig& config_;
    HallLogic logic_;
    asio::thread_pool& workers_;
    std::shared_ptr<net::FramedServer> server_;
    std::size_t hashing_ = 0;  // records on the workers (io thread only)
};
