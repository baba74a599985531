// The notices-and-tips part of a room: the rolling tips above the chat and
// the room note strip. TRoomNotices (room/RoomNotices.h) shows them on the
// room's widgets.
#pragma once

#include <string>

class IRoomNoticePart {
  public:
    virtual ~IRoomNoticePart() = default;

    virtual void ShowTemporaryTip(const std::string& text) = 0;
    virtual void ShowPermanentTip(const std::string& text) = 0;
    virtual void ShowRoomNote(const std::string& text) = 0;
};
