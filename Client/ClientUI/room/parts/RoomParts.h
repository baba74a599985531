// The parts a room holds, one small interface per subsystem, and the makers
// the program entry hands to every new room (app/Program.cpp). A part that
// is not handed in is its null object (NullParts.h), so the room calls every
// part without asking whether it is there.
//
// Where a new part goes: its interface here in room/parts/, its
// implementation in its subsystem (the chat frame in room/chat/, the gift
// panel in gifts/, the AV settings in av/, the room settings dialog in
// room/settings/), its maker in app/Program.cpp.
#pragma once

#include <functional>
#include <memory>

#include "room/parts/RoomAVSettingsPart.h"
#include "room/parts/RoomChatPart.h"
#include "room/parts/RoomGiftPart.h"
#include "room/parts/RoomHost.h"
#include "room/parts/RoomNoticePart.h"
#include "room/parts/RoomSealPart.h"
#include "room/parts/RoomSettingsPart.h"

template <typename TPart>
using TRoomPartMaker = std::function<std::unique_ptr<TPart>(IRoomHost& room)>;

// Makers run while the room is created, after its widgets are built, in the
// order of the fields. An empty maker leaves the null object (for notices:
// the room's own note strip and tips).
struct TRoomPartMakers {
    TRoomPartMaker<IRoomNoticePart> Notices;
    TRoomPartMaker<IRoomChatPart> Chat;
    TRoomPartMaker<IRoomGiftPart> Gifts;
    TRoomPartMaker<IRoomSealPart> Seals;
    TRoomPartMaker<IRoomAVSettingsPart> AVSettings;
    TRoomPartMaker<IRoomSettingsPart> Settings;
};

class TRoomParts {
  public:
    TRoomParts();
    ~TRoomParts();
    TRoomParts(const TRoomParts&) = delete;
    TRoomParts& operator=(const TRoomParts&) = delete;

    IRoomChatPart& Chat() const { return *chat_; }
    IRoomGiftPart& Gifts() const { return *gifts_; }
    IRoomSealPart& Seals() const { return *seals_; }
    IRoomNoticePart& Notices() const { return *notices_; }
    IRoomAVSettingsPart& AVSettings() const { return *avSettings_; }
    IRoomSettingsPart& Settings() const { return *settings_; }

    // A null part puts the null object back.
    void SetChat(std::unique_ptr<IRoomChatPart> part);
    void SetGifts(std::unique_ptr<IRoomGiftPart> part);
    void SetSeals(std::unique_ptr<IRoomSealPart> part);
    void SetNotices(std::unique_ptr<IRoomNoticePart> part);
    void SetAVSettings(std::unique_ptr<IRoomAVSettingsPart> part);
    void SetSettings(std::unique_ptr<IRoomSettingsPart> part);

    // Runs the makers that are set.
    void Make(const TRoomPartMakers& makers, IRoomHost& room);

  private:
    std::unique_ptr<IRoomChatPart> chat_;
    std::unique_ptr<IRoomGiftPart> gifts_;
    std::unique_ptr<IRoomSealPart> seals_;
    std::unique_ptr<IRoomNoticePart> notices_;
    std::unique_ptr<IRoomAVSettingsPart> avSettings_;
    std::unique_ptr<IRoomSettingsPart> settings_;
};
