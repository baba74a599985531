// The room's side of its chat frame: the frame takes the place of the room's
// own panes, and the room answers the frame's toolbar with its rank and room
// checks before anything reaches the engine (the send checks, the chat
// permission test, colour words, emoticons, horn and notices, dice,
// favourites, auto reply and shortcut phrases, my info). It is the room's
// chat part; the room owns it, and it owns the reply stores and the kept
// dialogs.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chat/ChatSendRules.h"
#include "chat/Reply.h"
#include "room/parts/RoomChatPart.h"
#include "room/parts/RoomHost.h"

class TfrmRoom;
class TframeChatView;
class TfrmLaba;
class TfrmRoomNotice;
class TfrmSystemNotice;
class TfrmMyInfoSet;

class TRoomChat : public IRoomChatPart {
  public:
    // Builds the frame and puts it in the room.
    explicit TRoomChat(IRoomHost& room);

    TframeChatView* Frame() const { return frame_; }
    TReply& AutoReplies() { return autoReplies_; }
    TReply& ShortCuts() { return shortCuts_; }

    // The room's send handler (Send, Enter, a chosen phrase): the checks in
    // order, then the frame's own send step.
    void SendClick();
    // The room's OnSendChat: the chat permission test, then the engine.
    void SendChat(std::int32_t userIdTo, const std::string& nickNameTo, bool whisper,
                  bool autoReply, const std::string& html);

    // IRoomChatPart.
    void SelectChatTarget(std::int32_t user, const std::string& nickName) override;
    void RenameChatTarget(std::int32_t user, const std::string& nickName) override;
    void RemoveChatTarget(std::int32_t user) override;
    std::pair<std::int32_t, std::string> ChatTarget() override;
    void FocusEditor() override;
    void ApplyChatFont(const std::string& font) override;
    // The engine says somebody spoke to the user: the auto reply answers.
    void ChatToMe(std::int32_t user, const std::string& nickName) override;
    void RoomEntered() override;
    void ModifyMyInfo() override { ModifyInfoClick(); }
    bool IsMasked(int maskKind) override;
    std::optional<std::string> ColorWordHtml(int number) override;

    void SelectEmotion(const QPoint& at);
    // The picker's choice: a face file and its tab number.
    void EmotionChosen(const std::string& file, const std::string& tabNumber);
    void ColorWordChosen(int position);
    void LabaClick();
    void HornCommand();
    void NotifyPopup();
    void SendSystemClick();
    void RoomNoticeClick();
    void BetClick();
    void FavoritesClick();
    void AutoReplyClick();
    void AutoReplyChosen(int position, int count);
    void ShortCutReplyChosen(int position, int count);
    void IcoInfoClick();
    void ModifyInfoClick();

    // Kept dialogs, once created.
    TfrmLaba* HornWindow() const;
    TfrmRoomNotice* RoomNoticeWindow() const;
    TfrmSystemNotice* SystemNoticeWindow() const;

    // Modal steps, so tests can answer them: editing a reply store (true
    // when confirmed) and running the my-info dialog.
    std::function<bool(TReply& store)> EditReplies;
    std::function<void(TfrmMyInfoSet& dialog, std::int32_t user, int face,
                       const std::string& digest, const std::string& nickName)>
        RunMyInfo;

  private:
    std::int16_t MyRole() const;
    std::int16_t MyLevel() const;
    void MemberNotice();

    IRoomHost& room_;
    TframeChatView* frame_;
    TChatSendGate gate_;
    TReply autoReplies_;
    TReply shortCuts_;
    QPointer<TfrmLaba> horn_;
    QPointer<TfrmRoomNotice> roomNotice_;
    QPointer<TfrmSystemNotice> systemNotice_;
};

// The maker the program entry hands to every room.
std::unique_ptr<IRoomChatPart> MakeRoomChat(IRoomHost& room);
// The room's chat side, when it has one.
TRoomChat* RoomChatOf(TfrmRoom& room);
