/*
 * Keeps one owned part per room subsystem, and each slot always holds an object. The constructor
 * fills every slot with its null object. Each setter goes through Put, which swaps in a real part
 * or falls back to the null object on a null pointer. Make fills slots only from the makers that
 * are set, passing the room to each.
 */
#include "room/parts/RoomParts.h"

#include "room/parts/NullParts.h"

namespace {

template <typename TNull, typename TPart>
void Put(std::unique_ptr<TPart>& slot, std::unique_ptr<TPart> part) {
    // A null part is replaced by a fresh null object, so the accessors' dereference never meets an
    // empty pointer.
    slot = part ? std::move(part) : std::make_unique<TNull>();
}

template <typename TNull, typename TPart>
void MakeInto(std::unique_ptr<TPart>& slot, const TRoomPartMaker<TPart>& maker, IRoomHost& room) {
    // An empty maker leaves the slot as it is; a maker that returns null resets it to the null
    // object.
    if (maker)
        Put<TNull>(slot, maker(room));
}

}  // namespace

TRoomParts::TRoomParts()
    : chat_(std::make_unique<TNullChatPart>()),
      gifts_(std::make_unique<TNullGiftPart>()),
      seals_(std::make_unique<TNullSealPart>()),
      notices_(std::make_unique<TNullNoticePart>()),
      avSettings_(std::make_unique<TNullAVSettingsPart>()),
      settings_(std::make_unique<TNullRoomSettingsPart>()) {}

TRoomParts::~TRoomParts() = default;

void TRoomParts::SetChat(std::unique_ptr<IRoomChatPart> part) {
    Put<TNullChatPart>(chat_, std::move(part));
}
void TRoomParts::SetGifts(std::unique_ptr<IRoomGiftPart> part) {
    Put<TNullGiftPart>(gifts_, std::move(part));
}
void TRoomParts::SetSeals(std::unique_ptr<IRoomSealPart> part) {
    Put<TNullSealPart>(seals_, std::move(part));
}
void TRoomParts::SetNotices(std::unique_ptr<IRoomNoticePart> part) {
    Put<TNullNoticePart>(notices_, std::move(part));
}
void TRoomParts::SetAVSettings(std::unique_ptr<IRoomAVSettingsPart> part) {
    Put<TNullAVSettingsPart>(avSettings_, std::move(part));
}
void TRoomParts::SetSettings(std::unique_ptr<IRoomSettingsPart> part) {
    Put<TNullRoomSettingsPart>(settings_, std::move(part));
}

void TRoomParts::Make(const TRoomPartMakers& makers, IRoomHost& room) {
    MakeInto<TNullNoticePart>(notices_, makers.Notices, room);
    MakeInto<TNullChatPart>(chat_, makers.Chat, room);
    MakeInto<TNullGiftPart>(gifts_, makers.Gifts, room);
    MakeInto<TNullSealPart>(seals_, makers.Seals, room);
    MakeInto<TNullAVSettingsPart>(avSettings_, makers.AVSettings, room);
    MakeInto<TNullRoomSettingsPart>(settings_, makers.Settings, room);
}
