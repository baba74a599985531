// The audio strip, the expert settings window and the video device window
// over an in-memory mixer and a made-up device list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include "av/AVUtils.h"
#include "av/AudioSet.h"
#include "av/ControlFrame.h"
#include "av/ExpertSettingsForm.h"
#include "av/RoomAVSettings.h"
#include "av/VideoWizzardForm.h"
#include "av/tests/CardMixer.h"
#include "common/IniFile.h"
#include "foundation/Globals.h"
#include "foundation/ProfileStore.h"
#include "testsupport/TestApplication.h"

namespace {

using namespace cardmixer;

// Returns the shared application object. Every widget test calls this first so that widgets can be
// created.
QApplication& App() {
    return TestApplication();
}

// Points the program folder and the registry at a fresh folder.
class TempAppDir {
  public:
    // dir_ is declared before saved_, so the temporary folder already exists when the constructor
    // body reads its path.
    TempAppDir() : saved_(AppDir) {
        AppDir = dir_.path().toStdString() + "/";
        SetRegistryPathForTests(AppDir + "registry.ini");
    }
    // The destructor body runs before the members are destroyed, so AppDir is restored before
    // QTemporaryDir removes the folder.
    ~TempAppDir() {
        SetRegistryPathForTests("");
        AppDir = saved_;
    }

  private:
    QTemporaryDir dir_;
    std::string saved_;
};

TEST(AudioStrip, SlidersStartAtTheMixerAndSteerIt) {
    App();
    TIds ids{};
    auto mixer = Build({}, ids);
    TMemoryMixer& m = *mixer;
    // The two microphone volumes now differ, so the send slider shows which of them it reads.
    m.Values(ids.playMic) = {7000};  // louder than the recording microphone (5000)
    TframeControl strip(nullptr, std::make_unique<TAudioSet>(std::move(mixer)));
    // Receive reads the master volume (1000). Send shows 7000, the louder of the two microphone
    // volumes.
    EXPECT_EQ(strip.trdVolumeRece->value(), 1000);
    EXPECT_EQ(strip.trdVolumeSend->value(), 7000);
    EXPECT_EQ(m.Writes(), 0) << "creating the strip changes nothing";

    // One send value is written to both the recording and the playback microphone.
    strip.trdVolumeSend->setValue(300);
    EXPECT_EQ(m.Values(ids.recMic)[0], 300);
    EXPECT_EQ(m.Values(ids.playMic)[0], 300);
    strip.trdVolumeRece->setValue(400);
    // The master is stereo, so both channels receive the value.
    EXPECT_EQ(m.Values(ids.master), (std::vector<int>{400, 400}));

    // The send button mutes both microphones. The receive button toggles the master mute on its
    // first click and off on its second.
    strip.btnVolumeSend->click();
    EXPECT_EQ(m.Values(ids.recMicMute)[0], 1);
    EXPECT_EQ(m.Values(ids.playMicMute)[0], 1);
    strip.btnVolumeRece->click();
    EXPECT_EQ(m.Values(ids.masterMute)[0], 1);
    strip.btnVolumeRece->click();
    EXPECT_EQ(m.Values(ids.masterMute)[0], 0);
}

TEST(ExpertSettings, ShowingReadsOnlyAndEachControlWritesItsLine) {
    App();
    TempAppDir appDir;
    TIds ids{};
    auto mixer = Build({}, ids);
    TMemoryMixer& m = *mixer;
    TfrmExpertSettings form(nullptr, std::make_unique<TAudioSet>(std::move(mixer)));
    form.show();
    EXPECT_EQ(m.Writes(), 0) << "showing changes neither a volume nor the boost";
    // Each slider starts at the value Build gave its control: master 1000, wave 3000, playback
    // microphone 2000, stereo mix 6000, recording microphone 5000.
    EXPECT_EQ(form.tbMasterVolume->value(), 1000);
    EXPECT_EQ(form.tbWaveVolume->value(), 3000);
    EXPECT_EQ(form.tbMicOutVolume->value(), 2000);
    EXPECT_EQ(form.tbStereoVolume->value(), 6000);
    EXPECT_EQ(form.tbMicInVolume->value(), 5000);
    // The boost box follows channel 0 of the boost control, which Build sets to 1.
    EXPECT_TRUE(form.crbMicPhoneIncrease->isChecked());
    EXPECT_TRUE(form.crbOK->isChecked());

    struct TCase {
        QSlider* slider;
        int control;
    };
    const TCase cases[] = {{form.tbMasterVolume, ids.master},
                           {form.tbWaveVolume, ids.wave},
                           {form.tbMicOutVolume, ids.playMic},
                           {form.tbStereoVolume, ids.analog},
                           {form.tbMicInVolume, ids.recMic}};
    // Pre-incrementing gives each slider a distinct value from 101 to 105, so wiring that is
    // crossed between two sliders would show up.
    int value = 100;
    for (const TCase& c : cases) {
        c.slider->setValue(++value);
        EXPECT_EQ(m.Values(c.control)[0], value);
    }
    form.crbMicPhoneIncrease->setChecked(false);
    EXPECT_EQ(m.Values(ids.boost)[0], 0);

    // Modes: the mixer and what the AV control will send.
    form.crbSong->setChecked(true);
    // Song mode mutes the recording microphone and stores StereoMix as the mode for the AV
    // control.
    EXPECT_EQ(m.Values(ids.recMicMute)[0], 1);
    EXPECT_EQ(GetMicMode(), TMicMode::StereoMix);
    // Say mode unmutes the microphone and mutes the stereo mix. OK mode then unmutes the mix as
    // well and stores Both.
    form.crbSay->setChecked(true);
    EXPECT_EQ(m.Values(ids.recMicMute)[0], 0);
    EXPECT_EQ(m.Values(ids.analogMute)[0], 1);
    EXPECT_EQ(GetMicMode(), TMicMode::Microphone);
    form.crbOK->setChecked(true);
    EXPECT_EQ(m.Values(ids.analogMute)[0], 0);
    EXPECT_EQ(GetMicMode(), TMicMode::Both);
}

TEST(ExpertSettings, MoreVolumeStartsTheSystemControlOnlyWhenInstalled) {
    App();
    TfrmExpertSettings form(nullptr, std::make_unique<TAudioSet>(std::make_unique<TMemoryMixer>()));
    std::vector<std::string> started;
    form.StartProgram = [&](const std::string& p) { started.push_back(p); };
    // The finder returns no path here, which must leave StartProgram uncalled.
    form.FindVolumeControl = [] { return std::string(); };
    form.MoreVolumeClick();
    EXPECT_TRUE(started.empty());
    form.FindVolumeControl = [] { return std::string("/usr/bin/pavucontrol"); };
    // A found path is passed unchanged to StartProgram, with no extra arguments.
    form.MoreVolumeClick();
    EXPECT_EQ(started, (std::vector<std::string>{"/usr/bin/pavucontrol"}));
}

TEST(VideoWizzard, ListsDevicesThenDisabledAndStoresTheChoice) {
    App();
    TempAppDir appDir;
    {
        // No camera: only "禁用", selected by the stored 0, stored as 0.
        TfrmVideoWizzard wizard(nullptr, {});
        ASSERT_EQ(wizard.cmbDevice->count(), 1);
        EXPECT_EQ(wizard.cmbDevice->currentText(), QString::fromUtf8("禁用"));
        wizard.OkClick();
        // With no camera, "禁用" is index 0, which is also the device count, so 0 is stored.
        EXPECT_EQ(GetVideoDriverIndex(), 0);
    }
    const std::vector<TVideoDevice> two = {{"Cam A", "/dev/video0"}, {"Cam B", "/dev/video2"}};
    // Stored before construction, so the new wizard opens on "Cam B".
    SetVideoDriverIndex(1);
    {
        TfrmVideoWizzard wizard(nullptr, two);
        ASSERT_EQ(wizard.cmbDevice->count(), 3);
        EXPECT_EQ(wizard.cmbDevice->currentIndex(), 1);
        wizard.cmbDevice->setCurrentIndex(2);
        // Cancel closes without storing, even though the selection was changed to "禁用".
        wizard.CancelClick();
        EXPECT_EQ(GetVideoDriverIndex(), 1) << "cancel stores nothing";
    }
    {
        TfrmVideoWizzard wizard(nullptr, two);
        wizard.cmbDevice->setCurrentIndex(2);
        wizard.OkClick();
        EXPECT_EQ(GetVideoDriverIndex(), 2) << "disabled is stored as the device count";
        // The same index is also readable straight from AVSet.ini.
        EXPECT_EQ(ReadVideoDrvIndex(), 2);
    }
    SetVideoDriverIndex(7);  // a device that has gone away
    TfrmVideoWizzard wizard(nullptr, two);
    // A stored 7 with two devices cannot select a device, and ChosenIndex maps it to the device
    // count, 2.
    EXPECT_EQ(wizard.ChosenIndex(), 2);
}

TEST(ExpertSettings, OpensOneVideoDeviceWindow) {
    App();
    TempAppDir appDir;
    TfrmExpertSettings form(nullptr, std::make_unique<TAudioSet>(std::make_unique<TMemoryMixer>()));
    // The window is created only on first use.
    EXPECT_EQ(form.VideoWizzard(), nullptr);
    form.OpenVideoClick();
    TfrmVideoWizzard* first = form.VideoWizzard();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    first->CancelClick();
    // After cancel, opening again reuses the same window object rather than building a second one.
    form.OpenVideoClick();
    EXPECT_EQ(form.VideoWizzard(), first);
    first->close();
}

// A room that only offers its window.
class TWindowOnlyRoom : public IRoomHost {
  public:
    // Parent for the settings window. The test checks that the window is created with this as its
    // parent.
    QWidget window;
    QWidget* Window() override { return &window; }
    IClientEngine* Engine() const override { return nullptr; }
    const TMyInfo* GetMyInfo() const override { return nullptr; }
    // A fixed user id, since there is no engine to ask.
    std::int32_t MyUserId() const override { return 10001; }
    void ShowSystemLine(const std::string&) override {}
    const std::string& PasswordDigest() const override { return digest_; }
    void SetPasswordDigest(const std::string&) override {}
    void PlacePart(TRoomPartPlace, QWidget*) override {}
    void UseChatPanes(THtmlChatView*, THtmlChatView*, THtmlChatEdit*, TRollingTipPanel*) override {}
    void ChangeFont(const std::string&) override {}
    void ShakeSomeBody() override {}

  private:
    // Held as a member so that PasswordDigest can return a reference.
    std::string digest_;
};

TEST(RoomAVSettings, TheRoomKeepsOneExpertSettingsWindow) {
    App();
    TWindowOnlyRoom room;
    TRoomAVSettings part(room);
    part.ShowExpertSettings();
    TfrmExpertSettings* first = part.Window();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), &room.window);
    first->close();
    // The window is only hidden by close(), so showing it again brings back the same object,
    // visible again.
    part.ShowExpertSettings();
    EXPECT_EQ(part.Window(), first);
    EXPECT_TRUE(first->isVisible());
}

}  // namespace
