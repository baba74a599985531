// The gift records of the room protocol: gifts, cheques, the points exchange
// and seals (client to service), gift lines, gift records and seals (service
// to client). Included by common/RoomProtocol.h inside its record section;
// not a header of its own.
#pragma once

inline constexpr std::size_t kMaxGiftMessage = 40;  // the message edit's limit
inline constexpr std::size_t kMaxGiftName = 30;

// Every paid request carries a number the service applies at most once per
// user; the engine counts from a random start, so two engines of one user do
// not share numbers.
struct SendGiftReq {
    static constexpr Code kCode = Code::SendGift;
    std::uint64_t requestId = 0;
    std::int32_t toUser = 0;
    std::int32_t giftId = 0;
    std::int32_t count = 0;
    std::string message;
    std::uint8_t world = 0;
    ROOM_FIELDS {
        v.U64(s.requestId);
        v.I32(s.toUser);
        v.I32(s.giftId);
        v.I32(s.count);
        v.Str(s.message, kMaxGiftMessage);
        v.Flag(s.world);
    }
};
struct SendChequeReq {
    static constexpr Code kCode = Code::SendCheque;
    std::uint64_t requestId = 0;
    std::int32_t toUser = 0;
    std::int32_t giftId = 0;
    std::int32_t amount = 0;  // ten thousands of gold
    std::string toNick;
    ROOM_FIELDS {
        v.U64(s.requestId);
        v.I32(s.toUser);
        v.I32(s.giftId);
        v.I32(s.amount);
        v.Str(s.toNick, kMaxNick);
    }
};
struct ExchangePointsReq {
    static constexpr Code kCode = Code::ExchangePoints;
    std::uint64_t requestId = 0;
    std::int32_t points = 0;
    ROOM_FIELDS {
        v.U64(s.requestId);
        v.I32(s.points);
    }
};
struct SendSealReq {
    static constexpr Code kCode = Code::SendSeal;
    std::uint64_t requestId = 0;
    std::int32_t toUser = 0;
    std::int32_t sealKey = 0;
    std::string toNick;
    ROOM_FIELDS {
        v.U64(s.requestId);
        v.I32(s.toUser);
        v.I32(s.sealKey);
        v.Str(s.toNick, kMaxNick);
    }
};
struct ClearSealReq {
    static constexpr Code kCode = Code::ClearSeal;
    std::uint64_t requestId = 0;
    std::int32_t toUser = 0;
    std::string toNick;
    ROOM_FIELDS {
        v.U64(s.requestId);
        v.I32(s.toUser);
        v.Str(s.toNick, kMaxNick);
    }
};

// A user's seal changed (0: none).
struct UserSealMsg {
    static constexpr Code kCode = Code::UserSeal;
    std::int32_t userId = 0;
    std::int32_t sealKey = 0;
    ROOM_FIELDS {
        v.I32(s.userId);
        v.I32(s.sealKey);
    }
};
// A gift given in the room (or, world set, in any room): the engine makes
// the chat line of kind 4 with the measure word and top-gift answer of the
// receiving room.
struct GiftLineMsg {
    static constexpr Code kCode = Code::GiftLine;
    Party from;
    Party to;
    std::int32_t giftId = 0;
    std::int32_t count = 0;
    std::string giftName;
    std::string message;
    std::uint8_t world = 0;
    std::int32_t roomId = 0;  // where it was given
    ROOM_FIELDS {
        Party::Fields(v, s.from);
        Party::Fields(v, s.to);
        v.I32(s.giftId);
        v.I32(s.count);
        v.Str(s.giftName, kMaxGiftName);
        v.Str(s.message, kMaxGiftMessage);
        v.Flag(s.world);
        v.I32(s.roomId);
    }
};
// To the giver and the receiver: one entry of their gift statistics.
struct GiftRecordMsg {
    static constexpr Code kCode = Code::GiftRecord;
    std::int32_t giver = 0;
    std::int32_t receiver = 0;
    std::string giverNick;
    std::string receiverNick;
    std::int32_t giftId = 0;
    std::int32_t giftKind = 0;  // 3 and 5: the receiver gained gold, else points
    std::int32_t count = 0;
    std::string giftName;
    std::int32_t cost = 0;
    std::int32_t gain = 0;
    ROOM_FIELDS {
        v.I32(s.giver);
        v.I32(s.receiver);
        v.Str(s.giverNick, kMaxNick);
        v.Str(s.receiverNick, kMaxNick);
        v.I32(s.giftId);
        v.I32(s.giftKind);
        v.I32(s.count);
        v.Str(s.giftName, kMaxGiftName);
        v.I32(s.cost);
        v.I32(s.gain);
    }
};
// The answer to one numbered request: applied (now or before) or refused.
struct RequestDoneMsg {
    static constexpr Code kCode = Code::RequestDone;
    std::uint64_t requestId = 0;
    std::uint8_t applied = 0;
    ROOM_FIELDS {
        v.U64(s.requestId);
        v.Flag(s.applied);
    }
};
