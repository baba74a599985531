// Handlers of paid records (see RoomLedger.h).
#include "RoomLedger.h"

#include <algorithm>
#include <chrono>

#include "RoomCore.h"

namespace roomsvc {

namespace {

// Copies the member into the ledger's form: the role is the higher of account and room role, and
// role and level are narrowed to 16 bits, so values above 65535 wrap.
ledger::TGiftMember GiftMember(const Member& m) {
    return {m.id, m.nick, static_cast<std::uint16_t>(m.Role()), static_cast<std::uint16_t>(m.level),
            m.seal};
}

// Encodes the record once into a shared, read-only frame, so sending it to many members reuses one
// buffer.
Frame FrameOf(const std::string& record) {
    return std::make_shared<const std::string>(EncodeFrame(record));
}

}  // namespace

// The gift desk's view of the live rooms. It holds a plain reference to the core, which owns it
// through giftRooms_.
class Core::GiftRooms : public ledger::IGiftRooms {
  public:
    explicit GiftRooms(Core& core) : core_(core) {}

    // An unknown room and a user absent from that room both give nullopt, so the desk sees only
    // members present right now.
    std::optional<ledger::TGiftMember> Present(std::int32_t room, std::int32_t user) override {
        auto it = core_.rooms_.find(room);
        Member* m = it == core_.rooms_.end() ? nullptr : it->second.Find(user);
        return m ? std::optional(GiftMember(*m)) : std::nullopt;
    }
    // A user may sit in several rooms, so the same frame goes to his entry in each of them; it is
    // encoded once, before the loop.
    void SendToUser(std::int32_t user, const std::string& record) override {
        const Frame f = FrameOf(record);
        Each(user, [&](Room&, Member& m) { core_.SendTo(m, f); });
    }
    // A record for a room that is not loaded is dropped without notice.
    void SendToRoom(std::int32_t room, const std::string& record) override {
        if (auto it = core_.rooms_.find(room); it != core_.rooms_.end())
            core_.Broadcast(it->second, FrameOf(record));
    }
    void SendToAllRooms(const std::string& record) override { core_.BroadcastAll(FrameOf(record)); }
    // Updates every in-memory copy of the member before telling him, so his gold and points read
    // the same in each of his rooms.
    void BalanceChanged(std::int32_t user, const ledger::TBalance& b) override {
        Each(user, [&](Room&, Member& m) {
            m.gold = b.gold;
            m.points = b.points;
            core_.SendTo(m, room::BalanceMsg{b.gold, b.points});
        });
    }
    // The new seal is stored in each room's copy and announced through BroadcastAbout, like other
    // news about a member.
    void SealChanged(std::int32_t user, std::int32_t sealKey) override {
        Each(user, [&](Room& r, Member& m) {
            m.seal = sealKey;
            core_.BroadcastAbout(r, m, Make(room::UserSealMsg{user, sealKey}));
        });
    }
    // A negative delay is clamped to zero and runs on the next wait. The timer stays alive because
    // its own handler captures it. The task is skipped if the wait failed or was cancelled, if the
    // core is gone, or if it has stopped.
    void After(std::int64_t ms, std::function<void()> task) override {
        auto timer = std::make_shared<asio::steady_timer>(core_.io_);
        timer->expires_after(std::chrono::milliseconds(std::max<std::int64_t>(ms, 0)));
        timer->async_wait([timer, task = std::move(task),
                           weak = core_.weak_from_this()](const asio::error_code& ec) {
            auto core = weak.lock();
            if (!ec && core && !core->stopped_)
                task();
        });
    }

  private:
    // Every room the user is in (one user may be in several).
    template <typename F>
    void Each(std::int32_t user, F&& f) {
        // This visits every loaded room, so its cost grows with the number of rooms, not with the
        // user's memberships.
        for (auto& [id, r] : core_.rooms_)
            if (Member* m = r.Find(user))
                f(r, *m);
    }
    Core& core_;
};

Core::~Core() = default;

// Order matters: TGiftDesk takes *giftRooms_ and a lambda that holds the raw queue pointer, so
// both must exist before gifts_ is built.
void Core::StartGifts() {
    giftRooms_ = std::make_shared<GiftRooms>(*this);
    // Answers come back to the io thread while the core runs.
    ledgerQueue_ = std::make_unique<ledger::TLedgerQueue>(
        db_.GiftLedger(), [&io = io_, weak = weak_from_this()](std::function<void()> task) {
            // The weak pointer keeps queued ledger answers from holding the core alive. Answers
            // that arrive after the core stops are dropped.
            asio::post(io, [weak, task = std::move(task)] {
                auto core = weak.lock();
                if (core && !core->stopped_)
                    task();
            });
        });
    // An empty catalogueFolder option falls back to the program folder, and a missing luckyRandom
    // falls back to the system source.
    gifts_ = std::make_unique<ledger::TGiftDesk>(
        db_.GiftLedger(), *giftRooms_,
        options_.catalogueFolder.empty() ? ledger::ProgramFolder() : options_.catalogueFolder,
        NowMs,
        [queue = ledgerQueue_.get()](auto work, auto done) {
            queue->Submit(std::move(work), std::move(done));
        },
        options_.luckyRandom ? options_.luckyRandom : ledger::SystemRandom());
}

// Does nothing if StartGifts never ran. Only the queue is stopped; gifts_ and giftRooms_ stay in
// place.
void Core::StopGifts() {
    if (ledgerQueue_)
        ledgerQueue_->Stop();
}

// Each handler dereferences gifts_, so StartGifts must have run. Only a gift carries the room's
// GiftSpeed setting.
void Core::Handle(Room& r, Member& m, const room::SendGiftReq& q) {
    gifts_->Handle(r.id, r.info.GiftSpeed.Get(), GiftMember(m), q);
}
void Core::Handle(Room& r, Member& m, const room::SendChequeReq& q) {
    gifts_->Handle(r.id, GiftMember(m), q);
}
void Core::Handle(Room& r, Member& m, const room::ExchangePointsReq& q) {
    gifts_->Handle(r.id, GiftMember(m), q);
}
void Core::Handle(Room& r, Member& m, const room::SendSealReq& q) {
    gifts_->Handle(r.id, GiftMember(m), q);
}
void Core::Handle(Room& r, Member& m, const room::ClearSealReq& q) {
    gifts_->Handle(r.id, GiftMember(m), q);
}

}  // namespace roomsvc
