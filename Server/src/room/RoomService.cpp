/*
 * Runs the room service: it accepts TCP clients, decodes their framed records and acts on them
 * against in-memory rooms that are loaded from storage on first use. Each Session owns one socket;
 * every decoded record goes to Core::OnRecord, which sends it to Enter or to the Handle overload
 * for its record type. Core keeps the members of each room, the three public mic frames with their
 * queue, private mic viewers and consent requests, and tells the media admission hooks about every
 * change. Outgoing records are encoded once into shared frames. When a room is large enough, the
 * frames are written to idle sockets by the calling thread and the ParallelWriter's helper thread
 * together.
 */
#include "RoomService.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <span>
#include <thread>
#include <unordered_set>

#include "PasswordHash.h"
#include "RoomMediaAdmission.h"
#include "RoomRules.h"
#include "RoomStore.h"
#include "ServerConfig.h"
#include "ServerLog.h"
#include "TcpListen.h"
#include "common/Framing.h"
#include "common/GbkText.h"
#include "common/NetUtils.h"
#include "common/RoomProtocol.h"
#include "common/TextUtils.h"

namespace roomsvc {

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Frame = std::shared_ptr<const std::string>;

// A UTF-8 literal as GBK, converted once per call site.
#define GBK(utf8)                                             \
    ([]() -> const std::string& {                             \
        static const std::string converted = Utf8ToGbk(utf8); \
        return converted;                                     \
    }())

// Encodes the record once into a shared, immutable frame, so a broadcast puts the same buffer into
// every receiving session's queue instead of copying it per member.
template <typename T>
Frame Make(const T& record) {
    return std::make_shared<const std::string>(EncodeFrame(room::Encode(record)));
}

// Wall-clock milliseconds since the epoch. Chat bans are stored and compared as absolute times in
// this unit, while pacing uses the steady Clock.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Replaces only the first "%s"; a format without one comes back unchanged. For example, "x %s y"
// with "A" gives "x A y".
std::string Fill(const std::string& format, const std::string& a) {
    std::string out = format;
    if (auto at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, a);
    return out;
}

// Escaped nick followed by the id in parentheses: nick "Bob" with id 42 gives "Bob(42)".
std::string Who(const std::string& nick, std::int32_t id) {
    return HtmlEscapeLine(nick) + "(" + std::to_string(id) + ")";
}

// Accepts exactly 32 hex digits in either case. An empty string or one of 31 or 33 characters is
// rejected, so is any non-hex character.
bool IsHexDigest(const std::string& d) {
    if (d.size() != 32)
        return false;
    return std::all_of(d.begin(), d.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// "\ColorWord" and one or two digits, nothing else.
bool IsColorWordCode(const std::string& body) {
    // The body must start with the code and then have one or two digits: "\ColorWord7" and
    // "\ColorWord12" pass, while "\ColorWord", "\ColorWord123" and "\ColorWordx" fail.
    static const std::string kCode = "\\ColorWord";
    if (body.rfind(kCode, 0) != 0)
        return false;
    std::string rest = body.substr(kCode.size());
    return !rest.empty() && rest.size() <= 2 &&
           std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Escapes the notice and wraps it in a fixed HTML page for the room note display.
std::string NoteHtml(const std::string& notice) {
    return "<HTML><BODY style=\"margin:2; font:10pt; background-color:#FEE9BC\">" +
           HtmlEscapeLine(notice) + "</BODY></HTML>";
}

// Writes one frame to many sockets on two threads. The sockets are taken in
// small chunks by the calling thread and a helper thread alike, so a helper
// that is slow to wake (a busy machine) costs nothing: the caller does the
// work and withdraws the round. The kernel's per-socket send cost is what a
// big room's line costs, so this nearly halves the time to the last member.
class ParallelWriter {
  public:
    // The helper thread starts with the writer and runs Run until the destructor stops it.
    ParallelWriter() : helper_([this] { Run(); }) {}
    // Setting stop_ alone would not wake the helper, which sleeps until state_ differs from the
    // value it last saw. Adding a step changes the value, so the helper wakes, sees stop_ and
    // returns before join.
    ~ParallelWriter() {
        stop_ = true;
        state_.fetch_add(kStep, std::memory_order_release);
        state_.notify_one();
        helper_.join();
    }
    ParallelWriter(const ParallelWriter&) = delete;
    ParallelWriter& operator=(const ParallelWriter&) = delete;

    // results[i]: bytes written to fds[i], or -errno.
    void Write(const std::string& data, std::span<const int> fds, std::span<long> results) {
        // These plain fields are written before the release store of state_ below. The helper
        // reads them only after acquiring that value, so it always sees this round's data.
        data_ = &data;
        fds_ = fds;
        results_ = results;
        // Reset before posting, so both threads claim indices of this round starting at 0.
        next_.store(0, std::memory_order_relaxed);
        // Each round moves up by kStep, so the upper bits tell rounds apart. With round_ at 8, the
        // caller posts 9, the helper claims it as 10, or the caller withdraws it as 11.
        round_ += kStep;
        state_.store(round_ | kPosted, std::memory_order_release);
        state_.notify_one();
        // The caller writes chunks too. When this returns every index has been claimed, but the
        // helper may still be sending the chunk it claimed last.
        WriteChunks();
        std::uint32_t posted = round_ | kPosted;
        // This succeeds only if the helper never moved the round to Working, so no helper write is
        // pending and all results are in. If it fails, the helper owns the round and the caller
        // has to wait for it.
        if (state_.compare_exchange_strong(posted, round_ | kWithdrawn, std::memory_order_acq_rel))
            return;  // the helper never started: every chunk was written here
        // The helper stores round|kPosted in done_ once its chunks are written. The loop rechecks
        // after every wake, because done_ may still hold an earlier round's value.
        const std::uint32_t finished = round_ | kPosted;
        for (std::uint32_t d = done_.load(std::memory_order_acquire); d != finished;
             d = done_.load(std::memory_order_acquire))
            done_.wait(d, std::memory_order_acquire);
    }

  private:
    // The low bits of state_ tell the phase of the round in its upper bits.
    static constexpr std::uint32_t kPosted = 1, kWorking = 2, kWithdrawn = 3, kStep = 4;
    // Sockets are claimed 16 at a time. With 40 sockets the claims return 0, 16 and 32, the last
    // chunk covers 32 to 39, and the next claim returns 48, which ends the loop.
    static constexpr std::size_t kChunk = 16;

    // Both threads run this. fetch_add hands out disjoint index ranges, so each socket is sent to
    // by exactly one thread, and each results_ slot is written by the thread that claimed that
    // index.
    void WriteChunks() {
        const std::size_t n = fds_.size();
        for (std::size_t i; (i = next_.fetch_add(kChunk, std::memory_order_relaxed)) < n;) {
            for (std::size_t end = std::min(n, i + kChunk); i < end; ++i) {
                // Non-blocking send of the whole frame. A short count is stored as it is for
                // Session::Written to queue the rest, and MSG_NOSIGNAL keeps a closed peer from
                // raising SIGPIPE.
                ssize_t w =
                    ::send(fds_[i], data_->data(), data_->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                results_[i] = w < 0 ? -errno : w;
            }
        }
    }

    // Helper loop: sleep until state_ changes, then claim the round only if it is still in the
    // posted phase.
    void Run() {
        std::uint32_t last = 0;
        for (;;) {
            // Blocks while state_ still equals the last value seen; a spurious return just leads
            // to a reload.
            state_.wait(last, std::memory_order_acquire);
            std::uint32_t s = state_.load(std::memory_order_acquire);
            last = s;
            // Stop is checked before any round is claimed, so a stopping writer does no more
            // sends.
            if (stop_)
                return;
            // Working and Withdrawn values are only recorded in last, so the next wait sleeps
            // until the caller posts again.
            if ((s & (kStep - 1)) != kPosted)
                continue;
            // Clearing the two low phase bits leaves the round number.
            const std::uint32_t round = s & ~(kStep - 1);
            // Withdrawn meanwhile, or already the next round: look again.
            if (!state_.compare_exchange_strong(s, round | kWorking, std::memory_order_acq_rel))
                continue;
            // The helper stored this value itself. Remembering it means the next wait sleeps until
            // the caller posts the next round.
            last = round | kWorking;
            WriteChunks();
            // The round number with the posted bit is what Write waits for in done_.
            done_.store(round | kPosted, std::memory_order_release);
            done_.notify_one();
        }
    }

    // Set before a round is posted; the helper reads them once it owns it.
    const std::string* data_ = nullptr;
    std::span<const int> fds_;
    std::span<long> results_;
    std::uint32_t round_ = 0;  // caller's thread only
    // Next unclaimed socket index of the current round; it can pass the count by up to a chunk.
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::atomic<std::uint32_t> state_{0};
    std::atomic<std::uint32_t> done_{0};
    // Declared last, so it starts after every other member has been initialised.
    std::thread helper_;
};

}  // namespace

class Session;

// One user's state inside one room. Members live in Room::members, a std::map, so references to a
// Member stay valid while other members are inserted or erased.
struct Member {
    std::shared_ptr<Session> session;
    std::int32_t id = 0;
    std::string nick;  // GBK
    std::int16_t face = 0;
    // The two role sources are kept apart, so a change of room rank (RoomRank) can be applied
    // without losing the account role; Role() combines them.
    int accountRole = 0;
    int roomRole = 0;
    int level = 0;
    int star = 0;
    // 0 means no mic, 1 means a public frame, and 2 to 4 mean a private mic of that type.
    std::int16_t mic = 0;
    bool hidden = false;
    // Absolute wall-clock milliseconds; 0 or any past time means the user may chat.
    std::int64_t banUntilMs = 0;
    std::int32_t seal = 0;
    std::uint32_t ip = 0;
    std::int32_t gold = 0;
    std::int32_t points = 0;
    // The password digest given on entry; ModifyMyInfo requires the same digest before changing
    // the profile.
    std::string digest;
    Clock::time_point entered{};
    // Steady times for pacing. The default epoch value lets the first chat or shake through.
    Clock::time_point lastChat{};
    Clock::time_point lastShake{};
    std::set<std::int32_t> watching;  // private mics this user watches
    std::set<std::int32_t> viewers;   // users watching this user's private mic
    std::set<std::int32_t> asks;      // users waiting for consent to watch

    // The higher of the two roles: account role 0 with room rank 30 gives 30.
    int Role() const { return std::max(accountRole, roomRole); }
    bool Banned() const { return banUntilMs > NowMs(); }
    // The role and level are narrowed to 16 bits for the wire record.
    room::Party AsParty() const {
        return {id, nick, static_cast<std::uint16_t>(Role()), static_cast<std::uint16_t>(level),
                seal};
    }
};

// A room loaded from storage, with its live state. Rooms stay in rooms_ once loaded, until Stop
// clears them.
struct Room {
    std::int32_t id = 0;
    TRoomInfo info{};
    TRoomTexts texts{};
    std::string passwordHash;
    // Lets later entries with the same text skip the slow hash check in Enter.
    std::string verifiedPassword;  // the last password that matched the hash
    std::map<std::int32_t, Member> members;
    // The three public mic frames, each holding a holder's id or 0 when free.
    std::array<std::int32_t, 3> frames{};
    // Users waiting for a public frame, first in line at the front.
    std::deque<std::int32_t> queue;
    // Kept only in memory; RoomRank raises these users to at least 29.
    std::set<std::int32_t> tempManagers;

    // Returns a pointer into the map, or null when the user is not in the room.
    Member* Find(std::int32_t id) {
        auto it = members.find(id);
        return it == members.end() ? nullptr : &it->second;
    }
};

class Core : public std::enable_shared_from_this<Core>, public IRoomDirectory {
  public:
    Core(asio::io_context& io, IStorage& db, Options options)
        : io_(io),
          store_(db, options.passwordIterations),
          options_(std::move(options)),
          acceptor_(io),
          acceptRetry_(io) {}

    bool Start(std::string* error);
    void Stop();
    std::uint16_t Port() const { return port_; }
    // Counts only members who are not hidden. A room that is not loaded reports 0.
    int Occupancy(std::int32_t roomId) override {
        auto it = rooms_.find(roomId);
        if (it == rooms_.end())
            return 0;
        return static_cast<int>(std::count_if(it->second.members.begin(), it->second.members.end(),
                                              [](const auto& m) { return !m.second.hidden; }));
    }
    void ResetCityRanks();

    // From sessions.
    void OnRecord(const std::shared_ptr<Session>& session, const std::string& record);
    void OnClosed(Session& session);
    bool Stopped() const { return stopped_; }
    const Options& Opts() const { return options_; }
    RoomMediaAdmission& MediaAdmission() { return admission_; }
    // Only VideoOpen records built after this call carry the new relay address; ones already sent
    // keep the old one.
    void SetMediaRelay(std::uint32_t address, std::uint16_t port) {
        options_.mediaAddress = address;
        options_.mediaPort = port;
    }
    // Set by a session when the fan-out measurement is on, and read when a chat line has been
    // broadcast.
    Clock::time_point readAt;  // when the records being handled were read

  private:
    friend class Session;
    void Accept();

    // Sending.
    void SendTo(Member& m, const Frame& f);
    template <typename T>
    void SendTo(Member& m, const T& record) {
        SendTo(m, Make(record));
    }
    void Notice(Member& m, const std::string& text) { SendTo(m, room::NoticeMsg{text, 0}); }
    void PublicNotice(Room& r, const std::string& text) {
        Broadcast(r, Make(room::NoticeMsg{text, 1}));
    }
    void Broadcast(Room& r, const Frame& f, std::int32_t except = 0);
    // To those allowed to see `subject` (hidden users are seen by 235 and 255 only).
    void BroadcastAbout(Room& r, const Member& subject, const Frame& f, std::int32_t except = 0);
    void BroadcastAll(const Frame& f);
    // Sends `f` to every session in targets_.
    void SendToTargets(const Frame& f);
    // A viewer sees a subject when the subject is not hidden, when the viewer is the subject, or
    // when the viewer's role passes SeesHidden.
    bool Sees(const Member& viewer, const Member& subject) const {
        return !subject.hidden || viewer.id == subject.id || rules::SeesHidden(viewer.Role());
    }
    room::UserEnterMsg EnterRecord(const Member& m, bool announce) const;
    TRoomInfo InfoFor(const Room& r, const Member& m) const;
    TMyInfo MyInfoOf(const Member& m) const;

    // Entering and leaving.
    void Enter(const std::shared_ptr<Session>& s, const room::EnterReq& req);
    void Refuse(const std::shared_ptr<Session>& s, const std::string& text);
    // Takes the user out of the room: mics, viewers, the list of the others.
    void Detach(Room& r, std::int32_t id, bool announce);
    // Ends the user's session for good with `text` (kick, ban, closed room).
    void Expel(Room& r, std::int32_t id, const std::string& text);
    Room* LoadRoom(std::int32_t id);
    int RoomRank(const Room& r, std::int32_t user);
    void SendRoomTexts(Room& r, Member& m);

    // Microphones.
    void RequestMic(Room& r, Member& m, int type);
    void ReleaseMic(Room& r, Member& m);
    bool TakeFrame(Room& r, Member& m);
    void OpenPrivate(Room& r, Member& m, int type);
    void Watch(Room& r, Member& holder, Member& viewer);
    void Unwatch(Room& r, Member& holder, Member& viewer, bool cut);

    // Handlers of entered users.
    void Handle(Room&, Member&, const room::EnterReq&) {}
    void Handle(Room& r, Member& m, const room::LeaveReq&);
    void Handle(Room&, Member&, const room::PingReq&) {}
    void Handle(Room& r, Member& m, const room::RequestMicReq& q) { RequestMic(r, m, q.micType); }
    void Handle(Room& r, Member& m, const room::ReleaseMicReq&) { ReleaseMic(r, m); }
    void Handle(Room& r, Member& m, const room::InviteToMicReq& q);
    void Handle(Room& r, Member& m, const room::CancelMicReq& q);
    void Handle(Room& r, Member& m, const room::ConnectPrivateMicReq& q);
    void Handle(Room& r, Member& m, const room::DisconnectPrivateMicReq& q);
    void Handle(Room& r, Member& m, const room::CutPrivateMicViewerReq& q);
    void Handle(Room& r, Member& m, const room::AnswerMicRequestReq& q);
    void Handle(Room& r, Member& m, const room::ChatReq& q);
    void Handle(Room& r, Member& m, const room::SendRoomNoticeReq& q);
    void Handle(Room& r, Member& m, const room::SendSystemNoticeReq& q);
    void Handle(Room& r, Member& m, const room::SendHornReq& q);
    void Handle(Room& r, Member& m, const room::SendShakeReq& q);
    void Handle(Room& r, Member& m, const room::ThrowDiceReq& q);
    void Handle(Room& r, Member& m, const room::ModifyMyInfoReq& q);
    void Handle(Room& r, Member& m, const room::AddFavoriteRoomReq& q);
    void Handle(Room& r, Member& m, const room::QueryUserReq& q);
    void Handle(Room& r, Member& m, const room::SetManagerReq& q);
    void Handle(Room& r, Member& m, const room::PunishReq& q);
    void Handle(Room& r, Member& m, const room::SetBanChatReq& q);
    void Handle(Room& r, Member& m, const room::ModifyRoomInfoReq& q);

    void NoRight(Member& m) { Notice(m, GBK("您没有权限执行此操作。")); }
    void SetRole(Room& r, Member& target);

    asio::io_context& io_;
    RoomStore store_;
    Options options_;
    tcp::acceptor acceptor_;
    asio::steady_timer acceptRetry_;
    std::uint16_t port_ = 0;
    bool stopped_ = false;
    // Holds a reference to each live session; OnClosed erases it, and Stop moves all of them out.
    std::unordered_set<std::shared_ptr<Session>> sessions_;
    std::map<std::int32_t, Room> rooms_;
    // Account -> the digest that matched and the stored hash it matched, so
    // re-entries skip the slow hash until the password changes.
    std::map<std::int32_t, std::pair<std::string, std::string>> verifiedDigests_;
    std::mt19937 random_{std::random_device{}()};
    // What the media relay is told; fed by the hooks in the mic handlers.
    RoomMediaAdmission admission_;
    // Scratch space of one broadcast, kept to spare allocations per line.
    std::vector<Session*> targets_;
    std::vector<Session*> idle_;
    std::vector<int> idleFds_;
    std::vector<long> written_;
    // Created on the first fan-out that reaches the parallel threshold, so small deployments never
    // start the helper thread.
    std::unique_ptr<ParallelWriter> writer_;
};

// ---------------------------------------------------------------------------
// One client connection.

class Session : public std::enable_shared_from_this<Session> {
  public:
    // Records the peer's IPv4 address as its raw bytes; IPv6 peers and failed lookups leave ip at
    // 0. The socket is made non-blocking so the direct ::send calls in Send and ParallelWriter
    // never stall the io thread.
    Session(std::shared_ptr<Core> core, tcp::socket socket)
        : core_(std::move(core)),
          socket_(std::move(socket)),
          idle_(socket_.get_executor()),
          decoder_(room::kMaxRecord) {
        asio::error_code ec;
        auto remote = socket_.remote_endpoint(ec);
        if (!ec && remote.address().is_v4()) {
            auto bytes = remote.address().to_v4().to_bytes();
            std::memcpy(&ip, bytes.data(), 4);
        }
        socket_.set_option(tcp::no_delay(true), ec);
        socket_.non_blocking(true, ec);
    }

    // The idle timer is armed before the first read, so a client that connects and never sends
    // anything is still closed after the timeout.
    void Start() {
        ArmIdle();
        Read();
    }

    // Frames are kept in order: a frame is written directly only when nothing is queued or in
    // flight, otherwise it joins the queue behind the earlier ones.
    void Send(const Frame& f) {
        if (closed_ || closing_)
            return;
        if (Idle()) {
            // Nothing waiting: hand the frame to the socket at once, which is
            // what happens to nearly every frame, and queue only what the
            // socket would not take.
            ssize_t n =
                ::send(socket_.native_handle(), f->data(), f->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            Written(f, n < 0 ? -errno : n);
            return;
        }
        // queued_ counts the bytes held for this client, and the limit is checked before the new
        // frame is kept.
        queued_ += f->size();
        if (queued_ > core_->Opts().maxQueuedBytes) {
            // A client that cannot keep up would make the service hold ever
            // more for it: drop it instead.
            Fail();
            return;
        }
        out_.push_back(f);
        Flush();
    }

    // True when a frame may go straight to the socket.
    bool Idle() const { return !closed_ && !closing_ && !writing_ && out_.empty(); }
    // Raw descriptor for the direct sends of ParallelWriter.
    int Fd() { return socket_.native_handle(); }

    // After an idle session's socket was handed `f`: `n` bytes taken, or -errno.
    void Written(const Frame& f, long n) {
        // The whole frame was taken, so nothing needs to be kept.
        if (n == static_cast<long>(f->size()))
            return;
        // EAGAIN or EWOULDBLOCK only mean the socket buffer is full, so the frame is queued. Any
        // other error ends the session.
        if (n < 0 && n != -EAGAIN && n != -EWOULDBLOCK) {
            Fail();
            return;
        }
        // Keeps the untaken part. For example, a 1000-byte frame of which send took 600 gives
        // frontOffset_ 600 and adds 400 to queued_.
        std::size_t taken = n < 0 ? 0 : static_cast<std::size_t>(n);
        out_.push_back(f);
        frontOffset_ = taken;
        queued_ += f->size() - taken;
        Flush();
    }

    // Sends happen while the room walks its members, so a failed one must not
    // take the user out of the room there and then: the close comes next.
    void Fail() {
        // failed_ makes sure only one close is posted however many sends fail during one
        // broadcast.
        if (closed_ || failed_)
            return;
        failed_ = closing_ = true;
        // The posted closure holds a shared_ptr, so the session survives until Close runs after
        // the room walk.
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Close(); });
    }

    // Writes what is queued, then closes.
    void CloseAfterFlush() {
        // When a write is in flight, Flush's completion calls Close once the queue is empty.
        if (closed_)
            return;
        closing_ = true;
        if (!writing_)
            Close();
    }

    // Idempotent. It closes the socket, stops the idle timer and tells Core, which takes the user
    // out of the room.
    void Close() {
        if (closed_)
            return;
        closed_ = true;
        asio::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
        // The cancelled wait completes with an error, and ArmIdle's handler ignores it.
        idle_.cancel();
        // A write in flight still refers to its frames; they go with it.
        if (!writing_)
            out_.clear();
        // OnClosed erases this session from sessions_, which may be the last owner; this local
        // copy keeps the object alive until Close returns.
        auto self = shared_from_this();
        core_->OnClosed(*this);
    }

    std::uint32_t ip = 0;
    // Reset to 0 by Core::Detach, so a later close does not detach a user that this session no
    // longer represents.
    std::int32_t roomId = 0;  // set once entered
    std::int32_t userId = 0;

  private:
    // Called again on every read, so the timeout counts from the last bytes received.
    // expires_after cancels the earlier wait, whose handler then sees an error and does nothing.
    void ArmIdle() {
        idle_.expires_after(std::chrono::milliseconds(core_->Opts().idleTimeoutMs));
        idle_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            if (!ec && !self->closed_)
                self->Close();
        });
    }

    // Reads up to 4096 bytes, feeds them to the decoder and handles every whole record before
    // reading again.
    void Read() {
        socket_.async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                // After Stop or Close, the loop ends without arming another read.
                if (self->closed_ || self->core_->Stopped())
                    return;
                if (ec) {
                    self->Close();
                    return;
                }
                self->ArmIdle();
                if (self->core_->Opts().fanOutNs)
                    self->core_->readAt = Clock::now();
                // A false return means the decoder rejected the stream (a record over kMaxRecord,
                // for instance), so the connection ends.
                if (!self->decoder_.Feed(self->buffer_.data(), n)) {
                    self->Close();
                    return;
                }
                // Once a record has made the session close or start closing (a LeaveReq, for
                // instance), the records still buffered from this read are not handled.
                while (!self->closed_ && !self->closing_) {
                    auto record = self->decoder_.Next();
                    if (!record)
                        break;
                    self->core_->OnRecord(self, *record);
                }
                // A closing session keeps reading, but the loop above ignores its records until
                // the flush completes.
                if (!self->closed_)
                    self->Read();
            });
    }

    // Writes up to 256 queued frames with one gathered async_write; the completion handler starts
    // the next batch.
    void Flush() {
        if (writing_ || out_.empty() || closed_)
            return;
        writing_ = true;
        std::size_t count = std::min<std::size_t>(out_.size(), 256);
        std::vector<asio::const_buffer> buffers;
        buffers.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            buffers.push_back(asio::buffer(*out_[i]));
        // Skips the bytes of the front frame that an earlier direct send already delivered.
        buffers[0] += frontOffset_;
        asio::async_write(
            socket_, buffers,
            [self = shared_from_this(), count](const asio::error_code& ec, std::size_t n) {
                // Cleared first, so the Close and Flush calls below see no write in flight.
                self->writing_ = false;
                if (self->closed_)
                    return;
                if (ec) {
                    self->Close();
                    return;
                }
                // async_write succeeds only after writing every buffer, so n equals the bytes this
                // batch counted in queued_. In the 1000/600 example, n is 400 and queued_ drops by
                // 400.
                self->queued_ -= n;
                self->frontOffset_ = 0;
                // Only the frames of this batch are dropped; frames queued during the write stay
                // for the next Flush.
                self->out_.erase(self->out_.begin(), self->out_.begin() + static_cast<long>(count));
                if (!self->out_.empty())
                    self->Flush();
                else if (self->closing_)
                    self->Close();
            });
    }

    std::shared_ptr<Core> core_;
    tcp::socket socket_;
    asio::steady_timer idle_;
    FrameDecoder decoder_;
    std::array<char, 4096> buffer_{};
    std::deque<Frame> out_;
    std::size_t queued_ = 0;
    // Non-zero only after a partial direct send, and cleared once the front frame has been
    // written.
    std::size_t frontOffset_ = 0;  // bytes of out_.front() already written
    bool writing_ = false;
    bool closing_ = false;
    bool failed_ = false;
    bool closed_ = false;
};

// ---------------------------------------------------------------------------

bool Core::Start(std::string* error) {
    // The schema is created before listening, so no client can arrive before storage is ready.
    if (!store_.CreateSchema(error))
        return false;
    asio::error_code ec;
    switch (OpenListener(acceptor_, options_.host, options_.port, ec)) {
        case ListenFault::None:
            break;
        case ListenFault::BadAddress:
            if (error)
                *error = "room service: bad host " + options_.host;
            return false;
        case ListenFault::Socket:
            if (error)
                *error = "room service: cannot listen: " + ec.message();
            return false;
    }
    // Read back from the socket, so a configured port of 0 reports the port the system chose.
    port_ = acceptor_.local_endpoint().port();
    Accept();
    return true;
}

void Core::Accept() {
    // One accept at a time; each completion arms the next accept unless the service stopped or the
    // error path took over.
    acceptor_.async_accept(
        [self = shared_from_this()](const asio::error_code& ec, tcp::socket socket) {
            if (self->stopped_)
                return;
            if (!ec) {
                // Over the limit, the new socket is closed at once and accepting goes on.
                if (self->sessions_.size() >= self->options_.maxConnections) {
                    asio::error_code ignored;
                    socket.close(ignored);
                } else {
                    auto s = std::make_shared<Session>(self, std::move(socket));
                    self->sessions_.insert(s);
                    s->Start();
                }
            } else if (ec != asio::error::operation_aborted) {
                // Out of descriptors and the like: back off instead of spinning.
                self->acceptRetry_.expires_after(std::chrono::milliseconds(200));
                self->acceptRetry_.async_wait([self](const asio::error_code& e) {
                    if (!e && !self->stopped_)
                        self->Accept();
                });
                return;
            } else {
                // operation_aborted comes from Stop closing the acceptor, so accepting ends.
                return;
            }
            self->Accept();
        });
}

// Idempotent. stopped_ is set first, so OnClosed and OnRecord do nothing while each session is
// closed.
void Core::Stop() {
    if (stopped_)
        return;
    stopped_ = true;
    asio::error_code ec;
    acceptor_.close(ec);
    acceptRetry_.cancel();
    // Moving the set out keeps every session alive through the loop, even though OnClosed no
    // longer erases anything.
    auto sessions = std::move(sessions_);
    sessions_.clear();
    rooms_.clear();
    for (auto& s : sessions)
        s->Close();
}

// Detaches only when the room still lists this very session for the user. A session replaced by a
// second entry from elsewhere has already been detached by Expel.
void Core::OnClosed(Session& s) {
    if (stopped_)
        return;
    if (s.roomId != 0) {
        auto it = rooms_.find(s.roomId);
        if (it != rooms_.end()) {
            Member* m = it->second.Find(s.userId);
            if (m && m->session.get() == &s)
                Detach(it->second, s.userId, true);
        }
        s.roomId = 0;
    }
    sessions_.erase(s.shared_from_this());
}

void Core::SendTo(Member& m, const Frame& f) {
    if (m.session)
        m.session->Send(f);
}

// except names one member id to skip; members without a session are skipped as well.
void Core::Broadcast(Room& r, const Frame& f, std::int32_t except) {
    targets_.clear();
    for (auto& [id, m] : r.members)
        if (id != except && m.session)
            targets_.push_back(m.session.get());
    SendToTargets(f);
}

void Core::BroadcastAbout(Room& r, const Member& subject, const Frame& f, std::int32_t except) {
    targets_.clear();
    for (auto& [id, m] : r.members)
        if (id != except && m.session && Sees(m, subject))
            targets_.push_back(m.session.get());
    SendToTargets(f);
}

// Below the threshold, or with a threshold of 0, each session sends in turn; otherwise idle
// sockets are written by both threads.
void Core::SendToTargets(const Frame& f) {
    const std::size_t from = options_.parallelFanOutFrom;
    if (from == 0 || targets_.size() < from) {
        for (Session* s : targets_)
            s->Send(f);
        return;
    }
    // Sessions with a backlog keep their order through their queue; only
    // idle ones are written directly, each by exactly one of the threads.
    idle_.clear();
    idleFds_.clear();
    // A session with a backlog goes through Send, so its new frame stays behind the frames already
    // queued.
    for (Session* s : targets_) {
        if (s->Idle()) {
            idle_.push_back(s);
            idleFds_.push_back(s->Fd());
        } else {
            s->Send(f);
        }
    }
    // Too few idle sockets left to be worth the second thread.
    if (idle_.size() < from) {
        for (Session* s : idle_)
            s->Send(f);
        return;
    }
    if (!writer_)
        writer_ = std::make_unique<ParallelWriter>();
    // One result per idle socket, in the same order as idle_ and idleFds_.
    written_.resize(idle_.size());
    writer_->Write(*f, idleFds_, written_);
    // Each session queues the part its socket did not take, or fails on a real error, after both
    // threads have finished.
    for (std::size_t i = 0; i < idle_.size(); ++i)
        idle_[i]->Written(f, written_[i]);
}

// Reaches only rooms held in memory, which means rooms someone has entered since start.
void Core::BroadcastAll(const Frame& f) {
    for (auto& [rid, r] : rooms_)
        Broadcast(r, f);
}

void Core::OnRecord(const std::shared_ptr<Session>& s, const std::string& record) {
    if (stopped_)
        return;
    // An entered session's room is already in rooms_, so this does not touch storage.
    Room* r = s->roomId ? LoadRoom(s->roomId) : nullptr;
    Member* m = r ? r->Find(s->userId) : nullptr;
    // A session whose user was taken over by a newer session for the same room is treated as not
    // entered.
    if (m && m->session != s)
        m = nullptr;
    bool ok = room::Dispatch(room::ClientRecords{}, record, [&](const auto& q) {
        using T = std::decay_t<decltype(q)>;
        if constexpr (std::is_same_v<T, room::PingReq>) {
            // Pings are answered before and after entry alike.
            s->Send(Make(room::PongMsg{q.seq}));
        } else if constexpr (std::is_same_v<T, room::EnterReq>) {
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
// Entering and leaving.

Room* Core::LoadRoom(std::int32_t id) {
    // Returns the cached room, or loads it from storage and caches it; an unknown id gives null
    // and nothing is cached.
    auto it = rooms_.find(id);
    if (it != rooms_.end())
        return &it->second;
    auto stored = store_.LoadRoom(id);
    if (!stored)
        return nullptr;
    // The new Room starts with no members, frames, queue or temporary managers.
    Room& r = rooms_[id];
    r.id = id;
    r.info = stored->info;
    r.texts = stored->texts;
    r.passwordHash = stored->passwordHash;
    return &r;
}

// Owner gives 50 and any of the four deputies gives 49. Otherwise the stored room role is used,
// raised to 29 for a temporary manager: a stored 0 gives 29, while a stored 30 stays 30.
int Core::RoomRank(const Room& r, std::int32_t user) {
    if (user == r.info.OwnerID.Get())
        return 50;
    for (const auto* d :
         {&r.info.DeputyID1, &r.info.DeputyID2, &r.info.DeputyID3, &r.info.DeputyID4})
        if (d->Get() == user)
            return 49;
    int rank = store_.RoomRole(r.id, user);
    if (r.tempManagers.count(user))
        rank = std::max(rank, 29);
    return rank;
}

// The client gets the reason before the connection closes, because the close waits for the queue
// to drain.
void Core::Refuse(const std::shared_ptr<Session>& s, const std::string& text) {
    s->Send(Make(room::EnterFailedMsg{text}));
    s->CloseAfterFlush();
}

TMyInfo Core::MyInfoOf(const Member& m) const {
    TMyInfo me{};
    // Zeroes every byte, padding included, before the fields are set.
    std::memset(&me, 0, sizeof me);
    me.UserID.Set(m.id);
    me.NickName.Set(m.nick);
    me.Face.Set(m.face);
    me.GiftPoints.Set(m.points);
    me.Gold.Set(m.gold);
    me.Role.Set(static_cast<std::int16_t>(m.Role()));
    me.Level.Set(static_cast<std::int16_t>(m.level));
    me.MyMic.Set(m.mic);
    me.ChatBanned = m.Banned() ? 1 : 0;
    return me;
}

// Only the hash is kept, so clients receive an empty password field and learn from HasPassword
// whether one is set.
TRoomInfo Core::InfoFor(const Room& r, const Member&) const {
    TRoomInfo info = r.info;
    // The password is kept as a hash only; HasPassword tells whether one is set.
    info.Password.Set("");
    return info;
}

// announce tells clients whether to show an entry line; the list sent on entry passes false.
room::UserEnterMsg Core::EnterRecord(const Member& m, bool announce) const {
    room::UserEnterMsg e;
    e.userId = m.id;
    e.nick = m.nick;
    e.face = m.face;
    e.role = static_cast<std::uint16_t>(m.Role());
    e.level = static_cast<std::uint16_t>(m.level);
    e.star = static_cast<std::uint16_t>(m.star);
    e.mic = m.mic;
    e.hidden = m.hidden ? 1 : 0;
    e.chatBanned = m.Banned() ? 1 : 0;
    e.seal = m.seal;
    e.announce = announce ? 1 : 0;
    return e;
}

// The checks run in order: protocol version, account, status, password, room, blacklist, IP ban,
// closed room and room password. The first to fail refuses entry and closes the connection.
void Core::Enter(const std::shared_ptr<Session>& s, const room::EnterReq& q) {
    if (q.version != room::kProtocolVersion) {
        Refuse(s, GBK("客户端版本与房间服务器不符，请升级后再进入房间。"));
        return;
    }
    auto account = store_.Account(q.userId);
    if (!account) {
        Refuse(s, GBK("用户不存在，无法进入房间。"));
        return;
    }
    if (account->status != AccountStatus::Active) {
        Refuse(s, GBK("您的帐号已被锁定或封禁，无法进入房间。"));
        return;
    }
    // A cached match of both the digest and the current stored hash skips VerifyPassword. A
    // different digest or a changed hash runs the full check.
    auto known = verifiedDigests_.find(q.userId);
    if (known == verifiedDigests_.end() ||
        known->second != std::make_pair(q.passwordDigest, account->passwordHash)) {
        if (!VerifyPassword(q.passwordDigest, account->passwordHash)) {
            Refuse(s, GBK("用户密码错误，无法进入房间。"));
            return;
        }
        verifiedDigests_[q.userId] = {q.passwordDigest, account->passwordHash};
    }
    Room* r = LoadRoom(q.roomId);
    if (!r) {
        Refuse(s, GBK("房间不存在。"));
        return;
    }
    Member m;
    m.id = q.userId;
    m.nick = Utf8ToGbk(account->nickname);
    m.face = static_cast<std::int16_t>(account->face);
    m.accountRole = account->role;
    m.roomRole = RoomRank(*r, q.userId);
    m.level = account->level;
    m.star = account->star;
    m.gold = account->gold;
    m.points = account->points;
    m.ip = s->ip;
    m.digest = q.passwordDigest;
    // The effective role is known only after RoomRank, so the room checks below use it.
    const int role = m.Role();
    // Roles of 235 and above ignore the room's blacklist and IP bans.
    if (role < 235 && store_.IsBlacklisted(r->id, m.id)) {
        Refuse(s, GBK("您已被列入本房间的黑名单，不能进入。"));
        return;
    }
    if (role < 235 && store_.IsIpBanned(r->id, m.ip)) {
        Refuse(s, GBK("您的IP已被本房间封禁，不能进入。"));
        return;
    }
    if (r->info.RoomClosed && !rules::MayEnterClosed(role)) {
        Refuse(s, GBK("本房间已关闭，暂时不能进入。"));
        return;
    }
    // Ranks that MayPassPassword accepts skip the check. Others must match the last verified text
    // or the stored hash, and an empty password never matches.
    if (r->info.HasPassword && !rules::MayPassPassword(role, m.level)) {
        bool match = !q.roomPassword.empty() && (q.roomPassword == r->verifiedPassword ||
                                                 VerifyPassword(q.roomPassword, r->passwordHash));
        if (!match) {
            Refuse(s, GBK("房间密码错误，无法进入房间。"));
            return;
        }
        // A successful match is remembered, so the next entry with the same text skips the hash.
        r->verifiedPassword = q.roomPassword;
    }
    // Hidden entry is a privilege; others simply enter visibly.
    m.hidden = q.hidden && rules::MayEnterHidden(role, m.level);
    m.banUntilMs = store_.ChatBanUntil(r->id, m.id);
    m.entered = Clock::now();

    // A second entry with the same account ends the first session in this room, which also removes
    // the old member, so the emplace below inserts the new one.
    if (r->Find(m.id))
        Expel(*r, m.id, GBK("您的帐号已从别处进入本房间。"));

    // Linking the session to the room is what makes later records reach Handle.
    m.session = s;
    s->roomId = r->id;
    s->userId = m.id;
    Member& me = r->members.emplace(m.id, std::move(m)).first->second;
    admission_.Entered(r->id, me.id, me.ip);

    room::EnterOkMsg ok;
    ok.roomId = r->id;
    ok.me = MyInfoOf(me);
    ok.info = InfoFor(*r, me);
    ok.texts = r->texts;
    // The answer, the list and the open mics go as one write: a full room's
    // list would otherwise cost a send per member.
    std::string batch = EncodeFrame(room::Encode(ok));
    for (auto& [id, other] : r->members)
        if (Sees(me, other))
            batch += EncodeFrame(room::Encode(EnterRecord(other, false)));
    for (std::uint16_t i = 0; i < r->frames.size(); ++i) {
        Member* holder = r->Find(r->frames[i]);
        if (holder && Sees(me, *holder)) {
            batch += EncodeFrame(room::Encode(room::VideoOpenMsg{
                holder->id, holder->nick, static_cast<std::uint16_t>(holder->Role()),
                static_cast<std::uint16_t>(holder->level), 1, i, options_.mediaAddress,
                options_.mediaAddress, options_.mediaPort}));
        }
    }
    // Sent before the others hear of the entry, so the new client has the room list before any
    // further updates.
    SendTo(me, std::make_shared<const std::string>(std::move(batch)));
    // Only members who may see the newcomer learn of the entry. The announce flag asks for a
    // visible line only when the room shows entries and the user is not hidden.
    BroadcastAbout(*r, me, Make(EnterRecord(me, r->info.ShowEnterLeave && !me.hidden)), me.id);
    SendRoomTexts(*r, me);
    std::int32_t owner = r->info.OwnerID.Get();
    std::string greeting = r->texts.Greeting.Get();
    // The greeting goes only to members other than the owner, and only while the owner is in the
    // room.
    if (!greeting.empty() && owner != me.id && r->Find(owner))
        SendTo(me, room::GreetingMsg{greeting});
}

// Notice1 goes as the HTML room note and Notice2 as the rolling tip; Notice3 is sent as a notice
// only when it is not empty.
void Core::SendRoomTexts(Room& r, Member& m) {
    std::string note = r.texts.Notice1.Get(), tip = r.texts.Notice2.Get(),
                line = r.texts.Notice3.Get();
    SendTo(m, room::RoomNoteMsg{NoteHtml(note)});
    SendTo(m, room::RollingTipMsg{HtmlEscapeLine(tip), 1});
    if (!line.empty())
        SendTo(m, room::NoticeMsg{HtmlEscapeLine(line), 1});
}

// Order matters: the mic is released first, so the queue can promote someone while the user is
// still listed. The leave record is built before the member is erased.
void Core::Detach(Room& r, std::int32_t id, bool announce) {
    Member* m = r.Find(id);
    if (!m)
        return;
    ReleaseMic(r, *m);
    // Iterates over a copy, because Unwatch removes entries from this very set.
    for (std::int32_t holderId : std::set<std::int32_t>(m->watching))
        if (Member* holder = r.Find(holderId))
            Unwatch(r, *holder, *m, false);
    // Drops any pending consent request this user made to a private mic holder.
    for (auto& [oid, other] : r.members)
        other.asks.erase(id);
    auto it = std::find(r.queue.begin(), r.queue.end(), id);
    if (it != r.queue.end())
        r.queue.erase(it);
    Frame leave = Make(room::UserLeaveMsg{
        id, m->nick,
        announce && r.info.ShowEnterLeave && !m->hidden ? std::uint8_t(1) : std::uint8_t(0)});
    // Sent only to those who could see the user; hidden users leave without a trace for the rest.
    BroadcastAbout(r, *m, leave, id);
    // Copied out because erasing the member below destroys m and its shared_ptr.
    auto session = m->session;
    admission_.Left(r.id, id);
    r.members.erase(id);
    // Clearing the ids makes a later close of this session skip the room.
    if (session) {
        session->roomId = 0;
        session->userId = 0;
    }
}

// The closing message is queued before the leave broadcast and the close, so the client receives
// it before the socket shuts.
void Core::Expel(Room& r, std::int32_t id, const std::string& text) {
    Member* m = r.Find(id);
    if (!m)
        return;
    auto session = m->session;
    if (session)
        session->Send(Make(room::ClosedMsg{text}));
    Detach(r, id, true);
    if (session)
        session->CloseAfterFlush();
}

// The user is detached at once, while the close waits for any queued frames to be written.
void Core::Handle(Room& r, Member& m, const room::LeaveReq&) {
    auto session = m.session;
    Detach(r, m.id, true);
    if (session)
        session->CloseAfterFlush();
}

// ---------------------------------------------------------------------------
// Microphones.

bool Core::TakeFrame(Room& r, Member& m) {
    // Takes the first free frame: with frames {7, 0, 0} the user gets frame 1. It returns false
    // when all three are taken and leaves everything unchanged.
    for (std::uint16_t i = 0; i < r.frames.size(); ++i) {
        if (r.frames[i] != 0)
            continue;
        r.frames[i] = m.id;
        m.mic = 1;
        admission_.MicOpened(r.id, m.id, 1);
        // A hidden holder stays hidden from those who do not see him.
        BroadcastAbout(r, m, Make(room::UserMicMsg{m.id, m.nick, 1}));
        BroadcastAbout(r, m,
                       Make(room::VideoOpenMsg{m.id, m.nick, static_cast<std::uint16_t>(m.Role()),
                                               static_cast<std::uint16_t>(m.level), 1, i,
                                               options_.mediaAddress, options_.mediaAddress,
                                               options_.mediaPort}));
        return true;
    }
    return false;
}

// Others learn only the mic type; the video-open record goes to the holder alone, and viewers get
// theirs through Watch.
void Core::OpenPrivate(Room& r, Member& m, int type) {
    m.mic = static_cast<std::int16_t>(type);
    admission_.MicOpened(r.id, m.id, type);
    BroadcastAbout(r, m, Make(room::UserMicMsg{m.id, m.nick, m.mic}));
    SendTo(m, room::VideoOpenMsg{m.id, m.nick, static_cast<std::uint16_t>(m.Role()),
                                 static_cast<std::uint16_t>(m.level), m.mic, room::kPrivateFrame,
                                 options_.mediaAddress, options_.mediaAddress, options_.mediaPort});
}

// A user already on a mic or in the queue is turned away before any type is looked at.
void Core::RequestMic(Room& r, Member& m, int type) {
    bool queued = std::find(r.queue.begin(), r.queue.end(), m.id) != r.queue.end();
    if (m.mic != 0 || queued) {
        Notice(m, GBK("您已经在麦上或麦序中了。"));
        return;
    }
    if (type == 1) {
        if (!rules::MayQueuePublicMic(m.Role(), r.info.FreePublicMic)) {
            Notice(m, GBK("本房间不允许自由排麦。"));
            return;
        }
        if (TakeFrame(r, m))
            return;
        // With a full set of frames and two users already queued, the user becomes third, and the
        // notice says so.
        r.queue.push_back(m.id);
        Notice(m, GBK("公麦已满，您已排入麦序第") + std::to_string(r.queue.size()) + GBK("位。"));
    } else if (type >= 2 && type <= 4) {
        if (!rules::MayOpenPrivateMic(m.Role(), m.level, r.info.FreePrivateMic)) {
            Notice(m, GBK("本房间不允许自由开私麦。"));
            return;
        }
        OpenPrivate(r, m, type);
    }
}

void Core::ReleaseMic(Room& r, Member& m) {
    // The admission hook hears of the close even when the user held no mic.
    admission_.MicClosed(r.id, m.id);
    auto q = std::find(r.queue.begin(), r.queue.end(), m.id);
    if (q != r.queue.end())
        r.queue.erase(q);
    if (m.mic == 1) {
        for (std::uint16_t i = 0; i < r.frames.size(); ++i) {
            if (r.frames[i] != m.id)
                continue;
            r.frames[i] = 0;
            m.mic = 0;
            BroadcastAbout(r, m, Make(room::VideoCloseMsg{m.id, i}));
            BroadcastAbout(r, m, Make(room::UserMicMsg{m.id, m.nick, 0}));
            // The first in the queue takes the free frame.
            while (!r.queue.empty()) {
                Member* next = r.Find(r.queue.front());
                r.queue.pop_front();
                if (next && TakeFrame(r, *next))
                    break;
            }
        }
        m.mic = 0;
    } else if (m.mic >= 2) {
        Frame close = Make(room::VideoCloseMsg{m.id, room::kPrivateFrame});
        for (std::int32_t v : m.viewers) {
            if (Member* viewer = r.Find(v)) {
                viewer->watching.erase(m.id);
                SendTo(*viewer, close);
            }
        }
        m.viewers.clear();
        m.asks.clear();
        m.mic = 0;
        BroadcastAbout(r, m, Make(room::UserMicMsg{m.id, m.nick, 0}));
    }
}

// Idempotent for a viewer who already watches. The viewer gets the holder's video-open record and
// the holder is told of the new viewer.
void Core::Watch(Room& r, Member& holder, Member& viewer) {
    if (holder.viewers.count(viewer.id))
        return;
    admission_.ViewerAdded(r.id, holder.id, viewer.id);
    holder.viewers.insert(viewer.id);
    viewer.watching.insert(holder.id);
    SendTo(viewer, room::VideoOpenMsg{
                       holder.id, holder.nick, static_cast<std::uint16_t>(holder.Role()),
                       static_cast<std::uint16_t>(holder.level), holder.mic, room::kPrivateFrame,
                       options_.mediaAddress, options_.mediaAddress, options_.mediaPort});
    SendTo(holder, room::PrivateMicViewerMsg{viewer.id, viewer.nick,
                                             static_cast<std::uint16_t>(viewer.level), 0, 1});
}

// Does nothing for a user who is not watching. With cut set, the viewer is told that the holder
// ended the connection.
void Core::Unwatch(Room& r, Member& holder, Member& viewer, bool cut) {
    if (!holder.viewers.erase(viewer.id))
        return;
    admission_.ViewerRemoved(r.id, holder.id, viewer.id);
    viewer.watching.erase(holder.id);
    if (cut)
        SendTo(viewer, room::PrivateMicCutMsg{holder.id, holder.nick});
    SendTo(holder, room::PrivateMicViewerMsg{viewer.id, viewer.nick,
                                             static_cast<std::uint16_t>(viewer.level), 0, 0});
}

void Core::Handle(Room& r, Member& m, const room::InviteToMicReq& q) {
    Member* t = r.Find(q.userId);
    if (!t || t->id == m.id)
        return;
    if (!rules::MayInvite(q.kind, m.Role(), m.level)) {
        NoRight(m);
        return;
    }
    bool queued = std::find(r.queue.begin(), r.queue.end(), t->id) != r.queue.end();
    // A public invitation may take a user out of the queue; a private one cannot be sent to a
    // queued user.
    if (t->mic != 0 || (queued && q.kind != 1)) {
        Notice(m, GBK("对方已经在麦上了。"));
        return;
    }
    if (q.kind == 1) {
        if (queued)
            r.queue.erase(std::find(r.queue.begin(), r.queue.end(), t->id));
        if (!TakeFrame(r, *t)) {
            // With all frames taken, the invited user goes to the front of the queue, ahead of
            // those already waiting.
            r.queue.push_front(t->id);
            Notice(*t, GBK("管理员邀请您主持节目，公麦已满，您排在麦序第1位。"));
        }
    } else {
        // MayInvite has already rejected kinds other than 1 and 3, so this opens a type 3 private
        // mic.
        OpenPrivate(r, *t, 3);
    }
}

// Cancelling one's own mic needs no rights. For others, the actor must outrank the target and hold
// the right for the target's mic kind.
void Core::Handle(Room& r, Member& m, const room::CancelMicReq& q) {
    Member* t = r.Find(q.userId);
    if (!t)
        return;
    if (t->id == m.id) {
        ReleaseMic(r, m);
        return;
    }
    bool queued = std::find(r.queue.begin(), r.queue.end(), t->id) != r.queue.end();
    bool allowed = rules::Outranks(m.Role(), t->Role()) &&
                   (t->mic >= 2 ? rules::MayCancelPrivateMic(m.Role(), m.level)
                                : rules::MayCancelPublicMic(m.Role()));
    if (!allowed) {
        NoRight(m);
        return;
    }
    // Rights are checked first, so a user without rights is told so even when the target holds
    // nothing.
    if (t->mic == 0 && !queued)
        return;
    ReleaseMic(r, *t);
    Notice(*t, GBK("您的麦已被管理员取消。"));
}

void Core::Handle(Room& r, Member& m, const room::ConnectPrivateMicReq& q) {
    Member* holder = r.Find(q.userId);
    if (!holder || holder->id == m.id || !Sees(m, *holder) || holder->mic < 2) {
        Notice(m, GBK("对方没有打开私麦。"));
        return;
    }
    if (holder->viewers.count(m.id))
        return;
    // Types 2 and 3 admit watchers by rank (MayWatchWithoutConsent), and the roles of SeesHidden
    // watch any private mic directly.
    if (rules::MayWatchWithoutConsent(holder->mic, m.Role(), m.level) ||
        rules::SeesHidden(m.Role())) {
        Watch(r, *holder, m);
    } else if (holder->mic == 4) {
        // Only the first request is forwarded to the holder; repeats still get the waiting notice.
        if (holder->asks.insert(m.id).second)
            SendTo(*holder,
                   room::MicConsentAskMsg{m.id, m.nick, static_cast<std::uint16_t>(m.level)});
        Notice(m, GBK("已向对方发出私麦连接请求，请等待对方同意。"));
    } else {
        Notice(m, GBK("对方开的是VIP私麦，只有会员才能观看。"));
    }
}

void Core::Handle(Room& r, Member& m, const room::DisconnectPrivateMicReq& q) {
    if (Member* holder = r.Find(q.userId))
        Unwatch(r, *holder, m, false);
}

void Core::Handle(Room& r, Member& m, const room::CutPrivateMicViewerReq& q) {
    if (Member* viewer = r.Find(q.userId))
        Unwatch(r, m, *viewer, true);
}

// Only a request that is still pending counts, and it is used up whether granted or refused.
void Core::Handle(Room& r, Member& m, const room::AnswerMicRequestReq& q) {
    if (!m.asks.erase(q.userId))
        return;
    Member* viewer = r.Find(q.userId);
    if (!viewer)
        return;
    // Consent is honoured only while the holder's mic is still type 4; otherwise the viewer hears
    // a refusal.
    if (q.agree && m.mic == 4)
        Watch(r, m, *viewer);
    else
        Notice(*viewer, Who(m.nick, m.id) + GBK(" 拒绝了您的私麦连接请求。"));
}

// ---------------------------------------------------------------------------
// Chat, notices, horn and the rest.

void Core::Handle(Room& r, Member& m, const room::ChatReq& q) {
    // The checks run in order: chat ban, visitor delay, pace, empty body, the room's chat
    // switches, colour codes and the recipient.
    auto now = Clock::now();
    if (m.Banned()) {
        Notice(m, GBK("您在本房间被禁止发言，请联系房主或巡管申请解禁。"));
        return;
    }
    // Roles of 1 and below must wait visitorQuietMs after entering before they may speak.
    if (m.Role() <= 1 && now - m.entered < std::chrono::milliseconds(options_.visitorQuietMs)) {
        Notice(m, GBK("游客进房间十秒后才能发言!"));
        return;
    }
    if (now - m.lastChat < std::chrono::milliseconds(options_.chatPaceMs)) {
        Notice(m, GBK("对不起，您说话太快了，请坐下来休息会！"));
        return;
    }
    if (TrimBlanks(q.body).empty())
        return;
    // The pace clock starts once a non-blank line passes the checks above, even if a room switch
    // then refuses it.
    m.lastChat = now;
    bool whisper = q.whisper && q.toUser != 0;
    // Role 255 is exempt from the room's public and private chat switches.
    if (m.Role() != 255) {
        if (whisper && !r.info.AllowPrivateChat) {
            Notice(m, GBK("本房间不允许私聊！"));
            return;
        }
        if (!whisper && !r.info.AllowPublicChat) {
            Notice(m, GBK("本房间不允许公聊！"));
            return;
        }
    }
    // A colour code is a fixed keyword and digits, so it is sent as it is; any other body goes
    // through SanitizeBody.
    bool colorWord = IsColorWordCode(q.body);
    if (colorWord && !r.info.AllowColorWord) {
        Notice(m, GBK("本房间屏蔽了彩字功能。"));
        return;
    }
    room::ChatLineMsg line;
    line.from = m.AsParty();
    Member* to = nullptr;
    if (q.toUser != 0) {
        to = r.Find(q.toUser);
        // A recipient the sender cannot see is reported as gone, so hidden users are not revealed.
        if (!to || !Sees(m, *to)) {
            Notice(m, GBK("对方已经离开房间。"));
            return;
        }
        line.to = to->AsParty();
    }
    line.whisper = whisper ? 1 : 0;
    line.autoReply = q.autoReply;
    line.body = colorWord ? q.body : room::SanitizeBody(q.body);
    Frame f = Make(line);
    // A whisper goes to the recipient alone; the sender gets no copy from here.
    if (whisper) {
        SendTo(*to, f);
        return;
    }
    // A hidden sender's public line reaches only those who can see the sender.
    if (m.hidden)
        BroadcastAbout(r, m, f);
    else
        Broadcast(r, f);
    // Records the time from reading the record to finishing the broadcast, for the fan-out
    // measurement.
    if (options_.fanOutNs)
        options_.fanOutNs->push_back(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - readAt).count());
}

void Core::Handle(Room& r, Member& m, const room::SendRoomNoticeReq& q) {
    if (m.Role() < 30) {
        Notice(m, GBK("您没有发送临时公告的权限。"));
        return;
    }
    // Roles that MaySendRoomNotice ranks high enough send even when the room has turned notices
    // off.
    if (!rules::MaySendRoomNotice(m.Role(), r.info.AllowRoomNotice)) {
        Notice(m, GBK("本房间目前不允许发送临时公告。"));
        return;
    }
    if (TrimBlanks(q.text).empty())
        return;
    Broadcast(r, Make(room::RoomNoticeLineMsg{m.id, m.nick, r.id, 0, room::SanitizeBody(q.text)}));
}

void Core::Handle(Room& r, Member& m, const room::SendSystemNoticeReq& q) {
    if (!rules::MaySendSystemNotice(m.Role())) {
        NoRight(m);
        return;
    }
    if (TrimBlanks(q.text).empty())
        return;
    // Goes to every loaded room, not only the sender's.
    BroadcastAll(
        Make(room::SystemNoticeLineMsg{m.id, m.nick, r.id, 0, room::SanitizeBody(q.text)}));
}

void Core::Handle(Room& r, Member& m, const room::SendHornReq& q) {
    if (!rules::MayHorn(m.level)) {
        Notice(m, GBK("注册用户暂时无法使用此功能，请升级成VIP用户！"));
        return;
    }
    if (TrimBlanks(q.body).empty())
        return;
    int price = q.world ? options_.worldHornPrice : options_.hornPrice;
    // Storage debits the gold and returns the new balance, or nothing when the balance cannot pay,
    // in which case nothing is broadcast.
    auto balance = store_.DebitGold(m.id, price);
    if (!balance) {
        Notice(m, GBK("您的金币不足，发送") + (q.world ? GBK("世界喇叭") : GBK("小喇叭")) +
                      GBK("需要") + std::to_string(price) + GBK("金币。"));
        return;
    }
    // The client is sent the balance that storage returned, and the horn then reaches every loaded
    // room.
    m.gold = *balance;
    SendTo(m, room::BalanceMsg{m.gold, m.points});
    BroadcastAll(Make(room::HornMsg{m.id, m.nick, r.id, q.world, room::SanitizeBody(q.body)}));
}

void Core::Handle(Room& r, Member& m, const room::SendShakeReq& q) {
    if (!rules::MayShake(m.Role())) {
        Notice(m, GBK("您没有发送窗口抖动的权限。"));
        return;
    }
    Member* t = r.Find(q.userId);
    if (!t || t->id == m.id || !Sees(m, *t)) {
        Notice(m, GBK("请选择一个有效用户。"));
        return;
    }
    auto now = Clock::now();
    // The default lastShake lets the first shake through; after that they are spaced at least
    // shakePaceMs apart.
    if (m.lastShake != Clock::time_point{} &&
        now - m.lastShake < std::chrono::milliseconds(options_.shakePaceMs)) {
        Notice(m, GBK("您发送窗口抖动过于频繁，请稍候再发。"));
        return;
    }
    m.lastShake = now;
    SendTo(*t, room::ShakeMsg{m.id, m.nick});
}

void Core::Handle(Room& r, Member& m, const room::ThrowDiceReq&) {
    if (!rules::IsMember(m.level)) {
        Notice(m, GBK("注册用户暂时无法使用此功能，请升级成VIP用户！"));
        return;
    }
    // The room's dice switch is checked after membership, so non-members get the membership notice
    // first.
    if (!rules::MayDice(m.level, r.info.AllowDice)) {
        Notice(m, GBK("本房间不允许掷骰子。"));
        return;
    }
    auto now = Clock::now();
    // Dice shares the chat pace clock, so a throw right after a line, or a line right after a
    // throw, is refused.
    if (now - m.lastChat < std::chrono::milliseconds(options_.chatPaceMs)) {
        Notice(m, GBK("对不起，您说话太快了，请坐下来休息会！"));
        return;
    }
    m.lastChat = now;
    // A fresh uniform roll from 1 to 6, drawn from the service's shared generator.
    std::uniform_int_distribution<int> die(1, 6);
    BroadcastAbout(r, m,
                   Make(room::DiceMsg{m.id, m.nick, static_cast<std::uint8_t>(die(random_))}));
}

void Core::Handle(Room& r, Member& m, const room::ModifyMyInfoReq& q) {
    // Changes need the same digest the user entered with (or the last new one set here).
    if (q.currentDigest != m.digest) {
        Notice(m, GBK("密码错误，个人资料没有修改。"));
        return;
    }
    std::string nick = HtmlEscapeLine(TrimBlanks(q.nick));
    // The escaped nick is cut to at most 30 bytes without splitting a GBK character, and it may
    // become empty, which is refused.
    nick = nick.substr(0, GbkSafePrefix(nick, 30));
    if (nick.empty()) {
        Notice(m, GBK("昵称不能为空"));
        return;
    }
    if (!q.newDigest.empty() && !IsHexDigest(q.newDigest)) {
        Notice(m, GBK("新密码无效，个人资料没有修改。"));
        return;
    }
    // A negative face number is stored as 0.
    std::int16_t face = std::max<std::int16_t>(q.face, 0);
    if (!store_.UpdateAccount(m.id, nick, face, q.newDigest)) {
        Notice(m, GBK("个人资料保存失败，请稍后再试。"));
        return;
    }
    m.nick = nick;
    m.face = face;
    if (!q.newDigest.empty()) {
        m.digest = q.newDigest;
        // The cached verification is dropped, so the next entry checks the new digest against the
        // new stored hash.
        verifiedDigests_.erase(m.id);
    }
    BroadcastAbout(r, m, Make(room::UserChangedMsg{m.id, m.nick, m.face}));
    Notice(m, GBK("个人资料修改成功。"));
}

void Core::Handle(Room& r, Member& m, const room::AddFavoriteRoomReq&) {
    if (store_.AddFavorite(m.id, r.id))
        Notice(m, GBK("已将本房间加入您的收藏。"));
    else
        Notice(m, GBK("收藏房间失败，请稍后再试。"));
}

void Core::Handle(Room& r, Member& m, const room::QueryUserReq& q) {
    Member* t = r.Find(q.userId);
    // A target the asker cannot see, or who is gone, gets no answer at all.
    if (!t || !Sees(m, *t))
        return;
    if (q.what == static_cast<std::uint8_t>(room::QueryKind::Details)) {
        if (!rules::MayQueryDetails(m.Role())) {
            NoRight(m);
            return;
        }
        SendTo(m, room::UserDetailsMsg{t->id, t->points, t->gold, t->ip});
    } else if (q.what == static_cast<std::uint8_t>(room::QueryKind::Ip)) {
        if (!rules::MayQueryIp(m.Role(), m.level)) {
            NoRight(m);
            return;
        }
        Notice(m, Who(t->nick, t->id) + GBK(" 的IP地址是: ") + IpToText(t->ip));
    }
}

// Recomputes the room rank from storage, deputies and temporary managers, and tells those who can
// see the user the new effective role.
void Core::SetRole(Room& r, Member& t) {
    t.roomRole = RoomRank(r, t.id);
    BroadcastAbout(r, t, Make(room::UserRoleMsg{t.id, static_cast<std::uint16_t>(t.Role())}));
}

void Core::Handle(Room& r, Member& m, const room::SetManagerReq& q) {
    Member* t = r.Find(q.userId);
    if (q.op == static_cast<std::uint8_t>(room::ManagerOp::AddRoom)) {
        std::int32_t me = m.id;
        // Only the owner and the first two deputies count here, in addition to the staff roles
        // MayAddRoomManager accepts.
        bool ownerOrDeputy = me == r.info.OwnerID.Get() || me == r.info.DeputyID1.Get() ||
                             me == r.info.DeputyID2.Get();
        int targetRole = 0;
        if (t) {
            targetRole = t->Role();
        } else if (auto account = store_.Account(q.userId)) {
            targetRole = std::max(account->role, RoomRank(r, q.userId));
        } else {
            Notice(m, GBK("用户不存在。"));
            return;
        }
        if (q.userId == m.id || !rules::MayAddRoomManager(m.Role(), ownerOrDeputy, targetRole)) {
            NoRight(m);
            return;
        }
        if (!store_.AddRoomManager(r.id, q.userId)) {
            Notice(m, GBK("任命房间管理员失败，请稍后再试。"));
            return;
        }
        if (t)
            SetRole(r, *t);
        Notice(m, GBK("已任命房间管理员。"));
        return;
    }
    // The temporary manager operations need a present target other than the actor.
    if (!t || t->id == m.id)
        return;
    if (q.op == static_cast<std::uint8_t>(room::ManagerOp::AddTemp)) {
        if (!rules::MayAddTempManager(m.Role(), t->Role())) {
            NoRight(m);
            return;
        }
        r.tempManagers.insert(t->id);
        SetRole(r, *t);
    } else if (q.op == static_cast<std::uint8_t>(room::ManagerOp::RemoveTemp)) {
        // Removal needs the user to be listed as a temporary manager of this room, not just to
        // hold rank 29.
        if (!rules::MayRemoveTempManager(m.Role(), t->Role()) || !r.tempManagers.count(t->id)) {
            NoRight(m);
            return;
        }
        r.tempManagers.erase(t->id);
        SetRole(r, *t);
    }
}

// Modes 2 and 4 blacklist, mode 3 bans the target's IP, and every mode removes a present target.
void Core::Handle(Room& r, Member& m, const room::PunishReq& q) {
    if (q.userId == m.id)
        return;
    Member* t = r.Find(q.userId);
    int targetRole = 0;
    if (t) {
        targetRole = t->Role();
    } else if (auto account = store_.Account(q.userId); account && q.mode == 4) {
        targetRole = std::max(account->role, RoomRank(r, q.userId));
    } else {
        Notice(m, GBK("对方已经离开房间。"));
        return;
    }
    if (!rules::MayPunish(q.mode, m.Role(), m.level, targetRole)) {
        NoRight(m);
        return;
    }
    bool stored = true;
    if (q.mode == 2 || q.mode == 4)
        stored = store_.AddBlacklist(r.id, q.userId);
    // Mode 3 reaches this line only with a present target, because the absent path accepts mode 4
    // only.
    if (q.mode == 3)
        stored = store_.AddIpBan(r.id, t->ip);
    if (!stored) {
        Notice(m, GBK("操作失败，请稍后再试。"));
        return;
    }
    // Only mode 4 sends the actor a confirmation; the other modes show the public notice below.
    if (q.mode == 4)
        Notice(m, GBK("已将该用户加入本房间黑名单。"));
    // A blacklisted user who is present leaves as well.
    if (!t)
        return;
    // The names and the hidden flag are copied first, because Expel erases the member t points to.
    std::string target = Who(t->nick, t->id), actor = Who(m.nick, m.id);
    std::int32_t id = t->id;
    bool hidden = t->hidden;
    Expel(r, id,
          Fill(q.mode == 4 ? GBK("您已被 %s 加入本房间黑名单。") : GBK("您已被 %s 踢出房间。"),
               actor));
    // A hidden target's removal is not announced to the room.
    if (!hidden)
        PublicNotice(r, target + GBK(" 被 ") + actor + GBK(" 踢出了房间。"));
}

void Core::Handle(Room& r, Member& m, const room::SetBanChatReq& q) {
    Member* t = r.Find(q.userId);
    if (!t || t->id == m.id)
        return;
    if (!rules::MayBanChat(m.Role(), t->Role())) {
        NoRight(m);
        return;
    }
    // At most 30 days; a missing duration means one day.
    std::int64_t ms = q.durationMs > 0 ? q.durationMs : 86400000;
    // Capped at 30 days, which is 2,592,000,000 ms. A request with no duration and the ban on
    // gives now plus 86,400,000.
    ms = std::min<std::int64_t>(ms, 30LL * 86400000);
    // Turning the ban off stores 0, which Member::Banned treats as not banned.
    std::int64_t until = q.on ? NowMs() + ms : 0;
    if (!store_.SetChatBan(r.id, t->id, until)) {
        Notice(m, GBK("操作失败，请稍后再试。"));
        return;
    }
    t->banUntilMs = until;
    BroadcastAbout(r, *t,
                   Make(room::UserBanChatMsg{t->id, static_cast<std::uint8_t>(q.on ? 1 : 0)}));
}

void Core::Handle(Room& r, Member& m, const room::ModifyRoomInfoReq& q) {
    if (!rules::MayEditRoom(m.Role())) {
        NoRight(m);
        return;
    }
    // Edits go into copies and reach the room only after storage accepts them, so a failed save
    // changes nothing.
    TRoomInfo info = r.info;
    TRoomTexts texts = r.texts;
    std::optional<std::string> newPassword;
    if (q.infoChanged) {
        const TRoomInfo& in = q.info;
        std::string name = TrimBlanks(in.RoomName.Get());
        if (!name.empty())
            info.RoomName.Set(name);
        // Deputies are the owner's choice.
        if (m.id == r.info.OwnerID.Get() || m.Role() >= 235) {
            // Only the owner or roles of 235 and above may change the deputies; other editors'
            // deputy fields are ignored.
            info.DeputyID1 = in.DeputyID1;
            info.DeputyID2 = in.DeputyID2;
            info.DeputyID3 = in.DeputyID3;
            info.DeputyID4 = in.DeputyID4;
        }
        int speed = in.GiftSpeed.Get();
        // Any other gift speed keeps the current value.
        if (speed == 200 || speed == 100 || speed == 66 || speed == 40 || speed == 20)
            info.GiftSpeed.Set(speed);
        // Any non-zero byte becomes 1, so the stored switches are only ever 0 or 1.
        auto flag = [](unsigned char v) { return static_cast<unsigned char>(v ? 1 : 0); };
        info.AllowDice = flag(in.AllowDice);
        info.FreePublicMic = flag(in.FreePublicMic);
        info.FreePrivateMic = flag(in.FreePrivateMic);
        info.RoomClosed = flag(in.RoomClosed);
        info.AllowColorWord = flag(in.AllowColorWord);
        info.AllowPublicChat = flag(in.AllowPublicChat);
        info.AllowPrivateChat = flag(in.AllowPrivateChat);
        info.AllowRoomNotice = flag(in.AllowRoomNotice);
        info.ShowEnterLeave = flag(in.ShowEnterLeave);
        // Turning the password off clears a set one; a new text replaces it; switching it on
        // without text keeps the stored hash if one exists.
        std::string password = in.Password.Get();
        if (!in.HasPassword) {
            if (r.info.HasPassword)
                newPassword = std::string();
            info.HasPassword = 0;
        } else if (!password.empty()) {
            newPassword = password;
            info.HasPassword = 1;
        } else {
            // Asked for a password without giving one: keep whatever was set.
            info.HasPassword = r.passwordHash.empty() ? 0 : 1;
        }
    }
    if (q.textsChanged) {
        texts.Greeting.Set(q.texts.Greeting.Get());
        texts.Notice1.Set(q.texts.Notice1.Get());
        texts.Notice2.Set(q.texts.Notice2.Get());
        texts.Notice3.Set(q.texts.Notice3.Get());
    }
    std::string newHash;
    // Storage hashes a new password and returns the hash in newHash.
    if (!store_.SaveRoom(r.id, info, q.infoChanged, newPassword, texts, q.textsChanged, &newHash)) {
        Notice(m, GBK("房间设置保存失败，请稍后再试。"));
        return;
    }
    // Only a switch from open to closed removes members; a room that was already closed does not.
    bool closing = !r.info.RoomClosed && info.RoomClosed;
    r.info = info;
    r.texts = texts;
    // The new text also becomes the verified password, so the next entry with it skips the hash.
    if (newPassword) {
        r.passwordHash = newHash;
        r.verifiedPassword = *newPassword;
    }
    // Deputies may have changed.
    for (auto& [id, other] : r.members) {
        // Owner and deputy changes can move effective roles, and only real changes are broadcast.
        int before = other.Role();
        other.roomRole = RoomRank(r, id);
        if (other.Role() != before)
            BroadcastAbout(r, other,
                           Make(room::UserRoleMsg{id, static_cast<std::uint16_t>(other.Role())}));
    }
    // Every member gets the new settings, and also the room texts again when they changed.
    for (auto& [id, other] : r.members) {
        SendTo(other, room::RoomSettingsMsg{InfoFor(r, other), r.texts});
        if (q.textsChanged)
            SendRoomTexts(r, other);
    }
    Notice(m, GBK("房间设置已保存。"));
    if (closing) {
        // Ids are gathered first, because Expel erases members from the map being walked.
        std::vector<std::int32_t> out;
        for (auto& [id, other] : r.members)
            if (!rules::MayEnterClosed(other.Role()))
                out.push_back(id);
        for (std::int32_t id : out)
            Expel(r, id, GBK("本房间已关闭。"));
    }
}

void Core::ResetCityRanks() {
    // Goes to every room held in memory.
    BroadcastAll(Make(room::RankResetMsg{}));
}

// ---------------------------------------------------------------------------

Options OptionsFrom(const ServerConfig& config) {
    // Builds the service options from the server configuration, with the media relay on the
    // advertised host.
    Options o;
    o.host = config.host;
    o.port = config.roomPort;
    o.mediaAddress = ResolveHost(config.AdvertisedHost());
    // The media port is the room port plus 10 (7000 gives 7010), and a room port of 0 leaves it 0.
    o.mediaPort = static_cast<std::uint16_t>(config.roomPort ? config.roomPort + 10 : 0);
    o.passwordIterations = config.passwordIterations;
    // The idle timeout is never shorter than 30 seconds: 10000 becomes 30000.
    o.idleTimeoutMs = std::max(config.idleTimeoutMs, 30000u);
    return o;
}

// Core is held by shared_ptr because sessions and pending handlers keep it alive through
// shared_from_this.
RoomService::RoomService(asio::io_context& io, IStorage& db, Options options)
    : core_(std::make_shared<Core>(io, db, std::move(options))) {}

// Stopping closes the listener and every session before the service goes away.
RoomService::~RoomService() {
    core_->Stop();
}

bool RoomService::Start(std::string* error) {
    return core_->Start(error);
}
void RoomService::Stop() {
    core_->Stop();
}
// Core answers directory queries such as Occupancy directly.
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

// Returns a started service, or logs the reason (when a log is set) and returns null when the
// schema or listener fails.
std::unique_ptr<IRoomService> CreateRoomService(asio::io_context& io, IStorage& db,
                                                const ServerConfig& config) {
    auto service = std::make_unique<roomsvc::RoomService>(io, db, roomsvc::OptionsFrom(config));
    std::string error;
    if (!service->Start(&error)) {
        if (config.log)
            config.log->Write(error);
        return nullptr;
    }
    return service;
}
