// One animated icon of a user's row: image indexes into the user image list
// (rank, mic and face icons). The user list and the group-gift dialog both
// run it every 250 ms.
#pragma once

#include <cstdint>

// -1 = no image. A static icon has First = Last = Current; an animated one
// runs Current from First to Last and wraps.
struct TIconCell {
    std::int16_t First = -1;
    std::int16_t Last = -1;
    std::int16_t Current = -1;

    static TIconCell None() { return {}; }
    static TIconCell Static(int image) {
        const auto i = static_cast<std::int16_t>(image);
        return {i, i, i};
    }
    static TIconCell Animated(int first, int last) {
        return {static_cast<std::int16_t>(first), static_cast<std::int16_t>(last),
                static_cast<std::int16_t>(first)};
    }
    void Advance() { Current = Current == Last ? First : static_cast<std::int16_t>(Current + 1); }
    friend bool operator==(const TIconCell&, const TIconCell&) = default;
};
