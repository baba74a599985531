// The gifts-and-balance part of a room: the gift panel with its recipients
// and balance, the gift catalogues the engine asks about, the quick gift of
// the video frames, the gift dialogs of the user menu and the my-gifts
// window. The gift panel implements it; until then TNullGiftPart stands in.
#pragma once

#include <QPoint>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class IRoomGiftPart {
  public:
    virtual ~IRoomGiftPart() = default;

    virtual void SetBalance(std::int32_t gold, std::int32_t points) = 0;
    // The group-gift dialog's money, when the dialog exists.
    virtual void SetGroupGiftMoney(std::int32_t gold) = 0;

    virtual void AddRecipient(std::int32_t user, const std::string& nickName) = 0;
    virtual void RenameRecipient(std::int32_t user, const std::string& nickName) = 0;
    virtual void RemoveRecipient(std::int32_t user) = 0;

    virtual bool IsTopGift(std::int32_t gift) = 0;
    // The catalogue's own text (GBK), valid while the catalogue lives.
    virtual const char* GiftUnit(std::int32_t gift) = 0;
    // The quick gift and its count; none without a gift catalogue.
    virtual std::optional<std::pair<std::int32_t, std::int32_t>> QuickGift() = 0;
    // The quick-gift chooser with its corner at a screen point.
    virtual void ShowQuickGift(const QPoint& at) = 0;

    // Dialogs of the user menu, prepared with the target.
    virtual void OpenGiftMessage(std::int32_t user, const std::string& nickName) = 0;
    virtual void OpenWorldProp(std::int32_t user, const std::string& nickName) = 0;
    // The my-gifts window refreshed after a gift record, when it is showing.
    virtual void RefreshMyGifts() = 0;
};
