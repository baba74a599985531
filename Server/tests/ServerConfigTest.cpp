/*
 * Tests how command-line flags, the server.ini file in the data directory and built-in defaults
 * combine into a ServerConfig, which values are refused, and how the media relay takes its host
 * and port from the room service unless set apart. Password hashing and random passwords are
 * tested here too. ParseServerArgs returns an error text on failure and nothing on success.
 */
#include "ServerConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "PasswordHash.h"
#include "TestServer.h"

namespace {

// Puts a program name in front as argv[0], so each case lists only its flags.
std::optional<std::string> Parse(std::vector<const char*> args, ServerConfig& c) {
    args.insert(args.begin(), "ChatRoomServer");
    return ParseServerArgs(static_cast<int>(args.size()), args.data(), c);
}

}  // namespace

TEST(ServerConfig, FlagsOverrideTheConfigFileWhichOverridesDefaults) {
    auto dir = FreshDataDir("cfg");
    std::filesystem::create_directories(dir);
    // The temporary stream writes the file and closes it before parsing reads it.
    std::ofstream(dir / "server.ini") << "[server]\nhall-port=7500\nweb-port=7580\n"
                                         "max-connections=9\nhost=0.0.0.0\n";
    ServerConfig c;
    std::string d = dir.string();
    ASSERT_FALSE(Parse({"--data", d.c_str(), "--web-port", "8000"}, c));
    EXPECT_EQ(c.dataDir, d);
    EXPECT_EQ(c.hallPort, 7500);
    EXPECT_EQ(c.webPort, 8000);
    // Neither the file nor a flag sets the room port, so the default stays.
    EXPECT_EQ(c.roomPort, 7410);
    EXPECT_EQ(c.maxConnections, 9u);
    EXPECT_EQ(c.AdvertisedHost(), "127.0.0.1");

    // 70000 is above the largest port, and the error text names the key at fault.
    std::ofstream(dir / "server.ini") << "[server]\nhall-port=70000\n";
    ServerConfig bad;
    auto error = Parse({"--data", d.c_str()}, bad);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("hall-port"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(ServerConfig, MediaRelayFollowsTheRoomServiceUnlessSetApart) {
    ServerConfig c;
    c.host = "0.0.0.0";
    EXPECT_EQ(c.MediaHost(), "0.0.0.0");
    EXPECT_EQ(c.MediaAdvertisedHost(), "127.0.0.1");
    // With no media settings the port follows the room port, so a room port of 0 gives 0 as well.
    EXPECT_EQ(c.MediaPort(), 7420);
    c.roomPort = 0;
    EXPECT_EQ(c.MediaPort(), 0) << "tests: any free port";

    auto dir = FreshDataDir("cfg-media");
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "server.ini") << "[server]\nmedia-host=10.1.2.3\nmedia-port=9000\n";
    ServerConfig f;
    std::string d = dir.string();
    ASSERT_FALSE(Parse({"--data", d.c_str(), "--media-port", "0"}, f));
    EXPECT_EQ(f.MediaHost(), "10.1.2.3");
    // An explicit media host is both bound and advertised as given.
    EXPECT_EQ(f.MediaAdvertisedHost(), "10.1.2.3");
    EXPECT_EQ(f.MediaPort(), 0) << "a flag wins over the file";
    ServerConfig bad;
    EXPECT_TRUE(Parse({"--media-port", "65536"}, bad));
    std::filesystem::remove_all(dir);
}

TEST(ServerConfig, RefusesUnknownOrIncompleteFlags) {
    // These fail in turn for a missing value, a value that is not a number, an unknown flag, a
    // bare argument and a negative port.
    for (std::vector<const char*> args : {std::vector<const char*>{"--hall-port"},
                                          {"--hall-port", "x"},
                                          {"--port", "1"},
                                          {"positional"},
                                          {"--room-port", "-1"}}) {
        ServerConfig c;
        EXPECT_TRUE(Parse(args, c)) << args[0];
    }
    ServerConfig c;
    // A data directory without a server.ini is no error, and the host is taken as written.
    EXPECT_FALSE(Parse({"--data", "/nonexistent-dir-for-test", "--host", "::1"}, c));
    EXPECT_EQ(c.host, "::1");
}

TEST(PasswordHash, VerifiesOnlyTheSameSecret) {
    std::string h = HashPassword("e14fcd72fc01736928c70c08a0328de5", 1000);
    EXPECT_TRUE(VerifyPassword("e14fcd72fc01736928c70c08a0328de5", h));
    EXPECT_FALSE(VerifyPassword("e128ad21e312686f82f7e6b83ee49cb9", h));
    // Hashing the same secret twice gives different text because each hash is salted.
    EXPECT_NE(h, HashPassword("e14fcd72fc01736928c70c08a0328de5", 1000)) << "salted";
    // Empty, unknown, badly numbered, cut short and altered stored hashes all fail to verify.
    for (std::string bad :
         {std::string(), std::string("plain"), std::string("pbkdf2-sha256$x$00$00"),
          h.substr(0, h.size() - 2), "pbkdf2-sha256$0$" + h.substr(20)})
        EXPECT_FALSE(VerifyPassword("e14fcd72fc01736928c70c08a0328de5", bad)) << bad;
    auto p = RandomPassword(12);
    EXPECT_EQ(p.size(), 12u);
    // Two random passwords of the same length differ.
    EXPECT_NE(p, RandomPassword(12));
}
