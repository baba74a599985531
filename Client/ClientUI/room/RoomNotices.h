// The room's notices and tips on its own widgets: the rolling tips on the
// tip strip above the chat (the chat frame's strip once a frame took the
// place of the room's panes) and the room note on the top bar's strip.
#pragma once

#include <functional>

#include "room/parts/RoomNoticePart.h"

class THTMLRoomNote;
class TRollingTipPanel;

class TRoomNotices : public IRoomNoticePart {
  public:
    // `tips` answers the strip in use when a tip arrives.
    TRoomNotices(std::function<TRollingTipPanel*()> tips, THTMLRoomNote& note);

    void ShowTemporaryTip(const std::string& text) override;
    void ShowPermanentTip(const std::string& text) override;
    void ShowRoomNote(const std::string& text) override;

  private:
    std::function<TRollingTipPanel*()> tips_;
    THTMLRoomNote& note_;
};
