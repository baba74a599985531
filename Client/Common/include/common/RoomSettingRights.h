// Which of a room's settings a rank may change. The owner's settings dialog
// enables its controls by these rights and the room service refuses the
// changes they do not allow, so a modified client gains nothing.
#pragma once

namespace rank {

struct TRoomSettingRights {
    bool AgentNumber = false;  // OwnerID
    bool Deputies12 = false;   // DeputyID1, DeputyID2
    bool Deputies34 = false;   // DeputyID3, DeputyID4
    bool Password = false;     // HasPassword, Password
    bool RoomName = false;
    // Gift speed, the nine switches, the greeting and the notices.
    bool Other = false;
};

// Owners and deputies (role 49 and above) open the settings; city lords
// and ladies (roles 100, 200) and the levels 1060 and 1070 may not touch the
// first deputies, the password or the name; deputies (below 50) not the
// first deputies; only the site master sets the agent number.
TRoomSettingRights RoomSettingRights(int role, int level);

}  // namespace rank
