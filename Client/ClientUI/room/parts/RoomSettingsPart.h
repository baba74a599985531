// The room-settings part of a room: the owner's settings dialog behind the
// top bar's owner button (shown to owners only; the room checks the rank
// before it asks). TRoomSettings (room/settings/) implements it;
// TNullRoomSettingsPart stands in where a room is made without it.
#pragma once

class IRoomSettingsPart {
  public:
    virtual ~IRoomSettingsPart() = default;

    virtual void OpenRoomSettings() = 0;
};
