// Handlers of paid records (see RoomLedger.h); none yet.
#include "RoomLedger.h"
