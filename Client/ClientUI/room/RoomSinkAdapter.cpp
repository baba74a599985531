/*
 * Implements each engine callback of TRoomSinkAdapter by turning C strings (null becomes empty
 * through Str) and byte flags into calls on the TfrmRoom it references: the session and its
 * roster, the video, the chat, gift and notice parts, and the window's labels. GBK text passes
 * through GbkToQt wherever it reaches a widget. Entry and disconnection decisions are left to
 * TRoomSession: OnRoomEntered fills and shows the window before calling session.Entered(), and
 * OnEnterFailed and OnDisconnected ask the session what to show. The query callbacks answer the
 * engine from the gifts and chat parts as 1/0 bytes.
 */
#include "room/RoomSinkAdapter.h"

#include <QLabel>
#include <QToolButton>

#include "chat/ChatFormat.h"
#include "chat/HtmlChatView.h"
#include "common/NetUtils.h"
#include "common/Ranks.h"
#include "foundation/ResModule.h"
#include "gifts/GiftStatistic.h"
#include "room/RoomForm.h"
#include "room/RoomTexts.h"
#include "room/users/UserInfoForm.h"
#include "room/users/UserListPanel.h"
#include "session/LoginHintForm.h"

namespace {

// Maps a null pointer to an empty string, because building std::string from null is undefined.
std::string Str(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// LoginHint may be null, in which case the hint calls do nothing.
void SetHint(const char* utf8) {
    if (LoginHint != nullptr) {
        LoginHint->SetHintText(RoomText(utf8));
    }
}

void HideHint() {
    if (LoginHint != nullptr) {
        LoginHint->hide();
    }
}

}  // namespace

void TRoomSinkAdapter::OnMessage(const char* html, std::uint8_t isPublic, std::uint16_t kind) {
    room_.ShowLine(Str(html), isPublic != 0, kind);
}

void TRoomSinkAdapter::OnRoomEntered(const char* roomName, std::int32_t, std::int32_t roomId,
                                     std::int32_t gold, std::int32_t points, std::uint16_t role,
                                     std::int32_t) {
    // My info comes from the engine. The shown id falls back to the entry user id when that info
    // is missing, and the caption and name use an empty nick in that case.
    SetHint("连接成功,正在加载数据...");
    TRoomSession& session = room_.Session();
    TRoomWidgets& ui = room_.Ui();
    const TMyInfo* me = session.GetMyInfo();
    const std::string nick = me != nullptr ? me->NickName.Get() : std::string();
    room_.setWindowTitle(GbkToQt(RoomCaption(roomId, nick)));
    ui.lblRoomName->setText(GbkToQt(RoomNameLabel(roomId, Str(roomName))));
    room_.Parts().Gifts().SetBalance(gold, points);
    const std::int32_t myId = me != nullptr ? me->UserID.Get() : session.EntryUserId();
    ui.pnlUserList->SetUserID(myId);
    const TRoomInfo* info = session.GetRoomInfo();
    ui.pnlUserList->SetRoomOwnerID(info != nullptr ? info->OwnerID.Get() : 0);
    ui.lbID->setText(QString::number(myId));
    ui.lbName->setText(GbkToQt(nick));
    room_.Video().Entered();
    // The whole role word: a rank in the low byte alone shows no button.
    using namespace rank::role;
    if (role == kDeputy || role == kOwner || role == kService || role == kSiteMaster) {
        ui.btnRoomOwnerSetting->show();
    }
    // The window is shown before the chat part and the session hear of the entry.
    // session.Entered() comes last, so the reconnect state it reads and clears still describes the
    // time before this entry.
    room_.show();
    room_.Parts().Chat().RoomEntered();
    session.Entered();
}

void TRoomSinkAdapter::OnBalance(std::int32_t gold, std::int32_t points) {
    // The same gold value sets both the balance and the group gift money.
    room_.Parts().Gifts().SetBalance(gold, points);
    room_.Parts().Gifts().SetGroupGiftMoney(gold);
}

void TRoomSinkAdapter::OnEnterFailed(const char* text) {
    const std::string message = Str(text);
    // The hint is hidden in every case; the refusal box appears only when the session allows it.
    HideHint();
    if (room_.Session().EnterFailed(message))
        room_.RefuseEntry(message);
}

void TRoomSinkAdapter::OnRollingTip(const char* text, std::uint16_t kind) {
    // Kind 0 is a temporary tip and kind 1 a permanent one; any other kind is dropped.
    if (kind == 0) {
        room_.Parts().Notices().ShowTemporaryTip(Str(text));
    } else if (kind == 1) {
        room_.Parts().Notices().ShowPermanentTip(Str(text));
    }
}

void TRoomSinkAdapter::OnRoomNote(const char* text) {
    room_.Parts().Notices().ShowRoomNote(Str(text));
}

void TRoomSinkAdapter::OnHorn(const char* html) {
    // Every horn line ends with a break, so successive lines stay separate.
    room_.Ui().ChatHorn->AppendLine(Str(html) + "<BR>");
}

void TRoomSinkAdapter::OnUserEnter(std::int32_t user, const char* nickName, std::uint16_t face,
                                   std::uint16_t role, std::uint16_t level, std::uint16_t star,
                                   std::int16_t micType, std::uint8_t camera, std::uint8_t hidden,
                                   std::uint8_t chatBanned, std::int32_t sealKey) {
    // A user always sees himself, however he entered.
    if (hidden != 0 && !rank::IsHighestRank(room_.Session().MyRole()) && user != room_.MyUserId())
        return;
    // The byte flags become bools, and the seal key is turned into its picture before the roster
    // stores the user.
    room_.Session().Roster().AddUser(user, Str(nickName), role, level, star, micType, face,
                                     camera != 0, hidden != 0, chatBanned != 0,
                                     TfrmRoom::SealPicture(sealKey));
}

void TRoomSinkAdapter::OnUserLeave(std::int32_t user) {
    // A leaving user is removed from the roster, the chat targets, the gift recipients and the
    // video, so no part keeps the id.
    room_.Session().Roster().RemoveUser(user);
    room_.Parts().Chat().RemoveChatTarget(user);
    room_.Parts().Gifts().RemoveRecipient(user);
    room_.Video().UserLeft(user);
}

void TRoomSinkAdapter::OnUserMic(std::int32_t user, std::int32_t, std::int32_t, std::int32_t,
                                 std::int16_t micType) {
    room_.Session().Roster().SetUserMic(user, micType);
    // Only the user's own mic change also reaches the video.
    if (user == room_.MyUserId())
        room_.Video().OwnMicChanged(micType);
}

void TRoomSinkAdapter::OnUserRole(std::int32_t user, std::uint16_t role) {
    room_.Session().Roster().SetUserRole(user, role);
}

void TRoomSinkAdapter::OnUserChanged(std::int32_t user, const char* nickName, std::uint16_t face) {
    const std::string nick = Str(nickName);
    // The new nick goes to every place that holds it; the name label changes only for the user's
    // own id.
    room_.Session().Roster().SetUserNameFace(user, nick, face);
    if (user == room_.MyUserId())
        room_.Ui().lbName->setText(GbkToQt(nick));
    room_.Parts().Gifts().RenameRecipient(user, nick);
    room_.Parts().Chat().RenameChatTarget(user, nick);
    room_.Video().UserRenamed(user, nick);
}

void TRoomSinkAdapter::OnUserDetails(std::int32_t user, std::int32_t points, std::int32_t gold,
                                     std::int32_t ipAddress) {
    const TRoomUser* record = room_.Session().Roster().FindUser(user);
    // Ids missing from the roster are ignored, so no details box opens for them.
    if (record == nullptr)
        return;
    TUserDetails details;
    details.UserId = record->UserID;
    details.NickName = record->NickName;
    details.Points = points;
    details.Gold = gold;
    details.Address = IpToText(static_cast<std::uint32_t>(ipAddress));
    // Only the role's low byte is kept: a role of 0x0164 gives 0x64.
    details.Role = static_cast<std::uint8_t>(record->Role & 0xFF);
    details.Level = static_cast<std::uint16_t>(record->Level);
    // The face picture is set only when the resource module is loaded.
    if (gResModule != nullptr)
        details.Face = gResModule->FaceList.Pixmap(record->Face);
    room_.ShowUserDetails(details);
}

void TRoomSinkAdapter::OnRoomName(std::int32_t roomId, const char* name) {
    room_.Ui().lblRoomName->setText(GbkToQt(RoomNameLabel(roomId, Str(name))));
}

void TRoomSinkAdapter::OnVideoOpen(std::uint8_t self, std::int32_t user, const char* nickName,
                                   std::uint16_t role, std::uint16_t level, std::int16_t micType,
                                   std::uint16_t frameIndex, std::int32_t address1,
                                   std::int32_t address2, std::uint16_t port) {
    // The self byte becomes a bool; everything else passes to the video unchanged.
    room_.Video().OpenVideo(self != 0, user, Str(nickName), role, level, micType, frameIndex,
                            address1, address2, port);
}

void TRoomSinkAdapter::OnVideoClose(std::int32_t user, std::uint16_t frameIndex) {
    room_.Video().CloseVideo(user, frameIndex);
}

void TRoomSinkAdapter::OnPrivateMicCut(std::int32_t user, const char* nickName) {
    room_.Video().PrivateMicCut(user);
    room_.ShowSystemLine(PrivateMicCutText(Str(nickName), user));
}

void TRoomSinkAdapter::OnDisconnected(const char* text, std::int32_t mode) {
    room_.Session().Disconnected(Str(text), mode);
}

void TRoomSinkAdapter::OnChatToMe(std::int32_t user, const char* nickName, std::int32_t) {
    room_.Parts().Chat().ChatToMe(user, Str(nickName));
}

void TRoomSinkAdapter::OnColorWord(const char* senderNick, const char* receiverNick,
                                   const char* message, std::int32_t sender, std::int32_t receiver,
                                   std::uint16_t senderRole, std::uint16_t senderLevel,
                                   std::uint16_t receiverRole, std::uint16_t receiverLevel,
                                   std::int32_t senderSealKey, std::int32_t receiverSealKey) {
    // The message text yields a number, and the chat part maps it to an HTML fragment. An unknown
    // number yields no fragment, and then no line is shown.
    const int number = ColorWordNumberOf(Str(message));
    const std::optional<std::string> fragment = room_.Parts().Chat().ColorWordHtml(number);
    if (!fragment)
        return;
    const TColorWordParty from{Str(senderNick), sender, senderRole, senderLevel, senderSealKey};
    const TColorWordParty to{Str(receiverNick), receiver, receiverRole, receiverLevel,
                             receiverSealKey};
    // The line is shown as public, with kind 1.
    room_.ShowLine(FormatColorWordLine(from, to, *fragment), true, 1);
}

void TRoomSinkAdapter::OnUserBanChat(std::int32_t user, std::int32_t, std::uint8_t banned) {
    room_.Session().Roster().SetUserBanChat(user, banned != 0);
}

void TRoomSinkAdapter::OnGiftRecord(std::int32_t giver, std::int32_t receiver,
                                    const char* giverNick, const char* receiverNick,
                                    std::int32_t gift, std::int32_t giftKind, std::int32_t count,
                                    const char* giftName, std::int32_t cost, std::int32_t gain) {
    TGiftStatRecord record;
    record.GiftID = gift;
    record.GiftKind = giftKind;
    record.Count = count;
    record.GiftName = Str(giftName);
    record.Cost = cost;
    record.Gain = gain;
    // The record is "sent" when the giver is this user, and the peer is the other side. For
    // example, giver = me and receiver = 42 give PeerID 42, and Add receives false.
    const bool sent = giver == room_.MyUserId();
    record.PeerID = sent ? receiver : giver;
    record.PeerNick = Str(sent ? receiverNick : giverNick);
    room_.GiftStatistic().Add(record, !sent);
    // The user's gift view is refreshed after each record.
    room_.Parts().Gifts().RefreshMyGifts();
}

void TRoomSinkAdapter::OnPrivateMicViewer(std::int32_t user, const char* nickName,
                                          std::uint16_t level, std::uint16_t second,
                                          std::uint16_t operation) {
    room_.Video().ViewerChanged(user, Str(nickName), level, second, operation);
}

void TRoomSinkAdapter::OnUserSeal(std::int32_t user, std::int32_t sealKey) {
    room_.Session().Roster().SetUserSeal(user, TfrmRoom::SealPicture(sealKey));
}

void TRoomSinkAdapter::OnShake() {
    room_.StartShake();
}

std::uint8_t TRoomSinkAdapter::IsTopGift(std::int32_t gift) {
    // The part's bool is turned into the 1/0 byte the engine takes.
    return room_.Parts().Gifts().IsTopGift(gift) ? 1 : 0;
}

const char* TRoomSinkAdapter::GetGiftUnit(std::int32_t gift) {
    // Returns the gifts part's pointer unchanged.
    return room_.Parts().Gifts().GiftUnit(gift);
}

void TRoomSinkAdapter::OnRankReset() {
    room_.Session().Roster().ResetCityRanks();
}

std::uint8_t TRoomSinkAdapter::IsMasked(std::int32_t maskKind) {
    // The part's bool is turned into the 1/0 byte the engine takes.
    return room_.Parts().Chat().IsMasked(maskKind) ? 1 : 0;
}
