// The room service's side of gifts: a request from a user in a room is
// checked (the receiver present, the room's gift speed), applied through the
// ledger, and answered: the new balances to both parties, the gift line to
// the room (every room for a world gift), the gift record to giver and
// receiver, seals shown until they expire, a refusal as a system line, a
// lucky gift's reward announced to the room. The checks of presence and pace
// run on the service's thread, the ledger's work on the ledger's thread
// (TLedgerRunner); the answers come back on the service's thread once the
// work is durable. The room service reaches its rooms only through IGiftRooms.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/RoomProtocol.h"
#include "ledger/GiftLedger.h"
#include "storage/GiftLedgerStore.h"

namespace ledger {

// A user present in a room, as gift lines show him.
struct TGiftMember {
    std::int32_t id = 0;
    std::string nick;  // GBK
    std::uint16_t role = 0;
    std::uint16_t level = 0;
    std::int32_t seal = 0;
    room::Party AsParty() const { return {id, nick, role, level, seal}; }
};

class IGiftRooms {
  public:
    virtual ~IGiftRooms() = default;
    virtual std::optional<TGiftMember> Present(std::int32_t room, std::int32_t user) = 0;
    // Encoded records (room::Encode).
    virtual void SendToUser(std::int32_t user, const std::string& record) = 0;
    virtual void SendToRoom(std::int32_t room, const std::string& record) = 0;
    virtual void SendToAllRooms(const std::string& record) = 0;
    // The user's gold and points changed: every room of his keeps them and
    // he gets the balance record.
    virtual void BalanceChanged(std::int32_t user, const TBalance& balance) = 0;
    // The user's seal changed (0: none): every room he is in is told.
    virtual void SealChanged(std::int32_t user, std::int32_t sealKey) = 0;
    // Runs `task` on the service's thread after `ms` milliseconds.
    virtual void After(std::int64_t ms, std::function<void()> task) = 0;
};

// The folder of the running program, with a trailing "/": where the data
// build puts GiftItem/ and Seal/ beside the service.
std::string ProgramFolder();

// Runs `work` off the service's thread and `done` with its outcome back on
// it (TLedgerQueue::Submit); requests handed over keep their order.
using TLedgerRunner =
    std::function<void(std::function<TOutcome()> work, std::function<void(const TOutcome&)> done)>;

class TGiftDesk {
  public:
    // Prices from `catalogueFolder` (holding GiftItem/ and Seal/).
    TGiftDesk(ILedgerStore& store, IGiftRooms& rooms, const std::string& catalogueFolder,
              std::function<std::int64_t()> nowMs, TLedgerRunner run,
              TRandomSource random = SystemRandom());

    // `giftSpeedMs`: the room's gift speed, the least time between two gifts
    // of one giver.
    void Handle(std::int32_t room, std::int32_t giftSpeedMs, const TGiftMember& giver,
                const room::SendGiftReq& q);
    void Handle(std::int32_t room, const TGiftMember& giver, const room::SendChequeReq& q);
    void Handle(std::int32_t room, const TGiftMember& giver, const room::ExchangePointsReq& q);
    void Handle(std::int32_t room, const TGiftMember& giver, const room::SendSealReq& q);
    void Handle(std::int32_t room, const TGiftMember& giver, const room::ClearSealReq& q);

    // Gold `user` spends in `room` on the service (a horn). `done` gets the
    // outcome on the service's thread once it is durable; the new balance
    // has then reached the user already.
    void Spend(std::int32_t room, std::int32_t user, std::int32_t amount, std::string shortOfGold,
               std::function<void(const TOutcome&)> done);

    // The seal a user entering a room shows (0: none).
    std::int32_t SealOf(std::int32_t user);
    const TLedgerPrices& Prices() const { return prices_; }

  private:
    // Refusals and repeated requests; true when the outcome was applied.
    bool Answer(std::int32_t room, const TGiftMember& payer, std::uint64_t request,
                const TOutcome& out);
    void Notice(std::int32_t user, const std::string& text);
    // Refuses a request the desk checked (`text` GBK).
    void Refuse(const TGiftMember& payer, std::uint64_t request, const std::string& text);
    void Record(const TGiftMember& giver, const TGiftMember& receiver, std::int32_t gift,
                std::int32_t count, const TOutcome& out);
    void Stamp(std::int32_t user, const TSeal& seal);
    void Gave(std::int32_t room, const TGiftMember& giver, const TGiftMember& receiver,
              const room::SendGiftReq& q, const TOutcome& out);

    IGiftRooms& rooms_;
    ILedgerStore& store_;
    TLedgerPrices prices_;
    std::function<std::int64_t()> nowMs_;
    TLedgerRunner run_;
    TGiftLedger ledger_;
    // (room, giver) -> when his last gift was taken: set as it goes to the
    // ledger, so gifts queued behind it keep the pace too.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int64_t> lastGift_;
};

}  // namespace ledger
