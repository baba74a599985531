// The parts a room gets while their subsystem is not built (or not handed
// in): each call does nothing and each question has the neutral answer
// (nothing masked, no top gift, the unit "个", no chat partner).
#pragma once

#include "room/parts/RoomAVSettingsPart.h"
#include "room/parts/RoomChatPart.h"
#include "room/parts/RoomGiftPart.h"
#include "room/parts/RoomNoticePart.h"
#include "room/parts/RoomSealPart.h"
#include "room/parts/RoomSettingsPart.h"

class TNullChatPart : public IRoomChatPart {
  public:
    void SelectChatTarget(std::int32_t, const std::string&) override {}
    void RenameChatTarget(std::int32_t, const std::string&) override {}
    void RemoveChatTarget(std::int32_t) override {}
    std::pair<std::int32_t, std::string> ChatTarget() override { return {0, {}}; }
    void FocusEditor() override {}
    void ApplyChatFont(const std::string&) override {}
    void ChatToMe(std::int32_t, const std::string&) override {}
    void RoomEntered() override {}
    void ModifyMyInfo() override {}
    bool IsMasked(int) override { return false; }
    std::optional<std::string> ColorWordHtml(int) override { return std::nullopt; }
};

class TNullGiftPart : public IRoomGiftPart {
  public:
    void SetBalance(std::int32_t, std::int32_t) override {}
    void SetGroupGiftMoney(std::int32_t) override {}
    void AddRecipient(std::int32_t, const std::string&) override {}
    void RenameRecipient(std::int32_t, const std::string&) override {}
    void RemoveRecipient(std::int32_t) override {}
    bool IsTopGift(std::int32_t) override { return false; }
    // "个", the unit of a gift in no catalogue.
    const char* GiftUnit(std::int32_t) override { return "\xB8\xF6"; }
    // No quick gift: the frames' gift button sends nothing.
    std::optional<std::pair<std::int32_t, std::int32_t>> QuickGift() override {
        return std::nullopt;
    }
    void ShowQuickGift(const QPoint&) override {}
    void OpenGiftMessage(std::int32_t, const std::string&) override {}
    void OpenWorldProp(std::int32_t, const std::string&) override {}
    void RefreshMyGifts() override {}
};

class TNullSealPart : public IRoomSealPart {
  public:
    void OpenSeal(std::int32_t, const std::string&) override {}
    bool ConfirmClearSeal(std::int32_t, const std::string&) override { return false; }
};

class TNullNoticePart : public IRoomNoticePart {
  public:
    void ShowTemporaryTip(const std::string&) override {}
    void ShowPermanentTip(const std::string&) override {}
    void ShowRoomNote(const std::string&) override {}
};

class TNullAVSettingsPart : public IRoomAVSettingsPart {
  public:
    void ShowExpertSettings() override {}
};

class TNullRoomSettingsPart : public IRoomSettingsPart {
  public:
    void OpenRoomSettings() override {}
};
