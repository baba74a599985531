#include <gtest/gtest.h>

#include <QCoreApplication>

#include "room/RoomSession.h"
#include "room/tests/RoomFakeEngine.h"

namespace {

// The session's window, as lines of what it was asked.
class TRecordingView : public IRoomSessionView {
  public:
    std::vector<std::string> Calls;
    void ShowProgress(const char*) override {}
    void ShowSystemLine(const std::string& text) override { Calls.push_back("line " + text); }
    void StopVideo() override { Calls.push_back("stop video"); }
    void FinalDisconnection(const std::string& text) override { Calls.push_back("final " + text); }
};

class RoomSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RoomTestApp();
        EnterCount = 0;
        auto source = std::make_unique<TFakeEngineSource>(engine_);
        source_ = source.get();
        session_ = std::make_unique<TRoomSession>(std::move(source), view_);
        // The engine reports to nobody here: the test calls the session itself.
        ASSERT_TRUE(session_->Load(nullptr));
        engine_.SetMe(1000, "me", 1, 1010);
        session_->AddRoomServer(0x0100007F);
        session_->SetReconnectInterval(8000);
        session_->OpenRoom(88, 1000, false, 7, "digest", "pw");
        session_->Entered();
        session_->Roster().AddUser(25, "a", 1, 1010, 0, 0, 1, false, false, false, -1);
        engine_.Calls.clear();
    }

    TRecordingEngine engine_;
    TRecordingView view_;
    TFakeEngineSource* source_ = nullptr;
    std::unique_ptr<TRoomSession> session_;
};

}  // namespace

// The session alone, without a window: a lost connection empties the room,
// reloads the engine once its callback returned, and retries silently until
// the next entry, which counts.
TEST_F(RoomSessionTest, ReconnectingNeedsNoWindow) {
    session_->Disconnected("lost", 1);
    EXPECT_EQ(view_.Calls, (std::vector<std::string>{"stop video", "line lost"}));
    EXPECT_EQ(session_->Roster().FindUser(25), nullptr);
    EXPECT_EQ(session_->Engine(), nullptr);
    EXPECT_TRUE(session_->ReconnectTimer().isActive());
    EXPECT_FALSE(session_->EnterFailed("busy"));

    QCoreApplication::processEvents();
    EXPECT_EQ(engine_.Calls, (std::vector<std::string>{"CloseInstance()", "SetViewSink()"}));
    EXPECT_EQ(source_->Creates, 2);

    engine_.Calls.clear();
    session_->tmrReConnectTimer();
    EXPECT_EQ(engine_.CallsOf("EnterRoom"),
              (std::vector<std::string>{"EnterRoom(88,1000,pw,digest,7,0,1)"}));
    session_->Entered();
    EXPECT_FALSE(session_->Reconnecting());
    EXPECT_FALSE(session_->ReconnectTimer().isActive());
    EXPECT_EQ(EnterCount, 2);
    EXPECT_TRUE(session_->EnterFailed("refused"));
}

// A final disconnection leaves before the window's box; the close that
// follows leaves no second time, and once closing nothing more is reported.
TEST_F(RoomSessionTest, FinalDisconnectionLeavesOnceAndClosingSilencesTheEngine) {
    session_->Disconnected("kicked", 0);
    EXPECT_EQ(view_.Calls, (std::vector<std::string>{"stop video", "final kicked"}));
    session_->Close();
    EXPECT_EQ(engine_.CallsOf("LeaveRoom").size(), 1u);
    EXPECT_TRUE(session_->Closing());

    view_.Calls.clear();
    session_->Disconnected("lost", 1);
    EXPECT_TRUE(view_.Calls.empty());
    EXPECT_FALSE(session_->EnterFailed("refused"));
}
