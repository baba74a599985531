/*
 * Decides which room settings a role and level may change.
 */
#include "common/RoomSettingRights.h"

#include "common/Ranks.h"

namespace rank {

TRoomSettingRights RoomSettingRights(int role, int level) {
    TRoomSettingRights rights;
    // Below deputy nothing is granted. Super managers, supremes, city lords and city ladies lose
    // password, name and first-deputy rights.
    if (role < role::kDeputy)
        return rights;
    const bool limitedHead = level == level::kSuperManager || level == level::kSupreme ||
                             role == role::kCityLord || role == role::kCityLady;
    rights.AgentNumber = role == role::kSiteMaster;
    rights.Deputies12 = !limitedHead && role >= role::kOwner;
    rights.Deputies34 = true;
    rights.Password = !limitedHead;
    rights.RoomName = !limitedHead;
    rights.Other = true;
    return rights;
}

}  // namespace rank
