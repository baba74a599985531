// The room's settings part: the owner's settings dialog behind the top
// bar's "室主" button (the room checks the rank first). The dialog is made on
// first use, owned by the room window and kept; each opening takes fresh
// copies of the engine's records, and every change it applies goes to the
// engine's ModifyRoomInfo.
#pragma once

#include <QPointer>
#include <memory>

#include "room/parts/RoomHost.h"
#include "room/parts/RoomSettingsPart.h"
#include "room/settings/RoomInfoForm.h"

class TRoomSettings : public IRoomSettingsPart {
  public:
    explicit TRoomSettings(IRoomHost& room) : room_(room) {}

    void OpenRoomSettings() override;
    TfrmRoomInfo* Dialog() const { return form_; }

  private:
    IRoomHost& room_;
    QPointer<TfrmRoomInfo> form_;
};

// The maker the program entry hands to every room.
std::unique_ptr<IRoomSettingsPart> MakeRoomSettings(IRoomHost& room);
