/*
 * Tests TAudioSet over in-memory sound cards from cardmixer::Build. Each test builds a card, moves
 * the mixer into a TAudioSet, and keeps a reference or raw pointer to the TMemoryMixer to read
 * back every control value written. The tests cover the numbered volume lines, recognising a
 * stereo mix by name, the three recording modes with per-source mutes or a multiplexer, microphone
 * mutes and boost, and how the playback and recording lines are picked across devices. The last
 * test covers where the video device index and the mic mode are stored.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "av/AVUtils.h"
#include "av/AudioSet.h"
#include "av/MemoryMixer.h"
#include "av/tests/CardMixer.h"
#include "common/GbkText.h"
#include "common/IniFile.h"
#include "foundation/Globals.h"
#include "foundation/ProfileStore.h"

namespace {

using namespace cardmixer;

TEST(AudioSet, VolumeLinesReachTheirControls) {
    TIds ids{};
    auto mixer = Build({}, ids);
    TMemoryMixer& m = *mixer;
    TAudioSet set(std::move(mixer));
    EXPECT_EQ(set.GetVolume(0), 1000);
    EXPECT_EQ(set.GetVolume(1), 5000);
    EXPECT_EQ(set.GetVolume(2), 2000);
    EXPECT_EQ(set.GetVolume(3), 3000);
    EXPECT_EQ(set.GetVolume(4), 6000);
    EXPECT_EQ(set.GetVolume(5), 0);

    // Writing the master sets both of its channels.
    set.SetVolume(0, 40000);
    EXPECT_EQ(m.Values(ids.master), (std::vector<int>{40000, 40000}));
    set.SetVolume(4, 123);
    EXPECT_EQ(m.Values(ids.analog), (std::vector<int>{123}));
    // Channels that differ read as the louder one; a failing read as 0.
    m.Values(ids.master) = {100, 900};
    EXPECT_EQ(set.GetVolume(0), 900);
    // Break makes every read of the control fail.
    m.Break(ids.master);
    EXPECT_EQ(set.GetVolume(0), 0);
}

TEST(AudioSet, StereoMixIsRecognisedByItsName) {
    struct TCase {
        std::string name;
        bool recognised;
    };
    // Matching ignores case and also accepts GBK-encoded names; "Line In" and "Aux" are not
    // recognised.
    const TCase cases[] = {
        {"Stereo Mix", true},
        {"STEREO MIX", true},
        {Utf8ToGbk("立体声混音"), true},
        {Utf8ToGbk("您听到的声音"), true},
        {"What U Hear Mix", true},
        {"Line In", false},
        {"Aux", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(GbkToUtf8(c.name));
        TIds ids{};
        TCard card;
        card.analogName = c.name;
        // Build also places a plain "Line In" analog source before the named one, so FindSource
        // must go by name rather than by position.
        TAudioSet set(Build(card, ids));
        const TMixerLine* found = set.FindSource(set.RecordLine, kMixerSrcAnalog);
        EXPECT_EQ(found != nullptr, c.recognised);
        // Without a stereo mix, line 4 falls back to the recording master.
        EXPECT_EQ(set.GetVolume(4), c.recognised ? 6000 : 4000);
    }
    // Lower-casing leaves double-byte characters whole: 0x81 0x4D is one
    // character, not a lead byte and an "M".
    EXPECT_EQ(GbkLower("\x81\x4DIX"), "\x81\x4Dix");
}

TEST(AudioSet, ModesMuteSourcesOneByOne) {
    struct TCase {
        const char* mode;
        void (TAudioSet::*apply)();
        int recMicMute, analogMute, playMicMute;
    };
    const TCase cases[] = {
        {"music", &TAudioSet::SetMusicMode, 1, 0, 1},
        {"speak", &TAudioSet::SetSpeakMode, 0, 1, 0},
        {"karaoke", &TAudioSet::SetKaraokeMode, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        TIds ids{};
        auto mixer = Build({}, ids);
        TMemoryMixer& m = *mixer;
        TAudioSet set(std::move(mixer));
        (set.*c.apply)();
        EXPECT_EQ(m.Values(ids.recMicMute)[0], c.recMicMute);
        // Build starts the stereo mix muted, so music and karaoke modes have to write 0 to it
        // actively.
        EXPECT_EQ(m.Values(ids.analogMute)[0], c.analogMute);
        EXPECT_EQ(m.Values(ids.playMicMute)[0], c.playMicMute);
    }
}

TEST(AudioSet, AMultiplexerRecordsTheLastInputSwitchedOn) {
    struct TCase {
        const char* mode;
        void (TAudioSet::*apply)();
        std::vector<int> selected;  // Mic Capture, Line In, Stereo Mix
    };
    const TCase cases[] = {
        {"music", &TAudioSet::SetMusicMode, {0, 0, 1}},
        // Asks to mute the stereo mix too, which a multiplexer cannot do.
        {"speak", &TAudioSet::SetSpeakMode, {1, 0, 0}},
        {"karaoke", &TAudioSet::SetKaraokeMode, {0, 0, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        TIds ids{};
        TCard card;
        card.recordingMux = true;
        auto mixer = Build(card, ids);
        TMemoryMixer& m = *mixer;
        // The multiplexer starts on Line In, which no mode selects. A mode that leaves it
        // untouched would therefore fail every case.
        m.Values(ids.mux) = {0, 1, 0};
        TAudioSet set(std::move(mixer));
        (set.*c.apply)();
        // Exactly one input stays selected, namely the last one the mode switches on. Karaoke
        // turns on the microphone and then the mix, so only the mix is left.
        EXPECT_EQ(m.Values(ids.mux), c.selected);
        EXPECT_EQ(m.Values(ids.recMicMute)[0], 0) << "the multiplexer replaces per-source mutes";
    }
}

TEST(AudioSet, WithoutStereoMixMusicModeOnlyMutesTheMicrophones) {
    TIds ids{};
    TCard card;
    card.analogName = "Line In 2";
    auto mixer = Build(card, ids);
    TMemoryMixer& m = *mixer;
    TAudioSet set(std::move(mixer));
    set.SetMusicMode();
    EXPECT_EQ(m.Values(ids.recMicMute)[0], 1);
    EXPECT_EQ(m.Values(ids.playMicMute)[0], 1);
    // The name is not recognised as a stereo mix, so its mute stays at the 1 that Build gave it.
    EXPECT_EQ(m.Values(ids.analogMute)[0], 1) << "the unrecognised input is left as it was";
}

TEST(AudioSet, MutesAndBoost) {
    TIds ids{};
    auto mixer = Build({}, ids);
    TMemoryMixer& m = *mixer;
    TAudioSet set(std::move(mixer));
    set.SetMute(0, true);
    EXPECT_EQ(m.Values(ids.masterMute), (std::vector<int>{1, 1}));
    set.SetMute(1, true);
    set.SetMute(2, true);
    EXPECT_EQ(m.Values(ids.recMicMute)[0], 1);
    EXPECT_EQ(m.Values(ids.playMicMute)[0], 1);

    // The boost control holds {1, 0}, so only channel 0 is read.
    EXPECT_TRUE(set.GetMicBoost()) << "channel 0 decides";
    set.SetMicBoost(false);
    // Turning the boost off writes both channels.
    EXPECT_EQ(m.Values(ids.boost), (std::vector<int>{0, 0}));
    EXPECT_FALSE(set.GetMicBoost());
}

TEST(AudioSet, DestinationsComeFromTheFirstDeviceThatCompletesThePair) {
    TMemoryMixer* m = nullptr;
    auto mixer = std::make_unique<TMemoryMixer>();
    // The raw pointer is taken before the mixer is moved into TAudioSet, so the line lambda can
    // still create controls.
    m = mixer.get();
    auto line = [&](unsigned type, const char* name) {
        return TMixerLine{type, name, {m->MakeControl(T::Volume, {1})}, {}};
    };
    // Device A has speakers only, so it cannot supply a recording line.
    m->AddDevice({line(kMixerDstSpeakers, "A")});
    m->AddDevice({line(kMixerDstSpeakers, "B"), line(kMixerDstWaveIn, "C")});
    // D and E also form a complete pair but come later, so they are never chosen.
    m->AddDevice({line(kMixerDstSpeakers, "D"), line(kMixerDstWaveIn, "E")});
    TAudioSet set(std::move(mixer));
    ASSERT_TRUE(set.PlaybackLine && set.RecordLine);
    EXPECT_EQ(set.PlaybackLine->name, "B");
    EXPECT_EQ(set.RecordLine->name, "C");

    // No mixer at all: everything reads 0 and writes nothing.
    TAudioSet none(std::make_unique<TMemoryMixer>());
    EXPECT_EQ(none.GetVolume(0), 0);
    none.SetVolume(0, 1);
    none.SetKaraokeMode();
    EXPECT_FALSE(none.GetMicBoost());
}

TEST(AVUtils, VideoDeviceChoiceLivesInAVSetAndTheRegistry) {
    QTemporaryDir dir;
    const std::string savedAppDir = AppDir;
    AppDir = dir.path().toStdString() + "/";
    SetRegistryPathForTests(dir.path().toStdString() + "/registry.ini");
    // A fresh registry and folder give index 0 and Microphone mode.
    EXPECT_EQ(GetVideoDriverIndex(), 0);
    EXPECT_EQ(GetMicMode(), TMicMode::Microphone);
    SetVideoDriverIndex(2);
    SetMicMode(TMicMode::Both);
    EXPECT_EQ(GetVideoDriverIndex(), 2);
    EXPECT_EQ(GetMicMode(), TMicMode::Both);
    // Reading with -1 as the default proves the key was actually written, rather than returning
    // the default.
    EXPECT_EQ(IniFile(AppDir + "AVSet.ini").ReadInteger("AVSet", "VideoDrvIndex", -1), 2);
    EXPECT_EQ(ReadVideoDrvIndex(), 2);
    SetRegistryPathForTests("");
    AppDir = savedAppDir;
}

}  // namespace
