// The hall's login against the reference service on free loopback ports,
// through the real socket module.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "RecordingHallView.h"
#include "TestServer.h"
#include "TestSupport.h"
#include "common/GbkText.h"
#include "common/NetUtils.h"
#include "session/HallConnection.h"
#include "session/HallSession.h"

namespace {

// Opens the hall connection once per test. A test may build several sessions over it, and each new
// one is attached in turn.
class HallLoginEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        UseBuiltProgramFolder();
        ASSERT_TRUE(server_.Ok());
        ASSERT_TRUE(connection_.Open(&app_)) << "socket module missing in " << AppDir;
    }

    // A session over `hosts` (all on the service's hall port).
    std::unique_ptr<THallSession> Session(std::vector<std::string> hosts) {
        std::string path = dir_.path().toStdString() + "/loginsl.dat";
        std::ofstream ini(path);
        ini << "[server]\nServerCount=" << hosts.size() << "\nServerPort=" << server_->HallPort()
            << "\n";
        for (std::size_t i = 0; i < hosts.size(); ++i)
            ini << "Server" << i + 1 << "=" << hosts[i] << "\n";
        ini.close();
        THallSession::TEnvironment env;
        // The path is captured by value, so the file is read again each time the session asks for
        // its servers.
        env.LoadServers = [path] { return LoadHallServerList(path, &ResolveHost); };
        env.ProgramVersion = 0x01000001;  // what the demo service requires
        // A fixed empty MAC and a constant tick count keep these inputs the same on every run.
        env.MacAddress = [] { return std::string(); };
        env.TickCount = [] { return 1; };
        auto session = std::make_unique<THallSession>(view_, &connection_, env);
        // Re-attaching routes the connection's events to the newest session from here on.
        connection_.Attach(session.get());
        session->LoadServerList();
        return session;
    }

    bool Login(THallSession& session, const char* account, const char* password) {
        view_.account = account;
        view_.password = password;
        // Clearing the events first means the checks see only this attempt.
        view_.events.clear();
        session.BeginLogin();
        // True once the session is no longer busy, whether the login was accepted or refused;
        // false only when ten seconds pass first.
        return app_.PumpUntil([&] { return !session.Busy(); }, std::chrono::seconds(10));
    }

    TestServer server_;
    TQueuedApplication app_;
    THallConnection connection_;
    QTemporaryDir dir_;
    RecordingHallView view_;
};

}  // namespace

TEST_F(HallLoginEndToEnd, AcceptsADemoAccountWithItsData) {
    auto session = Session({"127.0.0.1"});
    ASSERT_TRUE(Login(*session, "10001", "owner123"));
    EXPECT_EQ(view_.events, (std::vector<std::string>{"complete:0", "accepted"}));
    ASSERT_TRUE(view_.accepted);
    EXPECT_EQ(view_.accepted->UserNumber, 10001);
    // The nickname arrives as GBK and is converted before the compare.
    EXPECT_EQ(GbkToUtf8(view_.accepted->NickName), "室主小王");
    EXPECT_EQ(view_.accepted->Gold, 200000);
    EXPECT_EQ(view_.accepted->Role, 50);
    EXPECT_FALSE(session->RoomServers().empty());
    EXPECT_TRUE(session->LoggedIn());

    // By account name as well.
    auto byName = Session({"127.0.0.1"});
    ASSERT_TRUE(Login(*byName, "vip", "vip123"));
    ASSERT_TRUE(view_.accepted);
    EXPECT_EQ(view_.accepted->UserNumber, 10002);
}

TEST_F(HallLoginEndToEnd, WrongPasswordShowsTheServicesText) {
    auto session = Session({"127.0.0.1"});
    ASSERT_TRUE(Login(*session, "10001", "not-it"));
    ASSERT_EQ(view_.events.size(), 1u);
    // The error event carries the service's GBK text after the "error:" prefix, so the whole
    // string is converted.
    EXPECT_EQ(GbkToUtf8(view_.events[0]), "error:密码错误，请重新输入！");
    EXPECT_FALSE(session->LoggedIn());
    // The window is usable again: the next try logs in.
    ASSERT_TRUE(Login(*session, "10001", "owner123"));
    EXPECT_EQ(view_.events.back(), "accepted");
}

TEST_F(HallLoginEndToEnd, SkipsAServerThatRefuses) {
    // Nothing listens on 127.0.0.2 (the service binds 127.0.0.1 only).
    auto session = Session({"127.0.0.2", "127.0.0.1"});
    ASSERT_TRUE(Login(*session, "10003", "user123"));
    EXPECT_EQ(view_.events.back(), "accepted");
    // The refusing server has been dropped from the list, leaving only the one that answered.
    EXPECT_EQ(session->HallServers(), std::vector<std::string>{"127.0.0.1"});

    auto none = Session({"127.0.0.2"});
    ASSERT_TRUE(Login(*none, "10003", "user123"));
    // With the only server refusing, Login still returns true because the session stops being
    // busy; the single event is the no-server error.
    EXPECT_EQ(view_.events, std::vector<std::string>{"error:" + THallSession::TextNoServer()});
}
