/*
 * Forwards the room's tips to whichever rolling tip strip is current and its room note to the top
 * bar's note widget.
 */
#include "room/RoomNotices.h"

#include "chat/HTMLRoomNote.h"
#include "chat/RollingTipPanel.h"

TRoomNotices::TRoomNotices(std::function<TRollingTipPanel*()> tips, THTMLRoomNote& note)
    : tips_(std::move(tips)), note_(note) {}

void TRoomNotices::ShowTemporaryTip(const std::string& text) {
    // The callback is asked on every tip, so a strip swapped in later is used. A null strip drops
    // the tip.
    if (TRollingTipPanel* tips = tips_())
        tips->ShowTemporaryTip(text);
}

void TRoomNotices::ShowPermanentTip(const std::string& text) {
    if (TRollingTipPanel* tips = tips_())
        tips->ShowPermanentTip(text);
}

void TRoomNotices::ShowRoomNote(const std::string& text) {
    note_.ShowRoomNote(text);
}
