// The entry storm's side of RoomLoad: the whole service as it is deployed
// (hall and rooms in one process, sharing the digests they found right, with
// the real password hashing), and the hall logins every user makes before
// entering a room.
#pragma once

#include <cstdint>
#include <string>

namespace storm {

// In the child process: the service on free loopback ports over a fresh data
// folder, with `users` accounts numbered from `firstUser` whose password
// digest is `digest`, hashed with `iterations` rounds. Writes the hall port,
// then the room port, to `portPipe`; runs until SIGTERM.
[[noreturn]] void RunService(int users, std::int32_t firstUser, const std::string& digest,
                             unsigned iterations, int portPipe);

struct Logins {
    int ok = 0, refused = 0, failed = 0;  // failed: no answer (connection, time-out)
    double seconds = 0;
};
// Logs accounts first .. first + count - 1 in to the hall, `parallel`
// connections at a time.
Logins HallLogins(std::uint16_t hallPort, std::int32_t first, int count, const std::string& digest,
                  int parallel);

}  // namespace storm
