/*
 * Finds the speaker and wave-in destination lines once, at construction, and keeps copies of them.
 * After that, every volume, mute, mode and boost call finds a source line and its control by type
 * and reads or writes it through the IMixer. A missing line or control makes a setter do nothing
 * and a getter return 0 or false. The three modes are only sequences of SetSourceMute calls.
 */
#include "av/AudioSet.h"

#include <algorithm>

#include "common/GbkText.h"

namespace {

// Returns the first control of that type. The pointer points into line.controls, so it stays valid
// only while that line object is kept.
const TMixerControl* ControlOf(const TMixerLine& line, TMixerControlType type) {
    for (const TMixerControl& c : line.controls) {
        if (c.type == type)
            return &c;
    }
    return nullptr;
}

// The words are converted to GBK to match the GBK names lowered in FindSource. The ASCII words are
// already lower-case, because GbkLower changes only single-byte letters.
std::vector<std::string> MakeStereoMixWords() {
    std::vector<std::string> words;
    for (const char* utf8 : {"stereo", "立体声", "您听到的声音", "混音", "混响", "mix", "合成"})
        words.push_back(Utf8ToGbk(utf8));
    return words;
}

}  // namespace

std::string GbkLower(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        // A lead byte with a byte after it skips that trail byte. A trail byte such as 0x41 ('A')
        // inside a double-byte character is therefore never lowered.
        if (IsGbkLeadByte(b) && i + 1 < out.size()) {
            ++i;
        } else if (b >= 'A' && b <= 'Z') {
            out[i] = char(b - 'A' + 'a');
        }
    }
    return out;
}

TAudioSet::TAudioSet() : TAudioSet(CreateSystemMixer()) {}

TAudioSet::TAudioSet(std::unique_ptr<IMixer> mixer)
    : StereoMixWords(MakeStereoMixWords()), mixer_(std::move(mixer)) {
    // Devices are scanned in order, and a later matching line overwrites an earlier one. Example:
    // device 0 has only speakers and device 1 has only wave-in; then playback comes from 0,
    // recording from 1, and the loop breaks after device 1.
    for (int device = 0; device < mixer_->DeviceCount(); ++device) {
        for (const TMixerLine& line : mixer_->Destinations(device)) {
            if (line.componentType == kMixerDstSpeakers)
                PlaybackLine = line;
            else if (line.componentType == kMixerDstWaveIn)
                RecordLine = line;
        }
        if (PlaybackLine && RecordLine)
            break;
    }
}

const TMixerLine* TAudioSet::FindSource(const std::optional<TMixerLine>& destination,
                                        unsigned componentType) const {
    if (!destination)
        return nullptr;
    for (const TMixerLine& source : destination->sources) {
        if (source.componentType != componentType || source.controls.empty())
            continue;
        // An analog source counts only if its lowered name contains a stereo-mix word. For
        // example, "Stereo Mix" becomes "stereo mix", which contains "stereo".
        if (componentType == kMixerSrcAnalog) {
            const std::string name = GbkLower(source.name);
            const bool stereoMix = std::any_of(
                StereoMixWords.begin(), StereoMixWords.end(),
                [&](const std::string& w) { return name.find(w) != std::string::npos; });
            if (!stereoMix)
                continue;
        }
        // The pointer points into destination->sources. It is valid only while that optional holds
        // the same line.
        return &source;
    }
    return nullptr;
}

const TMixerControl* TAudioSet::VolumeOf(int line) const {
    const TMixerLine* target = nullptr;
    switch (line) {
        case 0:
            target = PlaybackLine ? &*PlaybackLine : nullptr;
            break;
        case 1:
            target = FindSource(RecordLine, kMixerSrcMicrophone);
            // If the recording line has no microphone source, its own volume control is used
            // instead.
            if (target == nullptr && RecordLine)
                target = &*RecordLine;
            break;
        case 2:
            target = FindSource(PlaybackLine, kMixerSrcMicrophone);
            break;
        case 3:
            target = FindSource(PlaybackLine, kMixerSrcWaveOut);
            break;
        case 4:
            target = FindSource(RecordLine, kMixerSrcAnalog);
            if (target == nullptr && RecordLine)
                target = &*RecordLine;
            break;
        default:
            break;
    }
    return target ? ControlOf(*target, TMixerControlType::Volume) : nullptr;
}

int TAudioSet::GetVolume(int line) const {
    const TMixerControl* control = VolumeOf(line);
    std::vector<int> values;
    if (control == nullptr || !mixer_->Read(control->id, values) || values.empty())
        return 0;
    // Reports the loudest channel. For example, channel values {30000, 40000} give 40000.
    return *std::max_element(values.begin(), values.end());
}

void TAudioSet::WriteAll(const TMixerControl& control, int value) {
    // Writes the same value to every channel. A control with 0 or fewer channels still gets one
    // value.
    mixer_->Write(control.id, std::vector<int>(std::size_t(std::max(1, control.channels)), value));
}

void TAudioSet::SetVolume(int line, int value) {
    // Out-of-range input is clamped: 70000 is written as 65535 and -5 as 0.
    if (const TMixerControl* control = VolumeOf(line))
        WriteAll(*control, std::clamp(value, 0, 65535));
}

void TAudioSet::SetMute(int line, bool on) {
    switch (line) {
        case 0:
            if (PlaybackLine) {
                if (const TMixerControl* mute = ControlOf(*PlaybackLine, TMixerControlType::Mute))
                    WriteAll(*mute, on ? 1 : 0);
            }
            break;
        case 1:
            SetSourceMute(RecordLine, kMixerSrcMicrophone, on);
            break;
        case 2:
            SetSourceMute(PlaybackLine, kMixerSrcMicrophone, on);
            break;
        default:
            break;
    }
}

void TAudioSet::SetSourceMute(const std::optional<TMixerLine>& destination, unsigned componentType,
                              bool mute) {
    const TMixerLine* source = FindSource(destination, componentType);
    if (source == nullptr)
        return;
    // The multiplexer is looked up on the destination line, not on the source.
    const TMixerControl* mux = ControlOf(*destination, TMixerControlType::Mux);
    if (mux == nullptr) {
        if (const TMixerControl* m = ControlOf(*source, TMixerControlType::Mute))
            WriteAll(*m, mute ? 1 : 0);
        return;
    }
    // A multiplexer records one input: choosing one deselects the others,
    // and muting cannot be expressed.
    if (mute || mux->items.empty())
        return;
    // Matching is by exact name. Example: items {"Mic", "Stereo Mix"} with source "Stereo Mix"
    // write {0, 1}. If no item matches, all zeros are written.
    std::vector<int> select(mux->items.size(), 0);
    for (std::size_t i = 0; i < mux->items.size(); ++i)
        select[i] = mux->items[i] == source->name ? 1 : 0;
    mixer_->Write(mux->id, select);
}

// On a recording line with a multiplexer, only the unmute calls act. So music mode selects the
// stereo mix, speak mode selects the microphone, and karaoke mode selects the microphone and then
// the stereo mix, leaving the stereo mix selected.
void TAudioSet::SetMusicMode() {
    SetSourceMute(RecordLine, kMixerSrcMicrophone, true);
    SetSourceMute(RecordLine, kMixerSrcAnalog, false);
    SetSourceMute(PlaybackLine, kMixerSrcMicrophone, true);
}

void TAudioSet::SetSpeakMode() {
    SetSourceMute(RecordLine, kMixerSrcMicrophone, false);
    SetSourceMute(RecordLine, kMixerSrcAnalog, true);
    SetSourceMute(PlaybackLine, kMixerSrcMicrophone, false);
}

void TAudioSet::SetKaraokeMode() {
    SetSourceMute(RecordLine, kMixerSrcMicrophone, false);
    SetSourceMute(RecordLine, kMixerSrcAnalog, false);
    SetSourceMute(PlaybackLine, kMixerSrcMicrophone, false);
}

// Reads only the first channel of the OnOff control of the playback line's microphone source.
bool TAudioSet::GetMicBoost() const {
    const TMixerLine* mic = FindSource(PlaybackLine, kMixerSrcMicrophone);
    const TMixerControl* boost = mic ? ControlOf(*mic, TMixerControlType::OnOff) : nullptr;
    std::vector<int> values;
    return boost != nullptr && mixer_->Read(boost->id, values) && !values.empty() && values[0] != 0;
}

void TAudioSet::SetMicBoost(bool on) {
    const TMixerLine* mic = FindSource(PlaybackLine, kMixerSrcMicrophone);
    if (const TMixerControl* boost = mic ? ControlOf(*mic, TMixerControlType::OnOff) : nullptr)
        WriteAll(*boost, on ? 1 : 0);
}
