/*
 * Tests the server log: size-based rotation into numbered older files, and per-key limiting that
 * writes a line once per interval and later reports how many were dropped. Each test writes into
 * its own fresh directory and reads the files back whole.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ServerLog.h"
#include "TestServer.h"

namespace {

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the directory on construction and removes it with everything inside when the test ends.
struct LogDir {
    LogDir() : dir(FreshDataDir("log")) { std::filesystem::create_directories(dir); }
    ~LogDir() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

}  // namespace

TEST(ServerLog, RotatesBySizeKeepingTheNewestFiles) {
    LogDir d;
    auto path = d.dir / "server.log";
    {
        ServerLog log;
        ASSERT_TRUE(log.Open(path.string(), false));
        // Rotates past 300 bytes and keeps two older files, so a third never appears.
        log.SetRotation(300, 2);
        for (int i = 0; i < 40; ++i)
            log.Write("line " + std::to_string(i));
    }
    std::string current = Slurp(path);
    std::string older = Slurp(d.dir / "server.log.1");
    std::string oldest = Slurp(d.dir / "server.log.2");
    EXPECT_FALSE(std::filesystem::exists(d.dir / "server.log.3"));
    EXPECT_NE(current.find("line 39\n"), std::string::npos);
    EXPECT_EQ(current.find("line 0\n"), std::string::npos);
    for (const auto& f : {current, older, oldest})
        EXPECT_LT(f.size(), 300u + 64u);
    // Files follow each other without a gap: the last of .1 precedes the first of the current.
    auto lastOlder = std::stoi(older.substr(older.rfind("line ") + 5));
    auto firstCurrent = std::stoi(current.substr(current.find("line ") + 5));
    EXPECT_EQ(lastOlder + 1, firstCurrent);
}

TEST(ServerLog, LimitedLinesPassOncePerKeyAndCountTheRest) {
    LogDir d;
    auto path = d.dir / "server.log";
    ServerLog log;
    ASSERT_TRUE(log.Open(path.string(), false));
    log.SetLimitInterval(std::chrono::hours(1));
    for (int i = 0; i < 50; ++i)
        log.WriteLimited("10.0.0.1", "refused 10.0.0.1");
    log.WriteLimited("10.0.0.2", "refused 10.0.0.2");
    log.Write("unlimited");
    std::string text = Slurp(path);
    // The first and last matches fall at the same place only if the line appears once.
    EXPECT_EQ(text.find("refused 10.0.0.1"), text.rfind("refused 10.0.0.1"));
    EXPECT_NE(text.find("refused 10.0.0.2"), std::string::npos);
    EXPECT_NE(text.find("unlimited"), std::string::npos);

    // The window over, the next line tells how many were dropped.
    log.SetLimitInterval(std::chrono::milliseconds(0));
    // With a zero interval the window is over; the 49 lines dropped after the first one are
    // reported with this line.
    log.WriteLimited("10.0.0.1", "refused 10.0.0.1 again");
    EXPECT_NE(Slurp(path).find("refused 10.0.0.1 again (49 more like it not logged)"),
              std::string::npos);
}
