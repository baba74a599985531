// Paid records of a room: gifts, cheques, points exchange and seals, and the
// balances they move. The ledger's desk (ledger/GiftDesk.h) checks, applies
// and answers them; RoomLedger.cpp gives it the rooms (Core::GiftRooms) and
// hands it each record with the sender and his room. The horn's debit stays
// in RoomChat.cpp.
#pragma once

namespace roomsvc {}  // namespace roomsvc
