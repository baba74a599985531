// The seals part of a room: the seal and clear-seal dialogs of the user menu.
// The seal dialogs implement it; until then TNullSealPart stands in.
#pragma once

#include <cstdint>
#include <string>

class IRoomSealPart {
  public:
    virtual ~IRoomSealPart() = default;

    // The seal dialog, prepared with the target; it sends by itself.
    virtual void OpenSeal(std::int32_t user, const std::string& nickName) = 0;
    // Modal; true when the user confirmed clearing the target's seal.
    virtual bool ConfirmClearSeal(std::int32_t user, const std::string& nickName) = 0;
};
