// Paid records of a room: gifts, cheques, points exchange and seals, and the
// balances they move. Their handlers go here (the horn's debit in RoomChat.cpp
// joins them). Until then their codes are reserved: the room's record list
// (room::ClientRecords) leaves them out, so a client sending one loses its
// connection.
#pragma once

namespace roomsvc {}  // namespace roomsvc
