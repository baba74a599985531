/*
 * Handles one address from the lobby for the hall. It returns false only when the address is not a
 * room address, so the caller can treat it some other way. Every room address is consumed. It may
 * bring an already open room forward, stop at the room limit, a parse error or a declined
 * password, or open the room with the chosen hidden flag and password.
 */
#include "session/RoomEntry.h"

#include "common/Ranks.h"
#include "session/HallRules.h"

bool TRoomEntry::Navigate(std::string_view address, std::uint16_t role, std::uint16_t level,
                          IRoomEntryUi& ui) {
    // Cleared first so a password typed for an earlier room never goes with this one, including on
    // every early return below.
    roomPassword_.clear();
    auto parsed = ParseRoomAddress(address);
    if (!parsed.IsRoomScheme)
        return false;
    if (!parsed.Command) {
        ui.Log(parsed.Error);
        return true;
    }
    const TRoomCommand& room = *parsed.Command;
    if (ui.BringRoomToFront(room.RoomId))
        return true;
    if (!RoomAllowed(level, role, ui.OpenRoomCount())) {
        ui.ShowInfo(RoomLimitMessage(role));
        return true;
    }
    const bool privileged = rank::HasHiddenRight(role, level);
    hiddenEntry_ = false;
    // A hidden flag given in the address wins. Without one, only privileged users are hidden,
    // either by their remembered choice or by answering 1 in the dialog.
    if (room.HiddenGiven) {
        hiddenEntry_ = room.Hidden;
    } else if (privileged) {
        if (dontAskHidden_) {
            hiddenEntry_ = true;
        } else {
            bool dontAsk = false;
            if (ui.AskHidden(dontAsk) == 1) {
                hiddenEntry_ = true;
                if (dontAsk)
                    dontAskHidden_ = true;
            }
        }
    }
    if (room.HasPassword && !privileged) {
        auto answer = ui.AskRoomPassword();
        // A cancelled or empty answer drops the whole entry; privileged users never get asked.
        if (!answer || answer->empty())
            return true;
        roomPassword_ = *answer;
    }
    ui.OpenRoom(room, hiddenEntry_, roomPassword_);
    return true;
}
