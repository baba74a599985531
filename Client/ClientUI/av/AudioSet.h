// The audio settings over the mixer: the playback (speakers) and recording
// destination lines, five volume lines, three mute lines, the microphone
// boost and the three microphone modes.
//
// Volume lines: 0 playback master; 1 microphone of the recording line (else
// the recording line); 2 microphone of the playback line; 3 wave output of
// the playback line; 4 stereo mix of the recording line (else the recording
// line). Mute lines: 0 playback master; 1 recording microphone; 2 playback
// microphone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "av/Mixer.h"

class TAudioSet {
  public:
    // The system mixer.
    TAudioSet();
    explicit TAudioSet(std::unique_ptr<IMixer> mixer);

    int GetVolume(int line) const;
    void SetVolume(int line, int value);
    void SetMute(int line, bool on);
    // "放歌": only the stereo mix is recorded; "语音": only the microphone;
    // "卡拉OK": both.
    void SetMusicMode();
    void SetSpeakMode();
    void SetKaraokeMode();
    bool GetMicBoost() const;
    void SetMicBoost(bool on);

    const std::vector<std::string> StereoMixWords;
    std::optional<TMixerLine> PlaybackLine;
    std::optional<TMixerLine> RecordLine;

    // The source of `destination` of `componentType` with at least one
    // control (an analog one only when its name reads as a stereo mix).
    const TMixerLine* FindSource(const std::optional<TMixerLine>& destination,
                                 unsigned componentType) const;

  private:
    const TMixerControl* VolumeOf(int line) const;
    void SetSourceMute(const std::optional<TMixerLine>& destination, unsigned componentType,
                       bool mute);
    void WriteAll(const TMixerControl& control, int value);

    std::unique_ptr<IMixer> mixer_;
};

// Lower-cases the single-byte letters of a GBK text, leaving double-byte
// characters (whose second byte may look like a letter) alone.
std::string GbkLower(const std::string& text);
