// Who may do what in a room. Every rule takes the ranks the service itself
// holds for the users (never what a client claims): `role` is the effective
// role, the higher of the account's role and the user's rank in the room
// (owner 50, deputy 49, room manager 30, temporary manager 29).
#pragma once

#include <cstdint>

#include "common/Ranks.h"

namespace roomsvc::rules {

using namespace rank::role;
using rank::level::kRich;
using rank::level::kSuperManager;

inline bool IsMember(int level) {
    return rank::IsMember(level);
}
// Member grades of the 10xx family at or above `grade`.
inline bool IsMemberGrade(int level, int grade) {
    return rank::IsMemberGrade(level, grade);
}
inline bool IsStarLevel(int level) {
    return rank::IsStarCode(level);
}

// The ranks the hall lets past room passwords and offers hidden entry.
inline bool IsPrivileged(int role, int level) {
    return rank::HasHiddenRight(role, level);
}
inline bool MayPassPassword(int role, int level) {
    return role >= kDeputy || IsPrivileged(role, level);
}
inline bool MayEnterHidden(int role, int level) {
    return IsPrivileged(role, level);
}
inline bool MayEnterClosed(int role) {
    return role >= kDeputy;
}
inline bool SeesHidden(int role) {
    return role == kService || role == kSiteMaster;
}

// Nobody acts on a user of the same or a higher rank.
inline bool Outranks(int actor, int target) {
    return actor > target;
}

inline bool MayPunish(int mode, int role, int level, int targetRole) {
    if (!Outranks(role, targetRole))
        return false;
    switch (mode) {
        case 1:
            return role >= kTempManager;
        case 2:
        case 4:
            return role >= kDeputy || (role >= kTempManager && IsMemberGrade(level, kSuperManager));
        case 3:
            return role >= kService;
        default:
            return false;
    }
}
inline bool MayBanChat(int role, int targetRole) {
    return role >= kTempManager && Outranks(role, targetRole);
}
inline bool MayAddTempManager(int role, int targetRole) {
    return role >= kRoomManager && targetRole < kTempManager;
}
inline bool MayRemoveTempManager(int role, int targetRole) {
    return role >= kRoomManager && targetRole == kTempManager;
}
// `ownerOrDeputy`: the owner or one of the first two deputies of the room.
inline bool MayAddRoomManager(int role, bool ownerOrDeputy, int targetRole) {
    return (rank::IsRoomHeadOrStaff(role) || ownerOrDeputy) && targetRole < kRoomManager;
}
inline bool MayCancelPublicMic(int role) {
    return role >= kRoomManager;
}
inline bool MayCancelPrivateMic(int role, int level) {
    return role >= kDeputy || IsMemberGrade(level, kRich) || IsStarLevel(level);
}
inline bool MayInvite(int kind, int role, int level) {
    if (kind == 1)
        return role >= kRoomManager;
    if (kind == 3)
        return role >= kDeputy || IsMemberGrade(level, kRich);
    return false;
}
inline bool MayQueryDetails(int role) {
    return role >= kService;
}
inline bool MayQueryIp(int role, int level) {
    return role > kDeputy || IsMemberGrade(level, kSuperManager);
}
inline bool MaySendRoomNotice(int role, bool roomAllows) {
    return role >= kRoomManager && (roomAllows || role >= kService);
}
inline bool MaySendSystemNotice(int role) {
    return role >= kService;
}
inline bool MayShake(int role) {
    return role >= kUnnamed10;
}
inline bool MayQueuePublicMic(int role, bool freeMic) {
    return freeMic || role >= kTempManager;
}
inline bool MayOpenPrivateMic(int role, int level, bool freeMic) {
    return freeMic || role >= kTempManager || IsMember(level);
}
// Type 2 is open to all, type 3 to members and managers; type 4 asks the holder.
inline bool MayWatchWithoutConsent(int micType, int role, int level) {
    if (micType == 2)
        return true;
    if (micType == 3)
        return IsMember(level) || role >= kTempManager;
    return false;
}
inline bool MayHorn(int level) {
    return IsMember(level);
}
inline bool MayDice(int level, bool roomAllows) {
    return roomAllows && IsMember(level);
}

}  // namespace roomsvc::rules
