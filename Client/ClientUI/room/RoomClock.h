// The room's monotonic milliseconds (entry pacing, shake, send gaps); tests
// move the clock.
#pragma once

#include <cstdint>
#include <functional>

std::int64_t RoomNow();
// An empty source goes back to the steady clock.
void SetRoomTickSource(std::function<std::int64_t()> ticks);
