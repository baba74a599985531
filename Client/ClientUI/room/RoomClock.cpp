/*
 * Gives the room a millisecond clock: RoomNow calls the installed tick source when one is set and
 * otherwise reads the steady clock, and SetRoomTickSource swaps that source.
 */
#include "room/RoomClock.h"

#include <chrono>

namespace {

std::function<std::int64_t()>& TickSource() {
    static std::function<std::int64_t()> source;
    return source;
}

}  // namespace

std::int64_t RoomNow() {
    if (TickSource())
        return TickSource()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetRoomTickSource(std::function<std::int64_t()> ticks) {
    TickSource() = std::move(ticks);
}
