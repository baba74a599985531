/*
 * Tests the AV show frame and the control strip against a recording fake of the AV control, plus
 * three pure helpers: rank icon paths, capture file names and mic state skin names. The fixture
 * points the frame's avngn at a TRecordingControl, so each test can compare the exact sequence of
 * engine calls as text. Other checks read the frame's public widgets, flags and callback members
 * directly. The final test leaves the control unset to check that the frame still behaves when
 * none is attached.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <set>

#include "av/AVCtrl2_TLB.h"
#include "av/AVShowFrame.h"
#include "av/ControlFrame.h"
#include "foundation/Globals.h"
#include "testsupport/TestApplication.h"

namespace {

// Records the calls the frame makes on its control.
class TRecordingControl : public IAVEngine {
  public:
    // One entry per call, formatted as "Name(args)", in the order the frame made them.
    std::vector<std::string> Calls;
    // The value Capture reports through saved. A test sets it to 0 to make a capture count as not
    // saved.
    std::int32_t CaptureAnswer = 1;

    // The fake serves no other interface, and the constant reference counts mean its lifetime is
    // that of the owning fixture.
    long QueryInterface(const TGuid&, void** object) override {
        *object = nullptr;
        return kE_NOINTERFACE;
    }
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }
    long StartAV(const char* address, std::uint16_t port, std::int32_t quality,
                 std::uint8_t local) override {
        // local is a uint8_t, which std::to_string promotes to int, so it prints as "0" or "1"
        // rather than as a character.
        Calls.push_back(std::string("StartAV(") + address + "," + std::to_string(port) + "," +
                        std::to_string(quality) + "," + std::to_string(local) + ")");
        return kS_OK;
    }
    long StopAV() override { return Log("StopAV()"); }
    long SetTuningA(std::int32_t v) override {
        return Log("SetTuningA(" + std::to_string(v) + ")");
    }
    long SetTuningB(std::int32_t v) override {
        return Log("SetTuningB(" + std::to_string(v) + ")");
    }
    long SetIdentity(std::uint32_t holder, std::uint32_t self) override {
        return Log("SetIdentity(" + std::to_string(holder) + "," + std::to_string(self) + ")");
    }
    long SetVideoDevice(std::int32_t index) override {
        return Log("SetVideoDevice(" + std::to_string(index) + ")");
    }
    long Reserved9() override { return Log("Reserved9()"); }
    long ShowVideo(std::int32_t on) override {
        return Log("ShowVideo(" + std::to_string(on) + ")");
    }
    long PlayAudio(std::int32_t on) override {
        return Log("PlayAudio(" + std::to_string(on) + ")");
    }
    long ZoomIn() override { return Log("ZoomIn()"); }
    long Capture(const char* path, std::int32_t* saved) override {
        Calls.push_back(std::string("Capture(") + path + ")");
        *saved = CaptureAnswer;
        return kS_OK;
    }

  private:
    // Shared by every call that needs only its name and numbers recorded; each always reports
    // kS_OK.
    long Log(const std::string& call) {
        Calls.push_back(call);
        return kS_OK;
    }
};

TEST(RankIcon, RoleThenMemberLevelThenRole) {
    struct TCase {
        std::uint16_t Role, Level;
        const char* Icon;
    };
    // The table fixes these outcomes: roles 49, 50, 100 and 30 pick their own icon even with a
    // member level set. With role 1, levels 1010 and 2030 pick the level's icon, but level 100
    // falls back to "1.gif". Role 0x100|200 equals 456, and it yields "200.gif".
    const TCase cases[] = {
        {50, 1060, "/app/Dat/50.gif"},  // owner roles win over a VIP level
        {49, 2012, "/app/Dat/49.gif"},
        {100, 1010, "/app/Dat/100.gif"},
        {0x100 | 200, 1010, "/app/Dat/200.gif"},  // low byte decides
        {1, 1010, "/app/Dat/1010.gif"},
        {1, 2030, "/app/Dat/2030.gif"},
        {1, 100, "/app/Dat/1.gif"},
        {30, 2500, "/app/Dat/30.gif"},
    };
    for (const TCase& c : cases) {
        // Names the failing case, because the loop shares one assertion.
        SCOPED_TRACE(c.Icon);
        EXPECT_EQ(RankIconPath("/app/", c.Role, c.Level), c.Icon);
    }
}

// count is both input and output. Each call advances it and also skips any name the exists
// callback reports as taken.
TEST(CaptureNames, CountOnPastTakenNames) {
    std::set<std::string> taken;
    auto exists = [&taken](const std::string& path) { return taken.count(path) != 0; };
    int count = 0;
    EXPECT_EQ(NextCapturePath("/c", 25, count, exists), "/c/25001.bmp");
    EXPECT_EQ(NextCapturePath("/c", 25, count, exists), "/c/25002.bmp");
    taken = {"/c/25003.bmp", "/c/25004.bmp"};
    // After 25002, count is 2. Names 25003 and 25004 are taken, so the call steps past both to
    // 25005 and leaves count at 5.
    EXPECT_EQ(NextCapturePath("/c", 25, count, exists), "/c/25005.bmp");
    EXPECT_EQ(count, 5);
    count = 999;
    // The counter follows the user id padded to three digits. Once it reaches 1000 it simply
    // grows, so user 7 gives "71000".
    EXPECT_EQ(NextCapturePath("/c", 7, count, exists), "/c/71000.bmp");
}

TEST(MicState, SkinsByMicType) {
    // Types -1 and 0 share one skin, types 1 to 4 each have their own, and 5 has none.
    EXPECT_EQ(MicStateSkinName(-1), "button_mic_state_-1");
    EXPECT_EQ(MicStateSkinName(0), "button_mic_state_-1");
    for (int type = 1; type <= 4; ++type) {
        EXPECT_EQ(MicStateSkinName(type), "button_mic_state_" + std::to_string(type));
    }
    EXPECT_EQ(MicStateSkinName(5), "");

    TestApplication();
    TframeControl strip;
    std::vector<int> modes;
    strip.OnMicRequest = [&modes](int mode) { modes.push_back(mode); };
    // Triggered in this order, the five items report modes 1, 2, 3, 4 and 0, so VIP1 sits between
    // N2 and N3.
    for (QAction* item : {strip.N1, strip.N2, strip.VIP1, strip.N3, strip.N4})
        item->trigger();
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 3, 4, 0}));
    strip.SetMicState(3);
    EXPECT_EQ(strip.MicStateSkin(), "button_mic_state_3");
    strip.SetMicState(9);  // no picture: the button keeps its state
    EXPECT_EQ(strip.MicStateSkin(), "button_mic_state_3");
    strip.SetMicState(0);
    EXPECT_EQ(strip.MicStateSkin(), "button_mic_state_-1");
}

class VideoFrameTest : public ::testing::Test {
  protected:
    // Every test gets a fresh frame whose engine calls go to control_.
    void SetUp() override {
        TestApplication();
        frame_ = std::make_unique<TframeAVShow>();
        frame_->avngn->SetControlForTests(&control_);
    }
    void TearDown() override {
        // The recorder is detached before the frame is destroyed, so the frame is torn down with
        // no control attached. control_ is declared first and would outlive frame_ in any case.
        frame_->avngn->SetControlForTests(nullptr);
        frame_.reset();
    }
    TRecordingControl control_;
    std::unique_ptr<TframeAVShow> frame_;
};

// The holder is user 25 with nick "a". The last argument is the flag that differs in the second
// call.
TEST_F(VideoFrameTest, StartsTuningFirstAndMutesOnlyTheOwnMicrophone) {
    frame_->StartShow(false, 25, "a", 1, 1010, 1, "10.0.0.1", 5000, 100, false);
    // Both tuning calls come before SetIdentity and StartAV, and audio is switched on last.
    EXPECT_EQ(control_.Calls,
              (std::vector<std::string>{"SetTuningA(2500)", "SetTuningB(2500)", "SetIdentity(25,0)",
                                        "StartAV(10.0.0.1,5000,100,0)", "PlayAudio(1)"}));
    EXPECT_TRUE(frame_->AudioOn);
    EXPECT_FALSE(frame_->btnAudioSwitch->isChecked());
    EXPECT_TRUE(frame_->btnGift1->isEnabled());
    EXPECT_FALSE(frame_->btnZoomIn->isHidden());
    EXPECT_TRUE(frame_->Timer1->isActive());

    control_.Calls.clear();
    // With the first and last flags set, StartAV receives local 1, audio is played as 0, and the
    // audio switch starts out checked.
    frame_->StartShow(true, 1000, "me", 1, 1010, 1, "10.0.0.1", 5000, 100, true);
    EXPECT_EQ(control_.Calls.back(), "PlayAudio(0)");
    EXPECT_EQ(control_.Calls[3], "StartAV(10.0.0.1,5000,100,1)");
    EXPECT_FALSE(frame_->AudioOn);
    EXPECT_TRUE(frame_->btnAudioSwitch->isChecked());

    // The switches flip the control.
    control_.Calls.clear();
    // Each switch inverts the current state. Audio was off, so it is played; video was shown, so
    // it is hidden and the background picture appears.
    frame_->btnAudioSwitchClick();
    frame_->btnVideoSwitchClick();
    EXPECT_EQ(control_.Calls, (std::vector<std::string>{"PlayAudio(1)", "ShowVideo(0)"}));
    EXPECT_FALSE(frame_->imgVideoBack->isHidden());
}

TEST_F(VideoFrameTest, AnEmptyFrameOffersNothing) {
    frame_->StartShow(false, 25, "a", 1, 1010, 1, "10.0.0.1", 5000, 100, false);
    // Clearing stops the engine and returns every field and button to the no-holder state checked
    // below.
    frame_->ClearShow();
    EXPECT_EQ(control_.Calls.back(), "StopAV()");
    EXPECT_EQ(frame_->ShownUserId, 0);
    EXPECT_EQ(frame_->MicType, -1);
    EXPECT_TRUE(frame_->btnZoomIn->isHidden());
    EXPECT_TRUE(frame_->btnCaptureVideo->isHidden());
    EXPECT_FALSE(frame_->btnGift1->isEnabled());
    EXPECT_FALSE(frame_->btnGift2->isEnabled());
    EXPECT_FALSE(frame_->Timer1->isActive());
    EXPECT_TRUE(frame_->lblName->text().isEmpty());

    // Switches and menu do nothing without a holder.
    control_.Calls.clear();
    frame_->btnAudioSwitchClick();
    frame_->btnVideoSwitchClick();
    frame_->btnVideoRecvMenuClick();
    EXPECT_TRUE(control_.Calls.empty());
    EXPECT_FALSE(frame_->popMenu->isVisible());
    int picked = 0;
    frame_->OnSelectUserToChat = [&picked](std::int32_t, const std::string&) { ++picked; };
    // SelectHolder does not call the callback when there is no holder.
    frame_->SelectHolder();
    EXPECT_EQ(picked, 0);
}

TEST_F(VideoFrameTest, MenuAndClicksNameTheHolder) {
    // The sixth argument, 2, is a mic type for which the popup hides N4.
    frame_->StartShow(false, 25, "a", 1, 1010, 2, "10.0.0.1", 5000, 100, false);
    frame_->popMenuPopup();
    EXPECT_FALSE(frame_->N4->isVisible());  // cancelling is for public mics
    frame_->MicType = 1;
    // The popup recomputes N4's visibility from MicType each time it opens, so changing the field
    // alone is enough.
    frame_->popMenuPopup();
    EXPECT_TRUE(frame_->N4->isVisible());

    std::vector<std::string> events;
    // Each recorder tags the event with a literal, whose storage lasts for the whole program,
    // followed by the user id and nick it receives.
    auto record = [&events](const char* what) {
        return [&events, what](std::int32_t user, const std::string& nick) {
            events.push_back(std::string(what) + std::to_string(user) + nick);
        };
    };
    frame_->OnSelectUserToChat = record("chat");
    frame_->OnSelectUserToGift = record("gift");
    frame_->OnFindUserInUserList = record("find");
    frame_->OnCancelMic = record("cancel");
    frame_->SelectHolder();
    frame_->N4->trigger();
    // SelectHolder alone produces the first three entries, and the N4 trigger produces the fourth.
    // Every entry names holder 25, "a".
    EXPECT_EQ(events, (std::vector<std::string>{"chat25a", "gift25a", "find25a", "cancel25a"}));

    std::int32_t gift = 0;
    frame_->OnGiveGift = [&gift](std::int32_t user) { gift = user; };
    frame_->btnGift1->click();
    EXPECT_EQ(gift, 25);
}

TEST_F(VideoFrameTest, CaptureReportsOnlySavedPictures) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // AppDir is a global, so it is redirected to a temporary folder for the duration of the test
    // and restored at the end.
    const std::string savedAppDir = AppDir;
    AppDir = dir.path().toStdString() + "/";
    CurrentUserId = "tester";
    frame_->StartShow(false, 25, "a", 1, 1010, 1, "10.0.0.1", 5000, 100, false);
    std::vector<std::string> paths;
    frame_->OnCaptureVideo = [&paths](const std::string& path) { paths.push_back(path); };
    frame_->btnCaptureVideoClick();
    control_.CaptureAnswer = 0;
    // The second capture reports saved = 0, so OnCaptureVideo is not called for it.
    frame_->btnCaptureVideoClick();
    ASSERT_EQ(paths.size(), 1u);
    // The path is built from AppDir, the current user id and the holder-based counter name, and
    // the folder is created as needed.
    EXPECT_EQ(paths[0], AppDir + "Users/tester/capture/25001.bmp");
    EXPECT_TRUE(QDir(QString::fromStdString(AppDir + "Users/tester/capture")).exists());
    // The counter advanced for the failed capture too, so the next name would be 25003.
    EXPECT_EQ(frame_->CaptureCount, 2);
    AppDir = savedAppDir;
}

TEST(VideoFrameWithoutModule, WorksAroundTheMissingControl) {
    TestApplication();
    TframeAVShow frame;
    // No control is attached here, so every engine call must fall through quietly.
    EXPECT_FALSE(frame.avngn->HasControl());
    frame.StartShow(false, 25, "a", 1, 1010, 1, "10.0.0.1", 5000, 100, false);
    EXPECT_EQ(frame.ShownUserId, 25);
    // Without a control a capture reports nothing saved.
    EXPECT_EQ(frame.avngn->Capture("/tmp/x.bmp"), 0);
    frame.ClearShow();
    // Clearing still shows the background picture even though no engine ran.
    EXPECT_FALSE(frame.imgVideoBack->isHidden());
}

}  // namespace
