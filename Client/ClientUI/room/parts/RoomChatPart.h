// The chat part of a room: the partner list and editor of the chat frame,
// the auto reply, the user's masking choices and the colour-word catalogue.
// Implemented by the room's chat frame (room/chat/RoomChat.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class IRoomChatPart {
  public:
    virtual ~IRoomChatPart() = default;

    virtual void SelectChatTarget(std::int32_t user, const std::string& nickName) = 0;
    virtual void RenameChatTarget(std::int32_t user, const std::string& nickName) = 0;
    virtual void RemoveChatTarget(std::int32_t user) = 0;
    // The partner: number (0 = everybody) and nickname.
    virtual std::pair<std::int32_t, std::string> ChatTarget() = 0;
    virtual void FocusEditor() = 0;
    virtual void ApplyChatFont(const std::string& font) = 0;

    // Somebody spoke to the user (the auto reply answers).
    virtual void ChatToMe(std::int32_t user, const std::string& nickName) = 0;
    // The room was entered (also after a reconnection).
    virtual void RoomEntered() = 0;
    // The my-info dialog (button btnModifyInfo).
    virtual void ModifyMyInfo() = 0;

    // True when the user switched the mask kind off.
    virtual bool IsMasked(int maskKind) = 0;
    // The fragment of a colour word, none when it is not in the catalogue.
    virtual std::optional<std::string> ColorWordHtml(int number) = 0;
};
