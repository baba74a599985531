// The hall's answers without a socket.
#include <gtest/gtest.h>

#include "HallLogic.h"
#include "ServerConfig.h"
#include "VerifiedCredentials.h"
#include "common/Cipher.h"
#include "common/HallProtocol.h"
#include "storage/SqliteStorage.h"

namespace {

// The room-server entries a login gets from a service on this room port.
std::vector<std::string> RoomServerEntries(std::uint16_t roomPort) {
    ServerConfig config;
    config.passwordIterations = 1000;
    config.roomPort = roomPort;
    std::string error;
    auto db = OpenSqliteStorage(":memory:", config, &error);
    EXPECT_TRUE(db) << error;
    if (!db)
        return {};
    VerifiedCredentials credentials;
    HallLogic logic(*db, config, credentials);
    int failed = 0;
    const auto outcome = logic.Handle(
        RecordBytes(MakeLoginRequest("10003", Md5Hex("user123"), "user123", "", 0)), failed);
    const auto reply = DecodeLoginReply(outcome.reply);
    EXPECT_TRUE(reply);
    std::vector<std::string> entries;
    if (reply)
        for (const auto& entry : reply->RoomServers)
            if (!entry.Get().empty())
                entries.push_back(entry.Get());
    return entries;
}

}  // namespace

// Two services on one machine: the one off the usual room port names it.
TEST(HallLogic, RoomServerEntriesCarryAPortOffTheUsualOne) {
    EXPECT_EQ(RoomServerEntries(7410), (std::vector<std::string>{"127.0.0.1,0", "127.0.0.1,1"}));
    EXPECT_EQ(RoomServerEntries(7411),
              (std::vector<std::string>{"127.0.0.1:7411,0", "127.0.0.1:7411,1"}));
}
