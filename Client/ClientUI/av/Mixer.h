// The sound mixer as the audio settings see it: devices with destination
// lines (speakers, recording), each with its controls and its source lines.
// A control holds one value per channel (volume 0-65535, mute and on/off 0 or
// 1) or, for a multiplexer, one 0/1 per item. Names are GBK. Back ends: the
// system's (PulseAudio) and an in-memory one for tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

enum class TMixerControlType { Volume, Mute, OnOff, Mux };

// Component types of lines, with their mixer numbers.
inline constexpr unsigned kMixerDstSpeakers = 4;
inline constexpr unsigned kMixerDstWaveIn = 7;
inline constexpr unsigned kMixerSrcMicrophone = 4099;
inline constexpr unsigned kMixerSrcWaveOut = 4104;
inline constexpr unsigned kMixerSrcAnalog = 4106;

struct TMixerControl {
    int id = 0;
    TMixerControlType type = TMixerControlType::Volume;
    int channels = 1;
    std::vector<std::string> items;  // multiplexer items: source line names
};

struct TMixerLine {
    unsigned componentType = 0;
    std::string name;
    std::vector<TMixerControl> controls;
    std::vector<TMixerLine> sources;  // destination lines only
};

class IMixer {
  public:
    virtual ~IMixer() = default;
    virtual int DeviceCount() const = 0;
    virtual std::vector<TMixerLine> Destinations(int device) const = 0;
    // False when the control cannot be read or written.
    virtual bool Read(int controlId, std::vector<int>& values) const = 0;
    virtual bool Write(int controlId, const std::vector<int>& values) = 0;
};

// The system's mixer; an empty one (no devices) when the sound server is not
// reachable.
std::unique_ptr<IMixer> CreateSystemMixer();
