/*
 * Implements the send-side rules of the chat. TChatTargets keeps the partner list, the selected
 * index, the target id and nickname, and the whisper box consistent as partners are picked, added,
 * renamed and removed. TChatSendGate runs the pre-send checks against an injected millisecond
 * clock. PlanFrameSend reads the target state, so the partner must be settled before a send is
 * planned. The remaining functions pick refusal and horn outcomes by role, level and room
 * switches.
 */
#include "chat/ChatSendRules.h"

#include "chat/ChatFormat.h"
#include "chat/ChatTexts.h"
#include "common/Ranks.h"
#include "common/TextUtils.h"

// Entry 0 is everybody, matching the defaults selected_ = 0 and targetId_ = 0; RemoveChatTarget
// and SelectChatTarget both ignore id 0, so it stays first.
TChatTargets::TChatTargets() : targetNick_(GbkText("大家")) {
    entries_.push_back({0, GbkText("大家")});
}

// A linear search that returns the first match; SelectChatTarget only appends ids that are not
// already listed.
int TChatTargets::IndexOf(std::int32_t id) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].Id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Ignored while the box is disabled; UserSelected disables it only for everybody.
void TChatTargets::SetWhisperChecked(bool checked) {
    if (whisperEnabled_) {
        whisperChecked_ = checked;
    }
}

void TChatTargets::UserSelected(int index) {
    // An out-of-range index, -1 included, clears the selection: the target becomes -1 with an
    // empty nickname, which PlanFrameSend turns into the NoTarget notice.
    selected_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
    if (selected_ < 0) {
        targetId_ = -1;
        targetNick_.clear();
    } else {
        targetId_ = entries_[selected_].Id;
        targetNick_ = entries_[selected_].NickName;
    }
    // Enabled for a user and also for no selection (-1); only everybody disables and unchecks it.
    // Whispering() still needs targetId_ > 0.
    whisperEnabled_ = targetId_ != 0;
    if (!whisperEnabled_) {
        whisperChecked_ = false;
    }
}

void TChatTargets::SelectChatTarget(std::int32_t id, const std::string& nickName) {
    if (id == 0) {
        return;
    }
    // A new partner is listed only with a non-blank nickname. Otherwise selected_ becomes -1 while
    // targetId_ and targetNick_ still name the user.
    if (IndexOf(id) < 0 && !TrimBlanks(nickName).empty()) {
        entries_.push_back({id, nickName});
    }
    selected_ = IndexOf(id);
    targetId_ = id;
    targetNick_ = nickName;
}

void TChatTargets::RenameChatTarget(std::int32_t id, const std::string& nickName) {
    if (id == 0) {
        return;
    }
    const int index = IndexOf(id);
    // An unlisted id is ignored, even when it is the current target.
    if (index < 0) {
        return;
    }
    entries_[index].NickName = nickName;
    if (index == selected_) {
        targetNick_ = nickName;
    }
}

void TChatTargets::RemoveChatTarget(std::int32_t id) {
    if (id == 0) {
        return;  // everybody never leaves
    }
    const int index = IndexOf(id);
    // Falls back to everybody when the removed entry was selected, or when the id is unlisted and
    // nothing is selected.
    if ((index >= 0 && index == selected_) || (index < 0 && selected_ < 0)) {
        selected_ = 0;
        targetId_ = 0;
        targetNick_ = GbkText("大家");
    }
    if (index >= 0) {
        entries_.erase(entries_.begin() + index);
        // Later entries shift down, so the selection follows them: removing index 1 while 3 is
        // selected leaves 2.
        if (selected_ > index) {
            --selected_;
        }
    }
}

const std::string& SendRefusalText(TSendRefusal refusal) {
    // Static, so the returned reference outlives the call.
    static const std::string none;
    switch (refusal) {
        case TSendRefusal::ChatBanned:
            return GbkText("您在本房间被禁止发言，请联系房主或巡管申请解禁。");
        case TSendRefusal::VisitorTooEarly:
            return GbkText("游客进房间十秒后才能发言!");
        case TSendRefusal::TooFast:
            return GbkText("对不起，您说话太快了，请坐下来休息会！");
        default:
            return none;
    }
}

// Without a clock, the steady clock in milliseconds is used. Entry time is taken here, so the
// visitor wait applies before RoomEntered too.
TChatSendGate::TChatSendGate(TClock clock) : clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    enteredAt_ = clock_();
}

void TChatSendGate::RoomEntered() {
    enteredAt_ = clock_();
}

TSendRefusal TChatSendGate::Check(bool chatBanned, int role, int length, int maxLength) {
    const std::int64_t now = clock_();
    if (chatBanned) {
        return TSendRefusal::ChatBanned;
    }
    // The first refusal ends the check. Roles 0 and 1 wait 10 s: entered at 1000, a check at 10999
    // is refused, one at 11000 passes.
    if ((role == 0 || role == 1) && now - enteredAt_ <= 9999) {
        return TSendRefusal::VisitorTooEarly;
    }
    // A refused check never updates lastPass_, so pacing measures from the last pass. Length is
    // tested after pacing, so a too-long message is refused without recording time.
    if (lastPass_ && now - *lastPass_ < 300) {
        return TSendRefusal::TooFast;
    }
    if (length < 0) {
        return TSendRefusal::Unreadable;
    }
    if (length > maxLength) {
        return TSendRefusal::TooLong;
    }
    lastPass_ = now;
    return TSendRefusal::None;
}

TFrameSend PlanFrameSend(const std::string& body, const TChatTargets& targets) {
    TFrameSend plan;
    if (body.empty()) {
        return plan;
    }
    // -1 is UserSelected's no-selection state; everybody (0) and users go on.
    if (targets.TargetId() == -1) {
        plan.Kind = TFrameSend::TKind::NoTarget;
        plan.Notice = GbkText("请选择聊天对象！");
        return plan;
    }
    plan.Kind = TFrameSend::TKind::Send;
    plan.TargetId = targets.TargetId();
    plan.TargetNickName = targets.TargetNickName();
    // Taken from Whispering(), so a checked box is ignored for everybody.
    plan.Whisper = targets.Whispering();
    plan.EchoLine = FormatOwnEchoLine(plan.TargetId, plan.TargetNickName, plan.Whisper, body);
    return plan;
}

std::optional<std::string> ChatPermissionRefusal(const std::string& body, bool whisper,
                                                 bool allowPublicChat, bool allowPrivateChat,
                                                 int role) {
    // Tested before the role, so even the site master gets no value for a blank body.
    if (TrimBlanks(body).empty()) {
        return std::nullopt;
    }
    // The empty string means the message may go; this role skips the room's switches.
    if (role == rank::role::kSiteMaster) {
        return std::string();
    }
    if (whisper && !allowPrivateChat) {
        return GbkText("本房间不允许私聊！");
    }
    if (!whisper && !allowPublicChat) {
        return GbkText("本房间不允许公聊！");
    }
    return std::string();
}

const std::string& ConnectionLostText() {
    return GbkText("与房间的连接已断开，消息没有发出，请等待重新连接。");
}

const std::string& MemberNoticeText() {
    return GbkText(
        "<a href=\"\" target=\"_blank\">注册用户暂时无法使用此功能，请升级成VIP用户！</a>");
}

THornAction HornCommand(int level) {
    return IsMember(level) ? THornAction::OpenHornWindow : THornAction::MemberNotice;
}

// Roles at or below kService get the horn command directly, where level 1010 opens the window and
// 1009 gets the member notice.
THornAction HornButtonAction(int role, int level) {
    return role <= rank::role::kService ? HornCommand(level) : THornAction::OpenMenu;
}

std::optional<std::string> RoomNoticeRefusal(int role, bool allowRoomNotice) {
    if (role < rank::role::kRoomManager) {
        return GbkText("您没有发送临时公告的权限。");
    }
    // A room without notices still lets roles from kService up send them.
    if (!allowRoomNotice && role < rank::role::kService) {
        return GbkText("本房间目前不允许发送临时公告。");
    }
    return std::nullopt;
}
