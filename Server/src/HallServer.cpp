#include "HallServer.h"

#include <deque>

#include "ServerConfig.h"
#include "ServerLog.h"
#include "common/Framing.h"
#include "common/HallProtocol.h"

class HallServer::Session : public net::Connection {
  public:
    Session(HallServer& owner, net::tcp_socket socket)
        : Connection(*owner.server_, std::move(socket)), owner_(owner) {}

  private:
    void OnRecord(std::string record) override {
        // A login, right or wrong, ends the time allowed to log in; wrong ones
        // are counted and limited apart.
        if (DecodeLoginRequest(record))
            Admitted();
        pending_.push_back(std::move(record));
        if (!busy_)
            AnswerNext();
    }

    void OnClosed(const std::string& why) override {
        if (!why.empty())
            owner_.Log("hall " + Peer() + ": " + why);
    }

    std::shared_ptr<Session> Self() {
        return std::static_pointer_cast<Session>(shared_from_this());
    }

    // Works out the answer to the oldest waiting record off the io thread and
    // applies it back on the io thread.
    void AnswerNext() {
        if (Closed() || Closing() || pending_.empty()) {
            busy_ = false;
            return;
        }
        busy_ = true;
        std::string record = std::move(pending_.front());
        pending_.pop_front();
        // Logins wait for a deliberately slow hash; past a bound they are
        // refused at once instead of queued.
        if (owner_.hashing_ >= kMaxHashing && DecodeLoginRequest(record)) {
            Send(std::make_shared<const std::string>(
                EncodeFrame(RecordBytes(MakeLoginError(HallTextBusy())))));
            AnswerNext();
            return;
        }
        ++owner_.hashing_;
        asio::post(owner_.workers_, [self = Self(), record = std::move(record),
                                     failed = failedLogins_]() mutable {
            auto outcome = self->owner_.logic_.Handle(record, failed, self->Address());
            asio::post(self->owner_.io_, [self, outcome = std::move(outcome), failed] {
                --self->owner_.hashing_;
                if (self->Closed())
                    return;
                self->failedLogins_ = failed;
                if (!outcome.log.empty())
                    self->owner_.Log("hall " + self->Peer() + ": " + outcome.log);
                if (!outcome.reply.empty())
                    self->Send(std::make_shared<const std::string>(EncodeFrame(outcome.reply)));
                if (outcome.close) {
                    self->CloseAfterFlush("closed");
                    return;
                }
                self->AnswerNext();
            });
        });
    }

    static constexpr std::size_t kMaxHashing = 64;
    HallServer& owner_;
    std::deque<std::string> pending_;  // records not yet answered
    int failedLogins_ = 0;
    bool busy_ = false;  // an answer is being worked out
};

HallServer::HallServer(asio::io_context& io, IStorage& db, const ServerConfig& config,
                       asio::thread_pool& workers, VerifiedCredentials& credentials)
    : io_(io), config_(config), logic_(db, config, credentials), workers_(workers) {
    net::Limits limits;
    limits.maxConnections = config.maxConnections;
    limits.idleTimeoutMs = config.idleTimeoutMs;
    limits.maxRecordSize = kHallMaxRecordSize;
    limits.maxReceivedBytes = config.maxBytesPerConnection;
    limits.maxPerAddress = config.connectionsPerAddress;
    limits.newPerAddressBurst = config.newConnectionsPerAddress;
    limits.newPerAddressEveryMs = 100;
    limits.admitWithinMs = config.loginWithinMs;
    server_ = std::make_shared<net::FramedServer>(
        io, limits,
        [this](net::tcp_socket socket) {
            return std::make_shared<Session>(*this, std::move(socket));
        },
        [this](const std::string& line) { Log("hall: " + line); },
        [this](const std::string& address, const std::string& line) {
            if (config_.log)
                config_.log->WriteLimited("hall " + address, "hall: " + line);
        });
}

HallServer::~HallServer() {
    // Sessions refer to this object; the io_context is stopped and the worker
    // pool joined before the server is destroyed, so only they have to go.
    server_->Stop();
}

bool HallServer::Start(std::string* error) {
    return server_->Listen(config_.host, config_.hallPort, error, "bad listening address ",
                           "hall port " + std::to_string(config_.hallPort) + ": ");
}

void HallServer::Stop() {
    server_->Stop();
}

void HallServer::Log(const std::string& line) {
    if (config_.log)
        config_.log->Write(line);
}
