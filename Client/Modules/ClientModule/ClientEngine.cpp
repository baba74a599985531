// The chat engine: IClientEngine over the room protocol.
//
// Two sides share one Core. The network side (socket, framing, write queue)
// runs only on the module's worker thread; the room side (records, sink,
// connection generation) only on the UI thread, reached through PostToUi.
// Every network event carries the generation of the connection it belongs to,
// so events of a connection that was left, replaced or closed are dropped.
#include <dlfcn.h>

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EngineLines.h"
#include "EngineWorker.h"
#include "ModuleApplication.h"
#include "common/Framing.h"
#include "common/GbkText.h"
#include "common/NoticeHtml.h"
#include "common/RoomProtocol.h"
#include "modules/ClientEngineInf.h"
#include "modules/RefCounted.h"

// Implements the chat engine this shared module exports: CreateClientEngine hands out an
// EngineObject whose calls become room requests, which a Core encodes and frames. Requests travel
// from the UI thread to the worker thread through asio::post, each tagged with the room generation
// gen_. The worker tries each server in turn, writes the enter frame first, then reads, pings and
// writes queued frames in batches. Records and failures come back through one shared UiMailbox,
// are drained on the UI thread and dispatched by type to Handle overloads, which update me_, info_
// and texts_ and call the view sink. Handlers on both sides compare generations, so after Leave, a
// new EnterRoom or Close the pending events of the old connection are dropped.
#define CHATROOM_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace engine {

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// EnterRoom reads this on the UI thread and SetRoomServicePort writes it from any thread, hence
// atomic; a change reaches only connections started after it.
std::atomic<std::uint16_t> roomPort{room::kDefaultPort};
// Bounds each connect attempt: if it fires before the connection is made, the socket is closed,
// the connect fails and the next server is tried.
constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr auto kPingInterval = std::chrono::seconds(15);
// A ping goes out every 15 seconds after connecting, and a tick that finds nothing read for over
// 45 seconds fails the connection, so silence is noticed between 45 and 60 seconds after the last
// read.
constexpr auto kSilenceLimit = std::chrono::seconds(45);

// Converts a UTF-8 literal to GBK once per use site: each expansion is its own lambda with its own
// function-local static, initialized on first call and reused after that, so handlers on either
// thread pay for the conversion only once.
#define GBK(utf8)                                             \
    ([]() -> const std::string& {                             \
        static const std::string converted = Utf8ToGbk(utf8); \
        return converted;                                     \
    }())

// Finds the directory of the loaded module by asking dladdr which file holds this very function;
// for /a/b/libx.so it returns /a/b/ with the trailing slash kept, and ./ when dladdr fails or the
// name has no slash.
std::string ModuleDir() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleDir), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        auto slash = path.rfind('/');
        if (slash != std::string::npos)
            return path.substr(0, slash + 1);
    }
    return "./";
}

// Built once, on first use, from the module's directory and shared by every line builder that
// needs picture folders.
const PictureFolders& Folders() {
    static const PictureFolders folders = PictureFolders::Under(ModuleDir());
    return folders;
}

// Turns a null C string from the interface into an empty string, since constructing std::string
// from null is undefined.
std::string Str(const char* text) {
    return text ? std::string(text) : std::string();
}

class Core;

// What the network side hands the room side: records read from a connection,
// or another event as a task.
struct UiItem {
    // Keeps the Core alive until the UI thread has handled the item, even if the engine object has
    // been released meanwhile.
    std::shared_ptr<Core> core;
    std::uint64_t gen = 0;
    std::vector<std::string> records;
    std::function<void(Core&)> task;
};

// One queue from the worker thread to the UI thread for all engines: a burst
// of reads on many connections costs one post to the UI thread, not one each.
// Items keep the order they were handed over in.
class UiMailbox {
  public:
    // Only the Put that finds the queue empty posts a Drain; later Puts join the pending batch.
    // Drain empties the queue before handling it, so the next Put posts again.
    void Put(UiItem item) {
        bool first;
        {
            std::lock_guard lock(mutex_);
            first = items_.empty();
            items_.push_back(std::move(item));
        }
        if (first && !PostToUi([this] { Drain(); })) {
            // No UI thread to take them (start-up or shutdown): dropped.
            std::lock_guard lock(mutex_);
            // Clearing the items also releases the Cores they hold, so a failed post leaves no
            // references behind.
            items_.clear();
        }
    }

  private:
    void Drain();

    std::mutex mutex_;
    std::vector<UiItem> items_;
};

UiMailbox& Mailbox() {
    // Deliberately never destroyed, like the worker whose posts it carries.
    static UiMailbox* mailbox = new UiMailbox();
    return *mailbox;
}

// Always owned by shared_ptr, because shared_from_this is captured by each post. Pending asio
// handlers and mailbox items therefore keep it alive after the EngineObject is gone, and closed_
// plus a null sink keep such late events silent.
class Core : public std::enable_shared_from_this<Core> {
  public:
    // Binds to the module's shared io_context from EngineIo; me_ starts zeroed, so IsMe matches
    // nobody until a user id is set.
    Core() : io_(EngineIo()) { std::memset(&me_, 0, sizeof me_); }

    // ---- Room side (UI thread) ------------------------------------------

    void FromNet(const UiItem& item) {
        if (item.task) {
            item.task(*this);
            return;
        }
        for (const auto& r : item.records)
            OnNetRecord(item.gen, r);
    }

    // Set and cleared only on the UI thread; every callback path checks it, and Close nulls it so
    // no sink call follows Close.
    IClientViewSink* sink = nullptr;
    // Address (network byte order) and port; port 0 is the module's default.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> servers;
    // Filled by EnterOk and MyInfo records and patched by later records about this user; GetMyInfo
    // hands out its address.
    TMyInfo me_;
    TRoomInfo info_{};
    TRoomTexts texts_{};

    // Starts a new connection. The generation bump makes everything of the previous one stale, and
    // NetStart closes the old socket before connecting. The server list and port are copied now,
    // so later AddServer or SetRoomServicePort calls do not affect this attempt. The user id goes
    // into me_ at once, so IsMe works before EnterOk arrives.
    void EnterRoom(const room::EnterReq& req) {
        if (closed_)
            return;
        ++gen_;
        entered_ = false;
        roomId_ = req.roomId;
        std::memset(&me_, 0, sizeof me_);
        me_.UserID.Set(req.userId);
        // The frame is encoded on the UI thread and shared by pointer, so the worker only queues
        // it.
        auto frame = std::make_shared<std::string>(EncodeFrame(room::Encode(req)));
        asio::post(io_,
                   [self = shared_from_this(), gen = gen_, list = servers, port = roomPort.load(),
                    frame] { self->NetStart(gen, list, port, frame); });
    }

    // Sends only while entered and not closed; before EnterOk arrives, after Leave or after a
    // loss, requests are silently dropped. The current generation travels with the frame, so
    // NetSend discards it if its connection has since been replaced.
    template <typename T>
    void Send(const T& record) {
        if (closed_ || !entered_)
            return;
        auto frame = std::make_shared<std::string>(EncodeFrame(room::Encode(record)));
        asio::post(io_,
                   [self = shared_from_this(), gen = gen_, frame] { self->NetSend(gen, frame); });
    }

    // The leave request is posted before the close and with the same generation, so the worker
    // queues it first and DropConnection's close-after-flush writes it out before shutting the
    // socket.
    void Leave() {
        if (entered_)
            Send(room::LeaveReq{});
        entered_ = false;
        DropConnection();
    }

    // Leave must run before closed_ is set: Send returns at once when closed_ is true, and the
    // leave request would never go out. After this, EnterRoom does nothing and no sink is called.
    void Close() {
        if (closed_)
            return;
        Leave();
        closed_ = true;
        sink = nullptr;
    }

  private:
    // Ends the current connection once what was queued has been written; its
    // later events are stale.
    void DropConnection() {
        // The close is posted with the old generation before gen_ is bumped, so it still matches
        // the worker's netGen_, while later Sends carry the new value and NetSend drops them.
        asio::post(io_, [self = shared_from_this(), gen = gen_] { self->NetClose(gen, true); });
        ++gen_;
    }

    // Reports an unplanned loss. entered_ is read before it is cleared: if the room had been
    // entered, the sink hears a disconnect with 1 as its second argument; otherwise the entry
    // failed.
    void Lost(const std::string& text) {
        DropConnection();
        bool wasIn = entered_;
        entered_ = false;
        if (!sink)
            return;
        if (wasIn)
            sink->OnDisconnected(text.c_str(), 1);
        else
            sink->OnEnterFailed(text.c_str());
    }

    // Drops records of another generation or arriving after Close. Dispatch decodes the record
    // among the service's record types and calls the matching Handle overload; a record it cannot
    // decode ends the connection as a loss.
    void OnNetRecord(std::uint64_t gen, const std::string& record) {
        if (closed_ || gen != gen_)
            return;
        if (!room::Dispatch(room::ServiceRecords{}, record, [this](const auto& r) { Handle(r); })) {
            Lost(GBK("收到无法识别的数据，与房间服务器的连接已断开。"));
        }
    }

    void OnNetLost(std::uint64_t gen, const std::string& text) {
        if (closed_ || gen != gen_)
            return;
        Lost(text);
    }

    // Lines of a kind the user masks are not built at all (a room full of
    // arrivals makes many of them).
    static constexpr std::int32_t kMaskUserEL = 2;
    // Asks the sink whether a kind of line is masked; without a sink nothing counts as masked.
    bool Masked(std::int32_t maskKind) { return sink && sink->IsMasked(maskKind) != 0; }

    // Zero never counts as this user, so an unset me_ or a record with user id 0 never matches.
    bool IsMe(std::int32_t id) const { return id != 0 && id == me_.UserID.Get(); }
    // Passes public as 1 or 0 along with the line kind; without a sink the line is dropped. Kinds
    // used here: 1 public chat, 2 whisper, 3 arrivals and departures, 0 everything else.
    void Line(const std::string& html, bool isPublic, std::uint16_t kind) {
        if (sink)
            sink->OnMessage(html.c_str(), isPublic ? 1 : 0, kind);
    }

    // A second EnterOk for the same connection is ignored. The record replaces me_, info_ and
    // texts_ wholesale, and the sink receives the room name, id, gold, gift points and role.
    void Handle(const room::EnterOkMsg& m) {
        if (entered_)
            return;
        entered_ = true;
        roomId_ = m.roomId;
        me_ = m.me;
        info_ = m.info;
        texts_ = m.texts;
        if (sink) {
            std::string name = info_.RoomName.Get();
            sink->OnRoomEntered(name.c_str(), 0, roomId_, me_.Gold.Get(), me_.GiftPoints.Get(),
                                static_cast<std::uint16_t>(me_.Role.Get()), 0);
        }
    }
    // Refused entry: the connection is dropped and later records from it are ignored.
    void Handle(const room::EnterFailedMsg& m) {
        DropConnection();
        entered_ = false;
        if (sink)
            sink->OnEnterFailed(m.text.c_str());
    }
    // Pongs matter only for having been read: the read handler has already refreshed lastHeard_.
    void Handle(const room::PongMsg&) {}
    // The server ended the session; unlike a loss, the sink hears a disconnect with 0 as its
    // second argument.
    void Handle(const room::ClosedMsg& m) {
        DropConnection();
        entered_ = false;
        if (sink)
            sink->OnDisconnected(m.text.c_str(), 0);
    }
    // The user list is updated in every case; the announce flag only decides whether an arrival
    // line is shown as well.
    void Handle(const room::UserEnterMsg& m) {
        if (!sink)
            return;
        sink->OnUserEnter(m.userId, m.nick.c_str(), static_cast<std::uint16_t>(m.face), m.role,
                          m.level, m.star, m.mic, m.camera, m.hidden, m.chatBanned, m.seal);
        if (m.announce && sink && !Masked(kMaskUserEL))
            Line(EnterLine({m.userId, m.nick, m.role, m.level, m.seal}, Folders()), true, 3);
    }
    void Handle(const room::UserLeaveMsg& m) {
        if (!sink)
            return;
        sink->OnUserLeave(m.userId);
        if (m.announce && sink && !Masked(kMaskUserEL))
            Line(LeaveLine(m.userId, m.nick), true, 3);
    }
    // Mic values 2 to 4 also produce a private-mic line, except for this user's own mic.
    void Handle(const room::UserMicMsg& m) {
        if (IsMe(m.userId))
            me_.MyMic.Set(m.mic);
        if (sink)
            sink->OnUserMic(m.userId, 0, 0, 0, m.mic);
        if (m.mic >= 2 && m.mic <= 4 && !IsMe(m.userId))
            Line(PrivateMicLine(m.userId, m.nick, m.mic), true, 0);
    }
    void Handle(const room::UserRoleMsg& m) {
        if (IsMe(m.userId))
            me_.Role.Set(static_cast<std::int16_t>(m.role));
        if (sink)
            sink->OnUserRole(m.userId, m.role);
    }
    // This user's own nickname and face are copied into me_, so GetMyInfo reflects them.
    void Handle(const room::UserChangedMsg& m) {
        if (IsMe(m.userId)) {
            me_.NickName.Set(m.nick);
            me_.Face.Set(m.face);
        }
        if (sink)
            sink->OnUserChanged(m.userId, m.nick.c_str(), static_cast<std::uint16_t>(m.face));
    }
    void Handle(const room::UserBanChatMsg& m) {
        if (IsMe(m.userId))
            me_.ChatBanned = m.banned;
        if (sink)
            sink->OnUserBanChat(m.userId, 0, m.banned);
    }
    // Bodies beginning with \ColorWord go raw to OnColorWord, with a fixed GBK word as the target
    // name when the target id is 0. All other chat is rendered to HTML and shown as a public line
    // (kind 1) or a non-public whisper (kind 2).
    void Handle(const room::ChatLineMsg& m) {
        if (!sink)
            return;
        const std::string& body = m.body;
        // rfind starting at position 0 only tests for the prefix.
        if (body.rfind("\\ColorWord", 0) == 0) {
            std::string toNick = m.to.userId == 0 ? GBK("大家") : m.to.nick;
            sink->OnColorWord(m.from.nick.c_str(), toNick.c_str(), body.c_str(), m.from.userId,
                              m.to.userId, m.from.role, m.from.level, m.to.role, m.to.level,
                              m.from.seal, m.to.seal);
        } else {
            LineUser from{m.from.userId, m.from.nick, m.from.role, m.from.level, m.from.seal};
            LineUser to{m.to.userId, m.to.nick, m.to.role, m.to.level, m.to.seal};
            std::string html = ChatLine(from, to, m.whisper, m.autoReply, body, Folders());
            if (m.whisper)
                Line(html, false, 2);
            else
                Line(html, true, 1);
        }
        // Auto replies never trigger another auto reply, so two users who
        // both have one switched on do not answer each other for ever.
        if (sink && IsMe(m.to.userId) && !IsMe(m.from.userId) && !m.autoReply)
            sink->OnChatToMe(m.from.userId, m.from.nick.c_str(), 0);
    }
    // Notices become system lines, public or not as the record says.
    void Handle(const room::NoticeMsg& m) { Line(SystemLine(m.text), m.isPublic, 0); }
    // World horns carry their room id; room horns pass 0 instead.
    void Handle(const room::HornMsg& m) {
        if (!sink)
            return;
        std::string html =
            HornLine(m.userId, m.nick, m.world, m.world ? m.roomId : 0, m.body, Folders());
        sink->OnHorn(html.c_str());
    }
    void Handle(const room::RollingTipMsg& m) {
        // Tips carry the room's notices, which owners write in HTML.
        if (sink)
            sink->OnRollingTip(SafeNoticeHtml(m.html).c_str(), m.kind);
    }
    void Handle(const room::RoomNoteMsg& m) {
        if (sink)
            sink->OnRoomNote(m.html.c_str());
    }
    // A shake both triggers the sink's effect and writes a non-public line.
    void Handle(const room::ShakeMsg& m) {
        if (!sink)
            return;
        sink->OnShake();
        Line(ShakeLine(m.userId, m.nick), false, 0);
    }
    void Handle(const room::DiceMsg& m) { Line(DiceLine(m.userId, m.nick, m.value), true, 0); }
    // The rolling tip gets the sanitized body with emotion codes expanded, while the chat line is
    // built by RoomNoticeLine from the body as received.
    void Handle(const room::RoomNoticeLineMsg& m) {
        if (!sink)
            return;
        std::string body = ExpandEmotionCodes(room::SanitizeBody(m.body), Folders());
        sink->OnRollingTip(body.c_str(), 0);
        Line(RoomNoticeLine(m.userId, m.nick, m.body, Folders()), true, 0);
    }
    void Handle(const room::SystemNoticeLineMsg& m) {
        Line(SystemNoticeLine(m.body, Folders()), true, 0);
    }
    void Handle(const room::GreetingMsg& m) { Line(GreetingLine(m.text), false, 0); }
    // An open for this user also updates me_.MyMic, and the first argument tells the sink whether
    // the video is this user's own.
    void Handle(const room::VideoOpenMsg& m) {
        if (!sink)
            return;
        if (IsMe(m.userId))
            me_.MyMic.Set(m.mic);
        sink->OnVideoOpen(IsMe(m.userId) ? 1 : 0, m.userId, m.nick.c_str(), m.role, m.level, m.mic,
                          m.frame, static_cast<std::int32_t>(m.address1),
                          static_cast<std::int32_t>(m.address2), m.port);
    }
    void Handle(const room::VideoCloseMsg& m) {
        if (sink)
            sink->OnVideoClose(m.userId, m.frame);
    }
    void Handle(const room::PrivateMicCutMsg& m) {
        if (sink)
            sink->OnPrivateMicCut(m.userId, m.nick.c_str());
    }
    void Handle(const room::PrivateMicViewerMsg& m) {
        if (sink)
            sink->OnPrivateMicViewer(m.userId, m.nick.c_str(), m.level, m.second, m.op);
    }
    void Handle(const room::MicConsentAskMsg& m) { Line(ConsentLine(m.userId, m.nick), false, 0); }
    void Handle(const room::UserDetailsMsg& m) {
        if (sink)
            sink->OnUserDetails(m.userId, m.points, m.gold, static_cast<std::int32_t>(m.ip));
    }
    // Every balance record updates the gold and gift points in me_, so GetMyInfo stays current.
    void Handle(const room::BalanceMsg& m) {
        me_.Gold.Set(m.gold);
        me_.GiftPoints.Set(m.points);
        if (sink)
            sink->OnBalance(m.gold, m.points);
    }
    // The sink hears about the room name only when it differs from the name held before this
    // record.
    void Handle(const room::RoomSettingsMsg& m) {
        std::string before = info_.RoomName.Get();
        info_ = m.info;
        texts_ = m.texts;
        std::string after = info_.RoomName.Get();
        if (sink && after != before)
            sink->OnRoomName(roomId_, after.c_str());
    }
    void Handle(const room::RankResetMsg&) {
        if (sink)
            sink->OnRankReset();
    }
    // The server's copy replaces me_ but the user id is kept, so IsMe keeps matching the id set at
    // entry or by EnterOk.
    void Handle(const room::MyInfoMsg& m) {
        std::int32_t id = me_.UserID.Get();
        me_ = m.me;
        me_.UserID.Set(id);
    }

    // ---- Network side (worker thread) -----------------------------------

    void PostUi(std::function<void(Core&)> task) {
        Mailbox().Put({shared_from_this(), 0, {}, std::move(task)});
    }

    // Runs on the worker. Any earlier socket is closed first; then the UI generation becomes
    // netGen_, so this connection's events match the UI's gen_, and servers are tried from the
    // first.
    void NetStart(std::uint64_t gen, std::vector<std::pair<std::uint32_t, std::uint16_t>> list,
                  std::uint16_t port, std::shared_ptr<std::string> enterFrame) {
        NetClose(netGen_, false);
        netGen_ = gen;
        candidates_ = std::move(list);
        port_ = port;
        enterFrame_ = std::move(enterFrame);
        TryServer(0);
    }

    // Tries servers in order; once the list is used up, including when it was empty, the UI hears
    // that no server could be reached. Each attempt starts with a fresh socket, decoder, timer and
    // an empty write queue, so nothing from an earlier attempt carries over. Replacing timer_
    // destroys the old timer, which aborts its pending wait.
    void TryServer(std::size_t index) {
        if (index >= candidates_.size()) {
            std::uint64_t gen = netGen_;
            PostUi([gen](Core& c) { c.OnNetLost(gen, GBK("无法连接到房间服务器。")); });
            return;
        }
        socket_ = std::make_unique<tcp::socket>(io_);
        decoder_ = std::make_unique<FrameDecoder>(room::kMaxRecord);
        outq_.clear();
        writing_ = false;
        closeAfterFlush_ = false;
        timer_ = std::make_unique<asio::steady_timer>(io_);
        timer_->expires_after(kConnectTimeout);
        std::uint64_t gen = netGen_;
        // The timeout closes the socket only if this attempt is still current and unconnected;
        // closing makes async_connect fail, which moves on to the next server.
        timer_->async_wait([self = shared_from_this(), gen](const asio::error_code& ec) {
            if (!ec && gen == self->netGen_ && self->socket_ && !self->connected_)
                self->socket_->close();
        });
        connected_ = false;
        // Addresses arrive in network byte order, as they lie in memory.
        asio::ip::address_v4::bytes_type bytes;
        std::memcpy(bytes.data(), &candidates_[index].first, 4);
        // Port 0 in the list means the port captured at EnterRoom; for example, an entry with port
        // 0 and a captured port of 5000 connects to 5000.
        const std::uint16_t port =
            candidates_[index].second != 0 ? candidates_[index].second : port_;
        tcp::endpoint endpoint(asio::ip::address_v4(bytes), port);
        socket_->async_connect(endpoint,
                               [self = shared_from_this(), gen, index](const asio::error_code& ec) {
                                   // A stale attempt does nothing, whether Leave, a new EnterRoom
                                   // or a close came since.
                                   if (gen != self->netGen_)
                                       return;
                                   if (ec) {
                                       self->TryServer(index + 1);
                                       return;
                                   }
                                   // On success the enter frame is queued first, then reading and
                                   // the ping timer start; lastHeard_ is set now so the silence
                                   // check counts from the connect.
                                   self->connected_ = true;
                                   asio::error_code ignored;
                                   self->socket_->set_option(tcp::no_delay(true), ignored);
                                   self->lastHeard_ = Clock::now();
                                   self->outq_.push_back(self->enterFrame_);
                                   self->Flush();
                                   self->Read();
                                   self->Tick();
                               });
    }

    // Reuses the connect timer: expires_after cancels the connect-timeout wait, which then ends
    // with an error and does nothing. Each tick first checks for silence, then queues a ping and
    // rearms.
    void Tick() {
        timer_->expires_after(kPingInterval);
        std::uint64_t gen = netGen_;
        timer_->async_wait([self = shared_from_this(), gen](const asio::error_code& ec) {
            if (ec || gen != self->netGen_ || !self->socket_)
                return;
            if (Clock::now() - self->lastHeard_ > kSilenceLimit) {
                self->NetFail(GBK("房间服务器没有响应，连接已断开。"));
                return;
            }
            self->outq_.push_back(
                std::make_shared<std::string>(EncodeFrame(room::Encode(room::PingReq{}))));
            self->Flush();
            self->Tick();
        });
    }

    // Reads into the fixed 8192-byte buffer. The decoder keeps partial frames between reads, and
    // the records completed by one read reach the UI as one mailbox item. The next read starts
    // only after this one is handled, so one read is outstanding at a time.
    void Read() {
        std::uint64_t gen = netGen_;
        socket_->async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this(), gen](const asio::error_code& ec, std::size_t n) {
                if (gen != self->netGen_ || !self->socket_)
                    return;
                if (ec) {
                    self->NetFail(GBK("与房间服务器的连接已断开。"));
                    return;
                }
                self->lastHeard_ = Clock::now();
                // Feed fails on data the decoder cannot frame, which ends the connection just as a
                // read error does.
                if (!self->decoder_->Feed(self->buffer_.data(), n)) {
                    self->NetFail(GBK("收到无法识别的数据，与房间服务器的连接已断开。"));
                    return;
                }
                // One item per read, however many records it completed.
                std::vector<std::string> records;
                while (auto record = self->decoder_->Next())
                    records.push_back(std::move(*record));
                if (!records.empty())
                    Mailbox().Put({self, gen, std::move(records), {}});
                self->Read();
            });
    }

    // The generation is captured before NetClose bumps netGen_, so the UI receives the loss under
    // the generation it knows.
    void NetFail(const std::string& text) {
        std::uint64_t gen = netGen_;
        NetClose(gen, false);
        PostUi([gen, text](Core& c) { c.OnNetLost(gen, text); });
    }

    // Drops frames for a replaced connection, or frames arriving after close-after-flush has
    // begun; before the connect completes, frames only wait in the queue.
    void NetSend(std::uint64_t gen, std::shared_ptr<std::string> frame) {
        if (gen != netGen_ || !socket_ || closeAfterFlush_)
            return;
        outq_.push_back(std::move(frame));
        if (connected_)
            Flush();
    }

    // writing_ keeps a single async_write in flight. Up to 64 queued frames go out in one gathered
    // write, so 100 queued frames are written as 64, then 36. The buffers point into strings kept
    // alive by the shared_ptrs in outq_, which stay there until the write completes.
    void Flush() {
        if (writing_ || outq_.empty() || !socket_)
            return;
        writing_ = true;
        std::vector<asio::const_buffer> buffers;
        std::size_t count = std::min<std::size_t>(outq_.size(), 64);
        for (std::size_t i = 0; i < count; ++i)
            buffers.push_back(asio::buffer(*outq_[i]));
        std::uint64_t gen = netGen_;
        asio::async_write(
            *socket_, buffers,
            [self = shared_from_this(), gen, count](const asio::error_code& ec, std::size_t) {
                if (gen != self->netGen_ || !self->socket_)
                    return;
                self->writing_ = false;
                if (ec) {
                    self->NetFail(GBK("与房间服务器的连接已断开。"));
                    return;
                }
                // Only the frames just written are erased; frames queued during the write wait for
                // the next round. With an empty queue, a pending close-after-flush closes now.
                self->outq_.erase(self->outq_.begin(),
                                  self->outq_.begin() + static_cast<long>(count));
                if (!self->outq_.empty())
                    self->Flush();
                else if (self->closeAfterFlush_)
                    self->NetClose(gen, false);
            });
    }

    // Closes the current connection. When asked to flush first on a live connection with frames
    // queued or being written, it only sets the mark, and the write handler closes later. A
    // different generation, or no socket, makes this do nothing.
    void NetClose(std::uint64_t gen, bool afterFlush) {
        if (gen != netGen_ || !socket_)
            return;
        if (afterFlush && connected_ && (writing_ || !outq_.empty())) {
            closeAfterFlush_ = true;
            return;
        }
        asio::error_code ignored;
        socket_->shutdown(tcp::socket::shutdown_both, ignored);
        socket_->close(ignored);
        if (timer_)
            timer_->cancel();
        // Handlers still queued see a new generation and stop.
        ++netGen_;
        // Resetting the socket also stops handlers that check socket_.
        socket_.reset();
        outq_.clear();
        writing_ = false;
    }

    asio::io_context& io_;
    // Room side.
    bool closed_ = false;
    bool entered_ = false;
    // Room-side generation, bumped by EnterRoom and DropConnection; records and losses carrying
    // any other value are ignored.
    std::uint64_t gen_ = 0;
    std::int32_t roomId_ = 0;
    // Network side.
    std::uint64_t netGen_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> candidates_;
    std::uint16_t port_ = room::kDefaultPort;
    // Queued first on every successful connect, so whichever server answers gets the enter
    // request.
    std::shared_ptr<std::string> enterFrame_;
    std::unique_ptr<tcp::socket> socket_;
    std::unique_ptr<asio::steady_timer> timer_;
    std::unique_ptr<FrameDecoder> decoder_;
    std::deque<std::shared_ptr<std::string>> outq_;
    std::array<char, 8192> buffer_{};
    bool writing_ = false;
    bool connected_ = false;
    // Set while a close waits for queued frames to be written; NetSend then refuses new ones.
    bool closeAfterFlush_ = false;
    Clock::time_point lastHeard_{};
};

// Items put while this batch runs land in the emptied queue and post a fresh Drain, because Put
// finds the queue empty.
void UiMailbox::Drain() {
    // A local batch: a sink may run a nested event loop that drains again.
    std::vector<UiItem> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(items_);
    }
    for (const UiItem& item : batch)
        item.core->FromNet(item);
}

// The object handed out by CreateClientEngine; the room holds one reference.
class EngineObject final : public TRefCounted<IClientEngine, IID_IClientEngine> {
  public:
    EngineObject() : core_(std::make_shared<Core>()) {}

    // Stored as a raw pointer and used for events handled after this call.
    void SetViewSink(IClientViewSink* sink) override { core_->sink = sink; }
    // Port 0 means whatever the module's port is at the next EnterRoom.
    void AddServer(std::uint32_t address) override { core_->servers.emplace_back(address, 0); }
    void ClearServers() override { core_->servers.clear(); }
    // Null passwords become empty strings, and any nonzero hidden becomes 1.
    void EnterRoom(std::int32_t roomId, std::int32_t userId, const char* roomPassword,
                   const char* passwordDigest, std::uint16_t hallValue, std::int32_t hidden,
                   std::int32_t enterCount) override {
        room::EnterReq req;
        req.roomId = roomId;
        req.userId = userId;
        req.roomPassword = Str(roomPassword);
        req.passwordDigest = Str(passwordDigest);
        req.hallValue = hallValue;
        req.hidden = hidden ? 1 : 0;
        req.enterCount = enterCount;
        core_->EnterRoom(req);
    }
    void LeaveRoom() override { core_->Leave(); }
    void RequestMic(std::int32_t micType) override {
        core_->Send(room::RequestMicReq{static_cast<std::int16_t>(micType)});
    }
    void InviteToMic(std::int32_t kind, std::int32_t userId) override {
        core_->Send(room::InviteToMicReq{static_cast<std::uint8_t>(kind), userId});
    }
    void ReleaseMic() override { core_->Send(room::ReleaseMicReq{}); }
    void CancelMic(std::int32_t userId) override { core_->Send(room::CancelMicReq{userId}); }
    void Reserved12() override {}
    void SendChat(std::int32_t toUserId, const char* toNick, std::int32_t isPrivate,
                  std::int32_t autoReply, const char* html) override {
        room::ChatReq req;
        req.toUser = toUserId;
        req.toNick = Str(toNick);
        req.whisper = isPrivate ? 1 : 0;
        req.autoReply = autoReply ? 1 : 0;
        req.body = Str(html);
        core_->Send(req);
    }
    // Gifts, cheques, points exchange and seals have codes reserved in the
    // protocol; the service does not offer them yet, so nothing is sent.
    void SendGift(std::int32_t, std::int32_t, std::int32_t, const char*, std::int32_t) override {}
    void SendCheque(std::int32_t, std::int32_t, std::int32_t, const char*) override {}
    // Points straight at the Core's me_, so the caller sees changes made by later records without
    // calling again.
    TMyInfo* GetMyInfo() override { return &core_->me_; }
    void ModifyMyInfo(const char* currentDigest, const char* nickName, const char* newDigest,
                      std::int32_t face) override {
        room::ModifyMyInfoReq req;
        req.currentDigest = Str(currentDigest);
        req.nick = Str(nickName);
        req.newDigest = Str(newDigest);
        req.face = static_cast<std::int16_t>(face);
        core_->Send(req);
    }
    void ExchangePoints(std::int32_t) override {}
    void ThrowDice(std::int32_t value) override { core_->Send(room::ThrowDiceReq{value}); }
    void AddFavoriteRoom() override { core_->Send(room::AddFavoriteRoomReq{}); }
    void QueryUserDetails(std::int32_t userId) override {
        core_->Send(
            room::QueryUserReq{static_cast<std::uint8_t>(room::QueryKind::Details), userId});
    }
    void SendSeal(std::int32_t, std::int32_t, const char*) override {}
    void ClearSeal(std::int32_t, const char*) override {}
    void QueryUserIP(std::int32_t userId) override {
        core_->Send(room::QueryUserReq{static_cast<std::uint8_t>(room::QueryKind::Ip), userId});
    }
    void AddTempManager(std::int32_t userId) override { Manager(room::ManagerOp::AddTemp, userId); }
    void RemoveTempManager(std::int32_t userId) override {
        Manager(room::ManagerOp::RemoveTemp, userId);
    }
    void AddRoomManager(std::int32_t userId) override { Manager(room::ManagerOp::AddRoom, userId); }
    void PunishUser(std::int32_t mode, std::int32_t userId) override {
        core_->Send(room::PunishReq{static_cast<std::uint8_t>(mode), userId});
    }
    void SendRoomNotice(const char* text) override {
        core_->Send(room::SendRoomNoticeReq{Str(text)});
    }
    void SendSystemNotice(const char* text) override {
        core_->Send(room::SendSystemNoticeReq{Str(text)});
    }
    void SendHorn(const char* html, std::int32_t world) override {
        core_->Send(room::SendHornReq{Str(html), static_cast<std::uint8_t>(world ? 1 : 0)});
    }
    TRoomInfo* GetRoomInfo() override { return &core_->info_; }
    TRoomTexts* GetRoomTexts() override { return &core_->texts_; }
    // A null info or texts sends the current copy with its changed flag 0; a non-null one is sent
    // with its flag set only when the matching argument is nonzero.
    void ModifyRoomInfo(const TRoomInfo* info, std::int32_t roomChanged, const TRoomTexts* texts,
                        std::int32_t textsChanged) override {
        room::ModifyRoomInfoReq req;
        req.info = info ? *info : core_->info_;
        req.infoChanged = info && roomChanged ? 1 : 0;
        req.texts = texts ? *texts : core_->texts_;
        req.textsChanged = texts && textsChanged ? 1 : 0;
        core_->Send(req);
    }
    void ConnectPrivateMic(std::int32_t userId) override {
        core_->Send(room::ConnectPrivateMicReq{userId});
    }
    void DisconnectPrivateMic(std::int32_t userId) override {
        core_->Send(room::DisconnectPrivateMicReq{userId});
    }
    void CutPrivateMicViewer(std::int32_t userId) override {
        core_->Send(room::CutPrivateMicViewerReq{userId});
    }
    void AnswerMicRequest(std::int32_t userId, std::int32_t accept) override {
        core_->Send(room::AnswerMicRequestReq{userId, static_cast<std::uint8_t>(accept ? 1 : 0)});
    }
    void SetBanChat(std::int32_t userId, std::int32_t kind, std::int32_t milliseconds,
                    std::int32_t on) override {
        core_->Send(room::SetBanChatReq{userId, static_cast<std::uint8_t>(kind), milliseconds,
                                        static_cast<std::uint8_t>(on ? 1 : 0)});
    }
    void CloseEngine() override { core_->Close(); }
    void SendShake(std::int32_t userId) override { core_->Send(room::SendShakeReq{userId}); }
    void AddServerPort(std::uint32_t address, std::uint16_t port) override {
        core_->servers.emplace_back(address, port);
    }

  private:
    // Private, so the object is destroyed only through its reference count. Closing here sends the
    // leave request if the room is still entered and silences the Core that pending handlers may
    // keep alive.
    ~EngineObject() override { core_->Close(); }
    void Manager(room::ManagerOp op, std::int32_t userId) {
        core_->Send(room::SetManagerReq{static_cast<std::uint8_t>(op), userId});
    }
    std::shared_ptr<Core> core_;
};

}  // namespace
}  // namespace engine

// Each call makes a separate engine with its own Core; all engines share the module's worker and
// mailbox.
CHATROOM_MODULE_EXPORT IClientEngine* CreateClientEngine() {
    return new engine::EngineObject();
}

// The port of the room service; every room server listens on the same one.
// Tests and the load tool point the module at a service on another port.
CHATROOM_MODULE_EXPORT void SetRoomServicePort(std::uint16_t port) {
    // Applies to rooms entered after the call, since EnterRoom reads the port when it starts
    // connecting; servers added with their own port are not affected.
    engine::roomPort = port;
}
