/*
 * Connects the room service to its clients. Each Session passes records and closes to a shared
 * Core, and Core::Start builds a FramedServer whose factory makes those Sessions. OnRecord decodes
 * each record and routes it to Enter or to the member's Handle overload. SendTo, Broadcast and
 * BroadcastAbout send frames, passing them to the presence-notice flush while notices are queued.
 * Defer runs slow work on the worker pool and resumes the session afterwards. RoomService owns the
 * Core and creates a one-thread pool and credentials when none are given.
 */
#include "RoomCore.h"

#include "PasswordHash.h"
#include "ServerConfig.h"
#include "ServerLog.h"
#include "common/NetUtils.h"

namespace roomsvc {

Session::Session(std::shared_ptr<Core> core, net::FramedServer& server, net::tcp_socket socket)
    : Connection(server, std::move(socket)), core_(std::move(core)) {}

void Session::OnRecord(std::string record) {
    core_->OnRecord(Self(), record);
}

void Session::OnClosed(const std::string&) {
    core_->OnClosed(*this);
}

// ---------------------------------------------------------------------------

Core::Core(asio::io_context& io, IStorage& db, Options options, asio::thread_pool& workers,
           VerifiedCredentials& credentials)
    : io_(io),
      db_(db),
      store_(db, options.passwordIterations),
      options_(std::move(options)),
      workers_(workers),
      credentials_(credentials) {}

bool Core::Start(std::string* error) {
    // Without the schema nothing starts, and error tells why.
    if (!store_.CreateSchema(error))
        return false;
    StartGifts();
    net::Limits limits;
    limits.maxConnections = options_.maxConnections;
    limits.idleTimeoutMs = options_.idleTimeoutMs;
    limits.maxRecordSize = room::kMaxRecord;
    limits.maxQueuedBytes = options_.maxQueuedBytes;
    limits.noDelay = true;
    limits.parallelFanOutFrom = options_.parallelFanOutFrom;
    limits.maxPerAddress = options_.maxPerAddress;
    limits.newPerAddressBurst = options_.newPerAddressBurst;
    limits.newPerAddressEveryMs = 100;
    limits.admitWithinMs = options_.enterWithinMs;
    // The pace of chat is judged on arrival, not on when a busy io thread
    // got to the line.
    limits.markArrivals = true;
    server_ = std::make_shared<net::FramedServer>(
        io_, limits,
        [this](net::tcp_socket socket) {
            // Each Session holds a shared_ptr to the Core, so the Core outlives its connections.
            return std::make_shared<Session>(shared_from_this(), *server_, std::move(socket));
        },
        net::FramedServer::Log{},
        [this](const std::string& address, const std::string& line) {
            if (options_.log)
                options_.log->WriteLimited("room " + address, "room: " + line);
        });
    if (options_.fanOutNs)
        server_->OnFlushed([this] {
            auto now = Clock::now();
            for (auto at : unflushed_)
                options_.fanOutNs->push_back(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now - at).count());
            unflushed_.clear();
        });
    return server_->Listen(options_.host, options_.port, error, "room service: bad host ",
                           "room service: cannot listen: ");
}

void Core::Stop() {
    // A second Stop does nothing. Handlers check stopped_ and ignore work that arrives later.
    if (stopped_)
        return;
    stopped_ = true;
    banEnd_.cancel();
    presenceNotices_.cancel();
    roomsWithNotices_.clear();
    StopGifts();
    if (server_)
        server_->Stop();
    rooms_.clear();
}

int Core::Occupancy(std::int32_t roomId) {
    auto it = rooms_.find(roomId);
    if (it == rooms_.end())
        return 0;
    // Hidden members are not counted.
    return static_cast<int>(std::count_if(it->second.members.begin(), it->second.members.end(),
                                          [](const auto& m) { return !m.second.hidden; }));
}

void Core::OnClosed(Session& s) {
    if (stopped_)
        return;
    if (s.roomId != 0) {
        auto it = rooms_.find(s.roomId);
        if (it != rooms_.end()) {
            Member* m = it->second.Find(s.userId);
            // Detaches only when the member still uses this session, so a connection the member no
            // longer uses closes without removing them.
            if (m && m->session.get() == &s)
                Detach(it->second, s.userId, true);
        }
        s.roomId = 0;
    }
}

void Core::Defer(const std::shared_ptr<Session>& s, std::function<std::function<void()>()> work) {
    // Reading stops until the work is done, so no later record from this session overtakes it.
    s->PauseReading();
    ++hashing_;
    asio::post(workers_, [self = shared_from_this(), s, work = std::move(work)] {
        auto then = work();
        asio::post(self->io_, [self, s, then = std::move(then)] {
            --self->hashing_;
            // After a stop, or once the session has closed, the continuation is dropped and
            // reading is not resumed.
            if (self->stopped_ || s->Closed())
                return;
            then();
            s->ResumeReading();
        });
    });
}

bool Core::Verify(const std::string& secret, const std::string& stored) const {
    // options_.passwordCheck, when set, replaces VerifyPassword.
    return options_.passwordCheck ? options_.passwordCheck(secret, stored)
                                  : VerifyPassword(secret, stored);
}

void Core::SendTo(Member& m, const Frame& f) {
    if (!roomsWithNotices_.empty())
        FlushPresenceNoticesFor(m);
    if (m.session)
        m.session->Send(f);
}

void Core::Broadcast(Room& r, const Frame& f, std::int32_t except) {
    if (!r.presenceNotices.empty())
        return FlushPresenceNotices(r, f, except);
    // targets_ is reused between calls. except names one member id to leave out.
    targets_.clear();
    for (auto& [id, m] : r.members)
        if (id != except && m.session)
            targets_.push_back(m.session.get());
    server_->SendToAll(targets_, f);
}

void Core::BroadcastAbout(Room& r, const Member& subject, const Frame& f, std::int32_t except) {
    if (!r.presenceNotices.empty())
        return FlushPresenceNotices(r, f, except, &subject);
    targets_.clear();
    for (auto& [id, m] : r.members)
        if (id != except && m.session && Sees(m, subject))
            targets_.push_back(m.session.get());
    server_->SendToAll(targets_, f);
}

void Core::BroadcastAll(const Frame& f) {
    for (auto& [rid, r] : rooms_)
        Broadcast(r, f);
}

void Core::OnRecord(const std::shared_ptr<Session>& s, const std::string& record) {
    if (stopped_)
        return;
    Room* r = s->roomId ? LoadRoom(s->roomId) : nullptr;
    Member* m = r ? r->Find(s->userId) : nullptr;
    // A record from a session the member no longer uses is treated as coming from someone not in
    // the room.
    if (m && m->session != s)
        m = nullptr;
    bool ok = room::Dispatch(room::ClientRecords{}, record, [&](const auto& q) {
        using T = std::decay_t<decltype(q)>;
        if constexpr (std::is_same_v<T, room::PingReq>) {
            s->Send(Make(room::PongMsg{q.seq}));
        } else if constexpr (std::is_same_v<T, room::EnterReq>) {
            s->Admitted();
            // A second EnterReq on the same connection closes it.
            if (m)
                s->Close();  // one entry per connection
            else
                Enter(s, q);
        } else {
            // Nothing but entering and pings before the room is entered.
            if (!m) {
                s->Close();
                return;
            }
            Handle(*r, *m, q);
        }
    });
    // Truncated, oversized, unknown or malformed: that connection ends, the
    // room goes on.
    if (!ok)
        s->Close();
}

// ---------------------------------------------------------------------------

Options OptionsFrom(const ServerConfig& config) {
    Options o;
    o.host = config.host;
    o.port = config.roomPort;
    o.mediaAddress = ResolveHost(config.AdvertisedHost());
    // The media port is the room port plus 10, so 8000 gives 8010, and a room port of 0 stays 0.
    o.mediaPort = static_cast<std::uint16_t>(config.roomPort ? config.roomPort + 10 : 0);
    o.passwordIterations = config.passwordIterations;
    // The idle timeout is at least 30000 ms, whatever the config says.
    o.idleTimeoutMs = std::max(config.idleTimeoutMs, 30000u);
    o.maxPerAddress = config.connectionsPerAddress;
    o.newPerAddressBurst = config.newConnectionsPerAddress;
    o.enterWithinMs = config.loginWithinMs;
    o.log = config.log;
    return o;
}

RoomService::RoomService(asio::io_context& io, IStorage& db, Options options) {
    // A one-thread pool is owned here only when the options give none.
    if (!options.workers)
        ownWorkers_ = std::make_unique<asio::thread_pool>(1);
    asio::thread_pool& workers = options.workers ? *options.workers : *ownWorkers_;
    if (!options.credentials)
        ownCredentials_ = std::make_unique<VerifiedCredentials>();
    VerifiedCredentials& credentials =
        options.credentials ? *options.credentials : *ownCredentials_;
    core_ = std::make_shared<Core>(io, db, std::move(options), workers, credentials);
}

RoomService::~RoomService() {
    core_->Stop();
    // Hashes under way post back to the io context and hold the core.
    if (ownWorkers_)
        ownWorkers_->join();
}

bool RoomService::Start(std::string* error) {
    return core_->Start(error);
}
void RoomService::Stop() {
    core_->Stop();
}
IRoomDirectory& RoomService::Directory() {
    return *core_;
}
std::uint16_t RoomService::Port() const {
    return core_->Port();
}
media::IMediaAdmission* RoomService::MediaAdmission() {
    return &core_->MediaAdmission();
}
void RoomService::SetMediaRelay(std::uint32_t address, std::uint16_t port) {
    core_->SetMediaRelay(address, port);
}
void RoomService::ResetCityRanks() {
    core_->ResetCityRanks();
}

}  // namespace roomsvc

std::unique_ptr<IRoomService> CreateRoomService(asio::io_context& io, IStorage& db,
                                                const ServerConfig& config,
                                                asio::thread_pool& workers,
                                                VerifiedCredentials& credentials) {
    auto options = roomsvc::OptionsFrom(config);
    options.workers = &workers;
    options.credentials = &credentials;
    auto service = std::make_unique<roomsvc::RoomService>(io, db, std::move(options));
    std::string error;
    // When starting fails, the error goes to the log, if one is configured, and the caller gets
    // nullptr.
    if (!service->Start(&error)) {
        if (config.log)
            config.log->Write(error);
        return nullptr;
    }
    return service;
}
