// A sound card laid out in memory as cards present themselves: speakers with
// wave and microphone sources, a recording line with microphone, line in and
// (maybe) stereo mix, per-source mutes or a multiplexer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "av/MemoryMixer.h"

namespace cardmixer {

using T = TMixerControlType;

// The defaults, used by Build({}, ids), describe a card with a stereo mix named "Stereo Mix", a
// stereo master at 1000, a recording microphone, and per-source mutes instead of a multiplexer.
struct TCard {
    bool recordingMux = false;
    std::string analogName = "Stereo Mix";
    std::vector<int> masterVolume = {1000, 1000};
    bool recordingMic = true;
};

// Control ids of the card built, to read back what was written.
struct TIds {
    // Build leaves recMic and recMicMute unset without a recording microphone, and mux unset
    // without a multiplexer. The tests value-initialise TIds so those fields read 0.
    int master, masterMute, wave, playMic, playMicMute, boost, recMaster, recMic, recMicMute,
        analog, analogMute, mux;
};

// Each id is read back right after its control is created, using back() on the list it was just
// pushed to.
inline std::unique_ptr<TMemoryMixer> Build(const TCard& card, TIds& ids) {
    auto mixer = std::make_unique<TMemoryMixer>();
    // Captures the mixer by reference so that each control is registered with it. Items name the
    // inputs of a multiplexer.
    auto c = [&](T type, std::vector<int> values, std::vector<std::string> items = {}) {
        return mixer->MakeControl(type, std::move(values), std::move(items));
    };
    TMixerLine speakers{
        kMixerDstSpeakers, "Speakers", {c(T::Volume, card.masterVolume), c(T::Mute, {0, 0})}, {}};
    ids.master = speakers.controls[0].id;
    ids.masterMute = speakers.controls[1].id;
    speakers.sources.push_back({kMixerSrcWaveOut, "Wave", {c(T::Volume, {3000, 3000})}, {}});
    ids.wave = speakers.sources.back().controls[0].id;
    speakers.sources.push_back({kMixerSrcMicrophone,
                                "Microphone",
                                {c(T::Volume, {2000}), c(T::Mute, {0}), c(T::OnOff, {1, 0})},
                                {}});
    ids.playMic = speakers.sources.back().controls[0].id;
    ids.playMicMute = speakers.sources.back().controls[1].id;
    ids.boost = speakers.sources.back().controls[2].id;

    TMixerLine recording{kMixerDstWaveIn, "Recording", {c(T::Volume, {4000, 4000})}, {}};
    ids.recMaster = recording.controls[0].id;
    // A source without controls never counts.
    recording.sources.push_back({kMixerSrcMicrophone, "Dead Microphone", {}, {}});
    if (card.recordingMic) {
        recording.sources.push_back(
            {kMixerSrcMicrophone, "Mic Capture", {c(T::Volume, {5000}), c(T::Mute, {0})}, {}});
        ids.recMic = recording.sources.back().controls[0].id;
        ids.recMicMute = recording.sources.back().controls[1].id;
    }
    // A plain analog input placed before the named one, so a lookup that took the first analog
    // source would find the wrong control.
    recording.sources.push_back(
        {kMixerSrcAnalog, "Line In", {c(T::Volume, {100}), c(T::Mute, {0})}, {}});
    recording.sources.push_back(
        {kMixerSrcAnalog, card.analogName, {c(T::Volume, {6000}), c(T::Mute, {1})}, {}});
    ids.analog = recording.sources.back().controls[0].id;
    ids.analogMute = recording.sources.back().controls[1].id;
    if (card.recordingMux) {
        recording.controls.push_back(
            c(T::Mux, {0, 0, 1}, {"Mic Capture", "Line In", card.analogName}));
        ids.mux = recording.controls.back().id;
    }
    // Both lines sit on one device, so that device alone completes the playback and recording
    // pair.
    mixer->AddDevice({speakers, recording});
    return mixer;
}

}  // namespace cardmixer
