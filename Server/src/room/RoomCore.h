// The room service's core: the connections, the rooms in memory and the
// dispatch of each record to its handler. The handlers live in one unit per
// area: entering and leaving (RoomEntry.cpp), microphones
// (RoomMicrophones.cpp), chat, notices and horns (RoomChat.cpp), ranks, bans
// and room settings (RoomAdministration.cpp), and paid records
// (RoomLedger.cpp). Everything runs on the io_context's one thread; slow work
// (password hashes) goes to the worker pool through Defer.
#pragma once

#include <asio.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RateLimit.h"
#include "RoomMediaAdmission.h"
#include "RoomModel.h"
#include "RoomRules.h"
#include "RoomService.h"
#include "RoomStore.h"
#include "VerifiedCredentials.h"
#include "ledger/GiftDesk.h"
#include "ledger/LedgerQueue.h"
#include "net/FramedServer.h"

namespace roomsvc {

class Core;

// One client connection; once entered it is the session of one member.
class Session : public net::Connection {
  public:
    Session(std::shared_ptr<Core> core, net::FramedServer& server, net::tcp_socket socket);
    std::shared_ptr<Session> Self() {
        return std::static_pointer_cast<Session>(shared_from_this());
    }

    std::int32_t roomId = 0;  // set once entered
    std::int32_t userId = 0;

  private:
    void OnRecord(std::string record) override;
    void OnClosed(const std::string& why) override;

    std::shared_ptr<Core> core_;
};

// What the worker pool found out about the secrets of one entry.
struct EntryVerdict {
    bool digestOk = true;        // the account's digest (true when it was already known)
    bool digestChecked = false;  // hashed for this entry (not known beforehand)
    std::string roomHash;        // the room password hash checked; empty when none was
    bool roomPasswordOk = false;
};

class Core : public std::enable_shared_from_this<Core>, public IRoomDirectory {
  public:
    Core(asio::io_context& io, IStorage& db, Options options, asio::thread_pool& workers,
         VerifiedCredentials& credentials);
    ~Core();

    bool Start(std::string* error);
    void Stop();
    std::uint16_t Port() const { return server_ ? server_->Port() : 0; }
    int Occupancy(std::int32_t roomId) override;
    void ResetCityRanks();

    // From sessions.
    void OnRecord(const std::shared_ptr<Session>& session, const std::string& record);
    void OnClosed(Session& session);
    const Options& Opts() const { return options_; }
    RoomMediaAdmission& MediaAdmission() { return admission_; }
    void SetMediaRelay(std::uint32_t address, std::uint16_t port) {
        options_.mediaAddress = address;
        options_.mediaPort = port;
    }

  private:
    // Runs `work` on the worker pool, then what it returns on the io thread
    // (unless the session closed meanwhile). The session's later records wait
    // for it, so every answer keeps its order.
    void Defer(const std::shared_ptr<Session>& s, std::function<std::function<void()>()> work);
    // A secret against its stored hash; on the worker pool.
    bool Verify(const std::string& secret, const std::string& stored) const;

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
    bool Sees(const Member& viewer, const Member& subject) const {
        return !subject.hidden || viewer.id == subject.id || rules::SeesHidden(viewer.Role());
    }
    void NoRight(Member& m) { Notice(m, GBK("您没有权限执行此操作。")); }

    // Entered and left notices (RoomPresenceNotices.cpp): they wait a moment
    // and go out together, or with the next record the room's members get,
    // so a crowd coming in or going costs a write per member per batch, not
    // per arrival or departure.
    void QueueEnterNotice(Room& r, const Member& m, bool announce);
    // Before `m` is taken out of the room's members.
    void QueueLeaveNotice(Room& r, const Member& m, bool announce);
    // Sends the room's waiting notices; with `tail`, that record goes in the
    // same write to each member but `except` (and, given `about`, to those
    // who see him only).
    void FlushPresenceNotices(Room& r, const Frame& tail = nullptr, std::int32_t except = 0,
                              const Member* about = nullptr);
    // Before anything else goes to `m` alone: the notices owed to him.
    void FlushPresenceNoticesFor(const Member& m);
    void ArmPresenceNotices(Room& r);
    void OnPresenceNoticesDue();

    // Entering and leaving (RoomEntry.cpp).
    room::UserEnterMsg EnterRecord(const Member& m, bool announce) const;
    TRoomInfo InfoFor(const Room& r, const Member& m) const;
    TMyInfo MyInfoOf(const Member& m) const;
    void Enter(const std::shared_ptr<Session>& s, const room::EnterReq& req);
    // The rest of an entry once the hashes it needed are checked.
    void FinishEntry(const std::shared_ptr<Session>& s, const room::EnterReq& req,
                     const AccountRecord& account, const EntryVerdict& verdict);
    void Refuse(const std::shared_ptr<Session>& s, const std::string& text);
    // Takes the user out of the room: mics, viewers, the list of the others.
    void Detach(Room& r, std::int32_t id, bool announce);
    // Ends the user's session for good with `text` (kick, ban, closed room).
    void Expel(Room& r, std::int32_t id, const std::string& text);
    Room* LoadRoom(std::int32_t id);
    int RoomRank(const Room& r, std::int32_t user);
    void SendRoomTexts(Room& r, Member& m);
    void Handle(Room&, Member&, const room::EnterReq&) {}
    void Handle(Room& r, Member& m, const room::LeaveReq&);
    void Handle(Room&, Member&, const room::PingReq&) {}
    void Handle(Room& r, Member& m, const room::ModifyMyInfoReq& q);
    // Once the account is written (or failed to be).
    void ApplyMyInfo(Room& r, Member& m, const std::string& nick, std::int16_t face,
                     const std::string& newDigest, bool saved);
    void Handle(Room& r, Member& m, const room::AddFavoriteRoomReq& q);

    // Microphones (RoomMicrophones.cpp).
    void RequestMic(Room& r, Member& m, int type);
    void ReleaseMic(Room& r, Member& m);
    bool TakeFrame(Room& r, Member& m);
    void OpenPrivate(Room& r, Member& m, int type);
    void Watch(Room& r, Member& holder, Member& viewer);
    void Unwatch(Room& r, Member& holder, Member& viewer, bool cut);
    room::VideoOpenMsg VideoOpen(const Member& holder, std::int16_t mic, std::uint16_t frame) const;
    void Handle(Room& r, Member& m, const room::RequestMicReq& q) { RequestMic(r, m, q.micType); }
    void Handle(Room& r, Member& m, const room::ReleaseMicReq&) { ReleaseMic(r, m); }
    void Handle(Room& r, Member& m, const room::InviteToMicReq& q);
    void Handle(Room& r, Member& m, const room::CancelMicReq& q);
    void Handle(Room& r, Member& m, const room::ConnectPrivateMicReq& q);
    void Handle(Room& r, Member& m, const room::DisconnectPrivateMicReq& q);
    void Handle(Room& r, Member& m, const room::CutPrivateMicViewerReq& q);
    void Handle(Room& r, Member& m, const room::AnswerMicRequestReq& q);

    // Chat, notices, horns, shakes and dice (RoomChat.cpp).
    void Handle(Room& r, Member& m, const room::ChatReq& q);
    void Handle(Room& r, Member& m, const room::SendRoomNoticeReq& q);
    void Handle(Room& r, Member& m, const room::SendSystemNoticeReq& q);
    void Handle(Room& r, Member& m, const room::SendHornReq& q);
    void Handle(Room& r, Member& m, const room::SendShakeReq& q);
    void Handle(Room& r, Member& m, const room::ThrowDiceReq& q);

    // Ranks, punishments, bans and the room's settings (RoomAdministration.cpp).
    void SetRole(Room& r, Member& target);
    void Handle(Room& r, Member& m, const room::QueryUserReq& q);
    void Handle(Room& r, Member& m, const room::SetManagerReq& q);
    void Handle(Room& r, Member& m, const room::PunishReq& q);
    void Handle(Room& r, Member& m, const room::SetBanChatReq& q);
    // Timed chat bans end by themselves: the timer is set for the earliest
    // end among the members present, and each ended ban is announced.
    void ScheduleBanEnd();
    void EndChatBans();
    void Handle(Room& r, Member& m, const room::ModifyRoomInfoReq& q);

    // Gifts, cheques, the points exchange and seals (RoomLedger.cpp): the
    // ledger's desk (ledger/GiftDesk.h) answers them; GiftRooms is its view
    // of the rooms.
    class GiftRooms;
    void StartGifts();
    // Applies the requests already handed to the ledger's thread and ends it.
    void StopGifts();
    void Handle(Room& r, Member& m, const room::SendGiftReq& q);
    void Handle(Room& r, Member& m, const room::SendChequeReq& q);
    void Handle(Room& r, Member& m, const room::ExchangePointsReq& q);
    void Handle(Room& r, Member& m, const room::SendSealReq& q);
    void Handle(Room& r, Member& m, const room::ClearSealReq& q);

    asio::io_context& io_;
    IStorage& db_;
    std::shared_ptr<GiftRooms> giftRooms_;  // shared: complete only in RoomLedger.cpp
    std::unique_ptr<ledger::TGiftDesk> gifts_;
    std::unique_ptr<ledger::TLedgerQueue> ledgerQueue_;  // ends before the desk its work uses
    RoomStore store_;
    Options options_;
    asio::thread_pool& workers_;
    std::shared_ptr<net::FramedServer> server_;
    bool stopped_ = false;
    std::map<std::int32_t, Room> rooms_;
    // Digests found right lately, by the hall or a room: an entry with one
    // skips the slow hash until the password changes.
    VerifiedCredentials& credentials_;
    // Guessing and hashing on demand, limited per account ("u" + number) and
    // per address ("a" + address): wrong digests and wrong room passwords
    // are counted, password changes are counted all.
    RateLimit wrongDigests_{5, std::chrono::seconds(12)};
    RateLimit wrongDigestsFrom_{20, std::chrono::seconds(3)};
    RateLimit wrongRoomPasswords_{5, std::chrono::seconds(12)};
    RateLimit passwordChanges_{3, std::chrono::seconds(20)};
    // Hashes waiting for or on the workers; past kMaxHashing, work that needs
    // one is refused rather than queued.
    static constexpr std::size_t kMaxHashing = 256;
    std::size_t hashing_ = 0;
    std::mt19937 random_{std::random_device{}()};
    // What the media relay is told; fed by the hooks in the mic handlers.
    RoomMediaAdmission admission_;
    // Arrivals of the public lines not yet written out (with Options::fanOutNs).
    std::vector<Clock::time_point> unflushed_;
    // Scratch space of one broadcast, kept to spare allocations per line.
    std::vector<net::Connection*> targets_;
    asio::steady_timer banEnd_{io_};
    // Rooms with entered notices waiting, and the timer that sends them.
    std::set<std::int32_t> roomsWithNotices_;
    asio::steady_timer presenceNotices_{io_};
    bool presenceNoticesArmed_ = false;
};

}  // namespace roomsvc
