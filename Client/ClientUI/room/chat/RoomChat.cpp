/*
 * Connects a room to its chat frame. The constructor builds the frame, places it in the room,
 * hands the frame's panes and editor to the room, fills the reply and colour-word menus, and binds
 * each frame callback to a member here. A message passes two checks. SendClick runs the send gate
 * against ban, role and length before the frame's own send step. SendChat, bound to the frame's
 * OnSendChat, applies the room's chat permissions before the engine gets the text. The horn,
 * room-notice and system-notice dialogs are made on first use and kept in QPointer fields, so a
 * destroyed one reads as null and is rebuilt.
 */
#include "room/chat/RoomChat.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "chat/ChatBoxes.h"
#include "chat/ChatCatalogues.h"
#include "chat/ChatFormat.h"
#include "chat/ChatTexts.h"
#include "chat/ChatViewFrame.h"
#include "chat/ColorWordManager.h"
#include "chat/EmotionForm.h"
#include "chat/EmotionManager.h"
#include "chat/HtmlChatEdit.h"
#include "chat/HtmlChatView.h"
#include "chat/IcoInfoForm.h"
#include "chat/LabaForm.h"
#include "chat/MaskOffSet.h"
#include "chat/MyInfoSetForm.h"
#include "chat/ReplyEditForm.h"
#include "chat/RollingTipPanel.h"
#include "chat/RoomNoticeForm.h"
#include "foundation/AppPaths.h"
#include "room/RoomClock.h"
#include "room/RoomForm.h"

TRoomChat::TRoomChat(IRoomHost& room)
    : room_(room),
      frame_(new TframeChatView(room.Window())),
      gate_([] { return RoomNow(); }),
      autoReplies_(TReply::kAuto),
      shortCuts_(TReply::kShortCut) {
    room.PlacePart(TRoomPartPlace::ChatFrame, frame_);
    room.UseChatPanes(frame_->hcvPublic, frame_->hcvPrivate, frame_->hceChat, frame_->pnlTop);

    autoReplies_.FillReplyMenu(frame_->popAutoReply);
    // The catalogue pointer may be null, and the menu then stays unfilled. The word files are
    // loaded only once, by whichever room first finds the catalogue unloaded.
    if (ColorWordCatalogue != nullptr) {
        if (!ColorWordCatalogue->Loaded())
            ColorWordCatalogue->LoadColorWords(ColorWordFolder());
        ColorWordCatalogue->FillColorWordMenu(frame_->popColorWord);
    }
    shortCuts_.FillReplyMenu(frame_->popShortCutReply);

    // The default edit step runs a modal editor parented to the room window. Callers test
    // EditReplies before using it because a test may clear or replace it.
    EditReplies = [this](TReply& store) {
        TfrmReplyEdit dialog(room_.Window());
        return dialog.EditReplies(store);
    };
    RunMyInfo = [](TfrmMyInfoSet& dialog, std::int32_t user, int face, const std::string& digest,
                   const std::string& nickName) {
        dialog.ShowMyInfo(user, face, digest, nickName);
    };

    TframeChatView& f = *frame_;
    f.OnSendClick = [this] { SendClick(); };
    f.OnSendChat = [this](std::int32_t to, const std::string& nick, bool whisper, bool autoReply,
                          const std::string& html) {
        SendChat(to, nick, whisper, autoReply, html);
    };
    f.OnChangeFont = [this](const std::string& font) { room_.ChangeFont(font); };
    f.OnSelectEmotion = [this](const QPoint& at) { SelectEmotion(at); };
    // The menu's item count is ignored here; only the clicked position matters.
    f.OnColorWordItem = [this](int position, int) { ColorWordChosen(position); };
    f.OnLaba = [this] { LabaClick(); };
    f.OnNotifyPopup = [this] { NotifyPopup(); };
    f.OnMiLaba = [this] { HornCommand(); };
    f.OnMiSendSystem = [this] { SendSystemClick(); };
    f.OnRoomNotice = [this] { RoomNoticeClick(); };
    f.OnShakeSomeBody = [this] { room_.ShakeSomeBody(); };
    f.OnBet = [this] { BetClick(); };
    f.OnFavorites = [this] { FavoritesClick(); };
    f.OnAutoReply = [this] { AutoReplyClick(); };
    f.OnAutoReplyItem = [this](int position, int count) { AutoReplyChosen(position, count); };
    f.OnShortCutReplyItem = [this](int position, int count) {
        ShortCutReplyChosen(position, count);
    };
    f.OnIcoInfo = [this] { IcoInfoClick(); };
}

// ---------------------------------------------------------------- chat part

void TRoomChat::SelectChatTarget(std::int32_t user, const std::string& nickName) {
    frame_->SelectChatTarget(user, nickName);
}

void TRoomChat::RenameChatTarget(std::int32_t user, const std::string& nickName) {
    frame_->RenameChatTarget(user, nickName);
}

void TRoomChat::RemoveChatTarget(std::int32_t user) {
    frame_->RemoveChatTarget(user);
}

std::pair<std::int32_t, std::string> TRoomChat::ChatTarget() {
    // Value-initialised, so the pair is 0 and empty unless the frame writes a target.
    std::pair<std::int32_t, std::string> target;
    frame_->GetChatTarget(target.first, target.second);
    return target;
}

void TRoomChat::FocusEditor() {
    frame_->hceChat->FocusEditor();
}

void TRoomChat::ApplyChatFont(const std::string& font) {
    frame_->ApplyChatFont(font);
}

void TRoomChat::RoomEntered() {
    gate_.RoomEntered();
}

bool TRoomChat::IsMasked(int maskKind) {
    return MaskSettings.IsKindMasked(static_cast<std::uint8_t>(maskKind));
}

std::optional<std::string> TRoomChat::ColorWordHtml(int number) {
    // Negative numbers are refused before any lookup. The catalogue is keyed by decimal text, so
    // 12 is looked up as "12".
    if (ColorWordCatalogue == nullptr || number < 0)
        return std::nullopt;
    const TColorWord* word = ColorWordCatalogue->Find(std::to_string(number));
    if (word == nullptr)
        return std::nullopt;
    return word->Html;
}

TfrmLaba* TRoomChat::HornWindow() const {
    return horn_;
}

TfrmRoomNotice* TRoomChat::RoomNoticeWindow() const {
    return roomNotice_;
}

TfrmSystemNotice* TRoomChat::SystemNoticeWindow() const {
    return systemNotice_;
}

std::int16_t TRoomChat::MyRole() const {
    const TMyInfo* me = room_.GetMyInfo();
    // Before entry GetMyInfo is null, so role and level read as 0 and every rank test sees the
    // lowest rank.
    return me != nullptr ? me->Role.Get() : 0;
}

std::int16_t TRoomChat::MyLevel() const {
    const TMyInfo* me = room_.GetMyInfo();
    return me != nullptr ? me->Level.Get() : 0;
}

void TRoomChat::MemberNotice() {
    room_.ShowSystemLine(MemberNoticeText());
}

// ---------------------------------------------------------------- sending

void TRoomChat::SendClick() {
    // Nothing can reach the room: no echo line, the text stays for later.
    if (!room_.InRoom()) {
        frame_->ShowSystemNotice(ConnectionLostText());
        return;
    }
    const TMyInfo* me = room_.GetMyInfo();
    // Without user info the user counts as not banned, and the gate decides on the remaining
    // inputs.
    const bool banned = me != nullptr && me->ChatBanned != 0;
    THtmlChatEdit* editor = frame_->hceChat;
    const TSendRefusal refusal =
        gate_.Check(banned, MyRole(), editor->MessageLength(), editor->MaxLength);
    switch (refusal) {
        case TSendRefusal::None:
            frame_->SendEditorMessage();
            return;
        case TSendRefusal::TooLong:
            ShowChatBox(room_.Window(), GbkText("您输入的字数超过最大字符限制！"), GbkText("错误"),
                        TBoxIcon::Error);
            return;
        case TSendRefusal::Unreadable:
            // A picture that is no emoticon: nothing leaves, the text stays.
            return;
        // Every other refusal becomes a notice in the frame, and the editor text is left for a
        // retry.
        default:
            frame_->ShowSystemNotice(SendRefusalText(refusal));
            return;
    }
}

void TRoomChat::SendChat(std::int32_t userIdTo, const std::string& nickNameTo, bool whisper,
                         bool autoReply, const std::string& html) {
    if (!room_.InRoom()) {
        // An automatic reply fails silently. Only a message the user typed shows the
        // connection-lost line.
        if (!autoReply)
            room_.ShowSystemLine(ConnectionLostText());
        return;
    }
    IClientEngine* engine = room_.Engine();
    const TRoomInfo* info = engine != nullptr ? engine->GetRoomInfo() : nullptr;
    // The result has three outcomes: no value means drop silently, an empty string means allowed,
    // and any other text is shown as the reason. Missing room info counts as both public and
    // private chat switched off.
    const std::optional<std::string> refusal =
        ChatPermissionRefusal(html, whisper, info != nullptr && info->AllowPublicChat != 0,
                              info != nullptr && info->AllowPrivateChat != 0, MyRole());
    if (!refusal) {
        return;
    }
    if (!refusal->empty()) {
        room_.ShowSystemLine(*refusal);
        return;
    }
    // The engine can be null while its module is reloaded, even when InRoom is overridden to say
    // true.
    if (engine != nullptr) {
        engine->SendChat(userIdTo, nickNameTo.c_str(), whisper ? 1 : 0, autoReply ? 1 : 0,
                         html.c_str());
    }
}

void TRoomChat::ChatToMe(std::int32_t user, const std::string& nickName) {
    // The reply is built in the editor's current font style. An empty body, for example with auto
    // reply off, sends nothing. Otherwise it goes out as a public line flagged as an auto reply,
    // so a failure stays silent.
    const std::string body = frame_->AutoReply.ReplyBody(frame_->hceChat->FontStyle);
    if (!body.empty()) {
        SendChat(user, nickName, false, true, body);
    }
}

// ---------------------------------------------------------------- toolbar

void TRoomChat::SelectEmotion(const QPoint& at) {
    TfrmEmotion* picker = SharedEmotionPicker();
    // The picker is shared between rooms, so the receiver is set again on each open so that the
    // choice comes back to this frame.
    picker->SetReceiver(frame_, [this](const std::string& file, const std::string& tab) {
        EmotionChosen(file, tab);
    });
    picker->ShowEmotionPicker(at);
}

void TRoomChat::EmotionChosen(const std::string& file, const std::string& tabNumber) {
    // The tab number is checked against role and level. A refused face leaves the editor
    // unchanged.
    if (!MayUseEmotion(MyRole(), MyLevel(), tabNumber)) {
        frame_->ShowSystemNotice(GbkText("您还不能发送会员表情，升级成VIP后才可以使用！"));
        return;
    }
    frame_->hceChat->InsertEmoticon(AppPath("emotions/"), file);
}

void TRoomChat::ColorWordChosen(int position) {
    IClientEngine* engine = room_.Engine();
    const TRoomInfo* info = engine != nullptr ? engine->GetRoomInfo() : nullptr;
    // A room whose info is not yet known is treated as having colour words switched off.
    if (info == nullptr || info->AllowColorWord == 0) {
        room_.ShowSystemLine(GbkText("本房间屏蔽了彩字功能。"));
        return;
    }
    // Menu positions count from 0 and codes from 1, so the first item sends code 1.
    frame_->SendRaw(ColorWordCode(position + 1));
}

void TRoomChat::LabaClick() {
    // Depending on rank, the button either opens the notify menu or goes straight to the horn
    // step.
    if (HornButtonAction(MyRole(), MyLevel()) == THornAction::OpenMenu) {
        frame_->Popup(frame_->popNotify);
        return;
    }
    HornCommand();
}

void TRoomChat::HornCommand() {
    // The :: qualifier calls the free function of the same name. Without it this member would call
    // itself.
    if (::HornCommand(MyLevel()) == THornAction::MemberNotice) {
        MemberNotice();
        return;
    }
    if (!horn_) {
        horn_ = new TfrmLaba(room_.Window());
        // The engine is looked up at send time, not when the dialog is made, because it can be
        // null or replaced while the dialog stays open.
        horn_->OnSendHorn = [this](const std::string& text, bool world) {
            if (IClientEngine* engine = room_.Engine())
                engine->SendHorn(text.c_str(), world ? 1 : 0);
        };
    }
    horn_->show();
    horn_->raise();
}

void TRoomChat::NotifyPopup() {
    frame_->miSendSystem->setVisible(SystemNoticeOffered(MyRole()));
}

void TRoomChat::SendSystemClick() {
    // This repeats the same role test that decides whether NotifyPopup shows the menu item.
    if (!SystemNoticeOffered(MyRole())) {
        return;
    }
    if (!systemNotice_) {
        systemNotice_ = new TfrmSystemNotice(room_.Window());
        systemNotice_->OnSendNotice = [this](const std::string& text) {
            if (IClientEngine* engine = room_.Engine())
                engine->SendSystemNotice(text.c_str());
        };
    }
    systemNotice_->show();
    systemNotice_->raise();
}

void TRoomChat::RoomNoticeClick() {
    IClientEngine* engine = room_.Engine();
    const TRoomInfo* info = engine != nullptr ? engine->GetRoomInfo() : nullptr;
    // A returned reason means refused. Unknown room info counts as room notices not allowed.
    if (auto refusal = RoomNoticeRefusal(MyRole(), info != nullptr && info->AllowRoomNotice != 0)) {
        frame_->ShowSystemNotice(*refusal);
        return;
    }
    if (!roomNotice_) {
        roomNotice_ = new TfrmRoomNotice(room_.Window());
        roomNotice_->OnSendNotice = [this](const std::string& text) {
            if (IClientEngine* e = room_.Engine())
                e->SendRoomNotice(text.c_str());
        };
    }
    roomNotice_->show();
    roomNotice_->raise();
}

void TRoomChat::BetClick() {
    // Non-members get the member notice instead of a dice throw.
    if (!IsMember(MyLevel())) {
        MemberNotice();
        return;
    }
    if (IClientEngine* engine = room_.Engine())
        engine->ThrowDice(1);
}

void TRoomChat::FavoritesClick() {
    if (IClientEngine* engine = room_.Engine())
        engine->AddFavoriteRoom();
}

void TRoomChat::AutoReplyClick() {
    // Only the button states that open the menu or switch the reply off need the button redrawn.
    switch (frame_->AutoReply.PressButton(MyLevel())) {
        case TAutoReplyState::TPress::MemberNotice:
            MemberNotice();
            return;
        case TAutoReplyState::TPress::OpenMenu:
            frame_->UpdateAutoReplyButton();
            frame_->Popup(frame_->popAutoReply);
            return;
        case TAutoReplyState::TPress::SwitchedOff:
            frame_->UpdateAutoReplyButton();
            return;
    }
}

void TRoomChat::AutoReplyChosen(int position, int count) {
    // The last menu item is the edit entry. With count 5, position 4 opens the editor and
    // positions 0 to 3 pick a reply. The menu and button are refreshed only after a confirmed
    // edit.
    if (position == count - 1) {
        if (EditReplies && EditReplies(autoReplies_)) {
            autoReplies_.FillReplyMenu(frame_->popAutoReply);
            frame_->UpdateAutoReplyButton();
        }
        return;
    }
    frame_->AutoReply.ChooseItem(position, autoReplies_);
    frame_->UpdateAutoReplyButton();
}

void TRoomChat::ShortCutReplyChosen(int position, int count) {
    if (position == count - 1) {
        if (EditReplies && EditReplies(shortCuts_)) {
            shortCuts_.FillReplyMenu(frame_->popShortCutReply);
        }
        return;
    }
    // The phrase replaces the editor contents and then goes through SendClick, so it meets the
    // same checks as typed text. If refused, it stays in the editor.
    frame_->hceChat->SetHtml(ExpandEmotionCodes(shortCuts_.GetReplyText(position)));
    SendClick();
}

void TRoomChat::IcoInfoClick() {
    TfrmIcoInfo dialog(room_.Window());
    // exec blocks until the dialog closes, and the dialog is destroyed when this method returns.
    dialog.exec();
}

void TRoomChat::ModifyInfoClick() {
    const TMyInfo* me = room_.GetMyInfo();
    // Before the room is entered there is nothing to show, so the button does nothing.
    if (me == nullptr) {
        return;
    }
    TfrmMyInfoSet dialog(room_.Window());
    dialog.OnResult = [this](const std::string& currentDigest, const std::string& nickName,
                             const std::string& newDigest, int face) {
        // The stored digest is renewed from the new one before the engine request goes out. The
        // request carries both the current and the new digest.
        std::string digest = room_.PasswordDigest();
        UpdatePasswordDigest(digest, newDigest);
        room_.SetPasswordDigest(digest);
        if (IClientEngine* engine = room_.Engine()) {
            engine->ModifyMyInfo(currentDigest.c_str(), nickName.c_str(), newDigest.c_str(), face);
        }
    };
    // With RunMyInfo cleared, the dialog is built but never shown, so OnResult cannot fire.
    if (RunMyInfo) {
        RunMyInfo(dialog, me->UserID.Get(), me->Face.Get(), room_.PasswordDigest(),
                  me->NickName.Get());
    }
}

// ---------------------------------------------------------------- install

std::unique_ptr<IRoomChatPart> MakeRoomChat(IRoomHost& room) {
    return std::make_unique<TRoomChat>(room);
}

TRoomChat* RoomChatOf(TfrmRoom& room) {
    // Yields null when the room's chat part is another implementation, such as TNullChatPart.
    return dynamic_cast<TRoomChat*>(&room.Parts().Chat());
}
