/*
 * Builds and acts on the right-click menu for a user in the room. A table holds each item's object
 * name, caption and two further values, indexed by the TUserMenuItem ordinal. TUserMenuState::Open
 * recomputes visibility, enabling and some captions from a TUserMenuContext in numbered steps,
 * where later steps override earlier ones. SendUserMenuCommand turns a chosen item into the
 * matching IClientEngine call, using the same context. CheckShake decides whether a window shake
 * may be sent, and the two text helpers word the refusal or the confirmation.
 */
#include "room/users/UserActions.h"

#include <cstdio>

#include "common/Ranks.h"
#include "modules/ClientEngineInf.h"
#include "room/RoomTexts.h"

namespace {

using I = TUserMenuItem;
using namespace rank::role;
using rank::IsMemberGrade;
namespace level = rank::level;

// Entries are looked up by the enum's ordinal, so their order must follow TUserMenuItem exactly.
constexpr std::array<TUserMenuItemInfo, kUserMenuItemCount> kItems{{
    {"miAddMic", "邀请主持节目", 4, false},
    {"miAddRoomManager", "任命房间管理员", -1, false},
    {"miAddTmpManager", "任命临时管理员", 6, false},
    {"miInquiryIP", "查看用户IP", -1, false},
    {"miDropUser", "踢出房间", -1, false},
    {"miBlackUser", "加入黑名单", -1, false},
    {"miDropAndBalckUser", "踢出并拉黑房间", -1, false},
    {"miDropAndBlackIP", "踢出房间并封IP", -1, false},
    {"miCancelPriMic", "取消私麦主持", 5, false},
    {"miUserInfo", "查看详细资料", 1, false},
    {"miSelectGiveUser", "选中赠送用户", 0, true},
    {"miGiftAttachMessage", "发送赠言道具", -1, false},
    {"miGiveWorldGiftProp", "发送世界道具", -1, false},
    {"miSeal", "盖章", -1, false},
    {"miClearSeal", "清除印章", -1, false},
    {"miSelectToChat", "选中聊天对象", -1, false},
    {"miReqMic", "私麦视频连接", 2, false},
    {"miBanChat", "屏蔽房间禁言", 7, true},
    {"miAddVIPMic", "邀请VIP私麦", -1, false},
}};

// These items are shown only to users whose role is at least kTempManager.
constexpr std::array kAdminItems{I::AddMic,           I::AddRoomManager, I::AddTmpManager,
                                 I::InquiryIP,        I::DropUser,       I::BlackUser,
                                 I::DropAndBalckUser, I::DropAndBlackIP, I::CancelPriMic,
                                 I::UserInfo,         I::BanChat,        I::AddVIPMic};

constexpr std::array kOtherItems{I::SelectGiveUser, I::GiftAttachMessage, I::Seal,
                                 I::ClearSeal,      I::SelectToChat,      I::ReqMic};

}  // namespace

const TUserMenuItemInfo& UserMenuItemInfo(TUserMenuItem item) {
    return kItems[static_cast<std::size_t>(item)];
}

TUserMenuState::TUserMenuState() {
    for (std::size_t i = 0; i < kUserMenuItemCount; ++i) {
        items_[i].Caption = RoomText(kItems[i].Caption);
    }
    // Open never sets this item's Visible or Enabled, so it stays hidden for the life of the
    // state.
    At(I::GiveWorldGiftProp).Visible = false;
}

// The steps run in order, and each may undo an earlier one. For example, when opening one's own
// entry, step 8 enables InquiryIP, Seal and ClearSeal. Step 9 then sets Seal and ClearSeal again
// from the seal picture, and step 10 sets InquiryIP again from level and role.
void TUserMenuState::Open(const TUserMenuContext& c) {
    const bool self = c.TargetId == c.MyUserId;
    auto enable = [this](std::initializer_list<I> items, bool on) {
        for (I item : items)
            At(item).Enabled = on;
    };

    // 1, 2
    for (I item : kAdminItems)
        At(item).Visible = c.MyRole >= kTempManager;
    for (I item : kAdminItems)
        At(item).Enabled = true;
    for (I item : kOtherItems)
        At(item).Enabled = true;
    // 3
    if (c.TargetRole == kTempManager) {
        At(I::AddTmpManager).Caption = RoomText("取消临时管理员");
    } else if (c.TargetRole < kTempManager) {
        // A target role above kTempManager leaves the caption as the previous Open set it.
        At(I::AddTmpManager).Caption = RoomText("任命临时管理员");
    }
    At(I::AddTmpManager).Enabled = c.TargetRole <= kTempManager;
    // 4, 5
    At(I::BanChat).Caption =
        c.TargetChatBanned ? RoomText("取消房间禁言") : RoomText("添加房间禁言");
    // Mic value 1 switches this item to cancelling. Steps 6 onward enable the private-mic items
    // only for a mic value above 1.
    At(I::AddMic).Caption = c.TargetMic == 1 ? RoomText("取消主持节目") : RoomText("邀请主持节目");
    // 6
    enable({I::CancelPriMic, I::ReqMic}, c.TargetMic > 1);
    // 7
    At(I::UserInfo).Visible = c.MyRole >= kService;
    At(I::DropAndBlackIP).Visible = c.MyRole >= kService;
    // 8
    if (self) {
        for (I item : kAdminItems)
            At(item).Enabled = false;
        for (I item : kOtherItems)
            At(item).Enabled = false;
        enable({I::InquiryIP, I::UserInfo, I::Seal, I::ClearSeal}, true);
    }
    // 9
    At(I::Seal).Enabled = c.TargetSealPicture < 0;
    At(I::ClearSeal).Enabled = c.TargetSealPicture >= 0;
    // 10
    At(I::InquiryIP).Enabled = IsMemberGrade(c.MyLevel, level::kSuperManager) || c.MyRole > kDeputy;
    // 11, 12, 13
    if (c.MyRole < kTempManager) {
        // These role checks add up: a lower role falls under more of them and loses more items.
        enable({I::AddMic, I::CancelPriMic, I::AddTmpManager, I::BanChat, I::DropUser, I::BlackUser,
                I::DropAndBalckUser, I::DropAndBlackIP, I::AddVIPMic},
               false);
    }
    if (c.MyRole < kRoomManager) {
        enable({I::AddMic, I::CancelPriMic, I::AddTmpManager, I::BlackUser, I::DropAndBalckUser,
                I::DropAndBlackIP, I::AddVIPMic},
               false);
    }
    if (c.MyRole < kDeputy) {
        enable(
            {I::CancelPriMic, I::BlackUser, I::DropAndBalckUser, I::DropAndBlackIP, I::AddVIPMic},
            false);
    }
    // 14, 15, 16
    if (IsMemberGrade(c.MyLevel, level::kRich))
        enable({I::CancelPriMic, I::AddVIPMic}, true);
    // Member grades are checked after the role limits, so a grade can re-enable items that the
    // role turned off.
    if (IsMemberGrade(c.MyLevel, level::kSuperManager)) {
        enable({I::CancelPriMic, I::BlackUser, I::DropAndBalckUser, I::AddVIPMic}, true);
    }
    // After this, AddRoomManager is enabled for room heads or staff, the owner, and both deputies,
    // whatever the role checks decided.
    if (rank::IsStarCode(c.MyLevel))
        enable({I::CancelPriMic}, true);
    // 17
    At(I::AddRoomManager).Enabled = rank::IsRoomHeadOrStaff(c.MyRole) || c.MyUserId == c.OwnerId ||
                                    c.MyUserId == c.DeputyId1 || c.MyUserId == c.DeputyId2;
}

// Returns true only when an engine call was made. Items without a command fall to the default, and
// a target whose state does not fit the item also gives false.
bool SendUserMenuCommand(TUserMenuItem item, const TUserMenuContext& c, IClientEngine& engine) {
    const std::int32_t target = c.TargetId;
    switch (item) {
        case I::AddMic:
            if (c.TargetMic == 1) {
                engine.CancelMic(target);
            } else {
                engine.InviteToMic(1, target);
            }
            return true;
        case I::AddRoomManager:
            engine.AddRoomManager(target);
            return true;
        case I::AddTmpManager:
            // A target role above kTempManager sends nothing.
            if (c.TargetRole < kTempManager) {
                engine.AddTempManager(target);
                return true;
            }
            if (c.TargetRole == kTempManager) {
                engine.RemoveTempManager(target);
                return true;
            }
            return false;
        case I::InquiryIP:
            engine.QueryUserIP(target);
            return true;
        case I::DropUser:
            // Each of the four punish items passes its own code to PunishUser.
            engine.PunishUser(1, target);
            return true;
        case I::DropAndBalckUser:
            engine.PunishUser(2, target);
            return true;
        case I::DropAndBlackIP:
            engine.PunishUser(3, target);
            return true;
        case I::BlackUser:
            engine.PunishUser(4, target);
            return true;
        case I::CancelPriMic:
            engine.CancelMic(target);
            return true;
        case I::UserInfo:
            // Repeats the role threshold that Open uses to show this item, and never queries the
            // user's own details.
            if (c.MyRole >= kService && target != c.MyUserId) {
                engine.QueryUserDetails(target);
                return true;
            }
            return false;
        case I::ReqMic:
            engine.ConnectPrivateMic(target);
            return true;
        case I::BanChat:
            // The last argument is 0 to lift a ban already in place and 1 to set one.
            engine.SetBanChat(target, 2, kBanChatMilliseconds, c.TargetChatBanned ? 0 : 1);
            return true;
        case I::AddVIPMic:
            // No invitation is sent when the target's mic value is already 3.
            if (c.TargetMic != 3) {
                engine.InviteToMic(3, target);
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Checks run in order: role, then partner, then timing. With a last shake at 5000 ms, a try at
// 14000 is only 9000 ms later and is refused as TooSoon, while 15000 passes. A role of 9 or less
// is refused before the timing is looked at.
std::optional<TShakeRefusal> CheckShake(std::int16_t myRole, std::int32_t partnerId,
                                        std::int64_t now, std::optional<std::int64_t> lastShake) {
    if (myRole <= 9)
        return TShakeRefusal::NoRight;
    if (partnerId <= 0)
        return TShakeRefusal::NoPartner;
    if (lastShake && now - *lastShake < 10000)
        return TShakeRefusal::TooSoon;
    return std::nullopt;
}

// Any value not listed gets the too-often text.
const std::string& ShakeRefusalText(TShakeRefusal refusal) {
    switch (refusal) {
        case TShakeRefusal::NoRight:
            return RoomText("您没有发送窗口抖动的权限。");
        case TShakeRefusal::NoPartner:
            return RoomText("请选择一个有效用户。");
        case TShakeRefusal::TooSoon:
        default:
            return RoomText("您发送窗口抖动过于频繁，请稍候再发。");
    }
}

// Joins the nick and id as in "nick(1001)" between the two room texts.
std::string ShakeSentText(const std::string& partnerNick, std::int32_t partnerId) {
    return RoomText("您向") + partnerNick + "(" + std::to_string(partnerId) + ")" +
           RoomText("发送了一个窗口抖动。");
}
