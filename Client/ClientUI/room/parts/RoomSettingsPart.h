// The room-settings part of a room: the owner's settings dialog behind the
// top bar's owner button (shown to owners only; the room checks the rank
// before it asks). The room settings dialog implements it; until then
// TNullRoomSettingsPart stands in.
#pragma once

class IRoomSettingsPart {
  public:
    virtual ~IRoomSettingsPart() = default;

    virtual void OpenRoomSettings() = 0;
};
