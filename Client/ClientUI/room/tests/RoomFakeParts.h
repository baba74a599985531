// Parts for the room's tests: null objects with the answers a test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "room/parts/NullParts.h"

class TFakeChatPart : public TNullChatPart {
  public:
    std::set<int> Masked;
    std::pair<std::int32_t, std::string> Target{0, {}};

    bool IsMasked(int maskKind) override { return Masked.count(maskKind) != 0; }
    std::pair<std::int32_t, std::string> ChatTarget() override { return Target; }
};

class TFakeGiftPart : public TNullGiftPart {
  public:
    std::function<bool(std::int32_t gift)> TopGift;

    bool IsTopGift(std::int32_t gift) override { return TopGift && TopGift(gift); }
};
