// Everything the service keeps, behind one object the program opens at start
// and hands to the hall, the web pages and the room service.
#pragma once

#include "storage/AccountStore.h"
#include "storage/Ledger.h"
#include "storage/RoomCatalog.h"
#include "storage/RoomStateStore.h"

class IStorage {
  public:
    virtual ~IStorage() = default;
    virtual IAccountStore& Accounts() = 0;
    virtual IRoomCatalog& Rooms() = 0;
    virtual IRoomStateStore& RoomState() = 0;
    virtual ILedger& Ledger() = 0;
};
