// The system mixer on PulseAudio (which PipeWire also serves). One device
// with the two destination lines the audio settings look for:
// - speakers: the default sink (volume, mute), with this program's own
//   playback streams as the wave output and the default source as the
//   microphone (sound servers have no analog path from microphone to
//   speakers, so both microphone lines steer the one microphone);
// - recording: the default source (volume), with the microphone and, as the
//   stereo mix, the monitor of the default sink (what the speakers play).
// No microphone boost control: the servers have none.
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>

#include "av/Mixer.h"
#include "common/GbkText.h"

namespace {

// The id order carries meaning: ids up to kSinkMute act on the default sink, ids from
// kMonitorVolume up act on the sink's monitor source, and the rest act on the default source,
// except the two stream ids, which are handled before that split.
enum TControlId {
    kSinkVolume = 1,
    kSinkMute,
    kStreamVolume,
    kStreamMute,
    kSourceVolume,
    kSourceMute,
    kMonitorVolume,
    kMonitorMute,
};

// PA_VOLUME_NORM maps to 65535 and anything louder clamps there; the 64-bit product cannot
// overflow. For example, PA_VOLUME_NORM/2 gives 65535/2, which is 32767 after integer division.
int ToMixer(pa_volume_t v) {
    return int(std::min<std::uint64_t>(65535, std::uint64_t(v) * 65535 / PA_VOLUME_NORM));
}
// Inverse of ToMixer: negative input becomes 0, 65535 gives exactly PA_VOLUME_NORM, and larger
// input goes beyond it.
pa_volume_t ToPulse(int v) {
    return pa_volume_t(std::uint64_t(std::max(0, v)) * PA_VOLUME_NORM / 65535);
}

// A snapshot of one sink or source, fetched anew on each query; found stays false when the lookup
// returns no device.
struct TDeviceState {
    std::string name;
    std::string description;
    std::string monitor;  // sinks: their monitor source
    pa_cvolume volume{};
    bool mute = false;
    bool found = false;
};

class TPulseMixer final : public IMixer {
  public:
    // Connects without autospawning a server, then runs the main loop one blocking iteration at a
    // time until the context is ready or fails. On failure ready_ stays false, so the object acts
    // as a mixer with no devices.
    TPulseMixer() {
        loop_ = pa_mainloop_new();
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "ChatRoom mixer");
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                ready_ = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || pa_mainloop_iterate(loop_, 1, nullptr) < 0)
                break;
        }
    }
    // Disconnects before dropping the context, and frees the loop last because the context was
    // made on its API.
    ~TPulseMixer() override {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_mainloop_free(loop_);
    }

    int DeviceCount() const override { return ready_ ? 1 : 0; }

    // Queries the server on every call, so the tree follows the current default devices;
    // const_cast is needed because the queries run the main loop.
    std::vector<TMixerLine> Destinations(int device) const override {
        if (!ready_ || device != 0)
            return {};
        auto* self = const_cast<TPulseMixer*>(this);
        const TDeviceState sink = self->Sink(), source = self->Source(false),
                           monitor = self->Source(true);
        auto control = [](int id, TMixerControlType type, int channels) {
            TMixerControl c;
            c.id = id;
            c.type = type;
            c.channels = channels;
            return c;
        };
        // The same microphone line, with the same control ids, goes under both destinations, so
        // changing it from either place steers the default source; without a default source it has
        // no controls.
        TMixerLine mic{kMixerSrcMicrophone, Utf8ToGbk("麦克风"), {}, {}};
        if (source.found)
            mic.controls = {
                control(kSourceVolume, TMixerControlType::Volume, source.volume.channels),
                control(kSourceMute, TMixerControlType::Mute, 1)};
        TMixerLine speakers{
            kMixerDstSpeakers, Utf8ToGbk(sink.found ? sink.description : "扬声器"), {}, {}};
        if (sink.found)
            speakers.controls = {
                control(kSinkVolume, TMixerControlType::Volume, sink.volume.channels),
                control(kSinkMute, TMixerControlType::Mute, 1)};
        // The wave output line is always listed; its controls act on this process's streams
        // through stored values, not on a device.
        speakers.sources.push_back(TMixerLine{kMixerSrcWaveOut,
                                              Utf8ToGbk("本程序的声音"),
                                              {control(kStreamVolume, TMixerControlType::Volume, 1),
                                               control(kStreamMute, TMixerControlType::Mute, 1)},
                                              {}});
        speakers.sources.push_back(mic);
        TMixerLine recording{kMixerDstWaveIn, Utf8ToGbk("录音"), {}, {}};
        if (source.found)
            recording.controls = {
                control(kSourceVolume, TMixerControlType::Volume, source.volume.channels)};
        recording.sources.push_back(mic);
        if (monitor.found) {
            // Only the monitor's description is converted to GBK; the surrounding ASCII text is
            // already valid in it.
            recording.sources.push_back(TMixerLine{
                kMixerSrcAnalog,
                "Stereo Mix (" + Utf8ToGbk(monitor.description) + ")",
                {control(kMonitorVolume, TMixerControlType::Volume, monitor.volume.channels),
                 control(kMonitorMute, TMixerControlType::Mute, 1)},
                {}});
        }
        return {speakers, recording};
    }

    // Stream controls answer from the stored values without asking the server, so they read back
    // the last written value even when no stream exists.
    bool Read(int id, std::vector<int>& values) const override {
        if (!ready_)
            return false;
        auto* self = const_cast<TPulseMixer*>(this);
        if (id == kStreamVolume || id == kStreamMute) {
            values = {id == kStreamVolume ? streamVolume_ : int(streamMute_)};
            return true;
        }
        // kSinkVolume and kSinkMute read the sink, kMonitorVolume and kMonitorMute read the
        // monitor, and kSourceVolume and kSourceMute read the default source.
        const TDeviceState d = id <= kSinkMute ? self->Sink() : self->Source(id >= kMonitorVolume);
        if (!d.found)
            return false;
        values.clear();
        if (id == kSinkMute || id == kSourceMute || id == kMonitorMute) {
            values.push_back(d.mute ? 1 : 0);
        } else {
            // One 0-65535 value per channel; for example, a stereo sink at normal volume gives
            // {65535, 65535}.
            for (int c = 0; c < d.volume.channels; ++c)
                values.push_back(ToMixer(d.volume.values[c]));
        }
        return true;
    }

    // Each write looks the device up again, so it targets whatever is default at that moment, and
    // it blocks until the request completes.
    bool Write(int id, const std::vector<int>& values) override {
        if (!ready_ || values.empty())
            return false;
        if (id == kStreamVolume || id == kStreamMute) {
            (id == kStreamVolume ? streamVolume_ : streamMute_) = values[0];
            return ApplyToOwnStreams();
        }
        const bool sink = id <= kSinkMute;
        const TDeviceState d = sink ? Sink() : Source(id >= kMonitorVolume);
        if (!d.found)
            return false;
        pa_operation* op = nullptr;
        if (id == kSinkMute || id == kSourceMute || id == kMonitorMute) {
            op = sink ? pa_context_set_sink_mute_by_name(context_, d.name.c_str(), values[0] != 0,
                                                         nullptr, nullptr)
                      : pa_context_set_source_mute_by_name(context_, d.name.c_str(), values[0] != 0,
                                                           nullptr, nullptr);
        } else {
            // Starting from the current volume keeps the device's channel count. When fewer values
            // than channels are given, the last one fills the rest: {40000} on a stereo sink sets
            // both channels to 40000. values is known not to be empty here.
            pa_cvolume v = d.volume;
            for (int c = 0; c < v.channels; ++c)
                v.values[c] =
                    ToPulse(values[std::min<std::size_t>(std::size_t(c), values.size() - 1)]);
            op = sink ? pa_context_set_sink_volume_by_name(context_, d.name.c_str(), &v, nullptr,
                                                           nullptr)
                      : pa_context_set_source_volume_by_name(context_, d.name.c_str(), &v, nullptr,
                                                             nullptr);
        }
        return Wait(op);
    }

  private:
    // Blocks by iterating the main loop until the operation stops running, so any callback has run
    // before the caller reads its results if the server answered. A null operation, meaning the
    // request could not be issued, is the only false result.
    bool Wait(pa_operation* op) {
        if (op == nullptr)
            return false;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            if (pa_mainloop_iterate(loop_, 1, nullptr) < 0)
                break;
        }
        pa_operation_unref(op);
        return true;
    }

    // Default sink and source names, left empty when the server info cannot be fetched; the
    // callback writes into the local pair while Wait keeps it in scope.
    std::pair<std::string, std::string> Defaults() {
        std::pair<std::string, std::string> names;
        Wait(pa_context_get_server_info(
            context_,
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* out = static_cast<std::pair<std::string, std::string>*>(data);
                if (info != nullptr) {
                    out->first = info->default_sink_name ? info->default_sink_name : "";
                    out->second = info->default_source_name ? info->default_source_name : "";
                }
            },
            &names));
        return names;
    }

    // Two round trips: first the default name, then the sink's details. The description falls back
    // to the internal name, and the monitor name is kept for Source(true).
    TDeviceState Sink() {
        TDeviceState d;
        d.name = Defaults().first;
        Wait(pa_context_get_sink_info_by_name(
            context_, d.name.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* out = static_cast<TDeviceState*>(data);
                if (eol == 0 && info != nullptr) {
                    out->description = info->description ? info->description : info->name;
                    out->monitor = info->monitor_source_name ? info->monitor_source_name : "";
                    out->volume = info->volume;
                    out->mute = info->mute != 0;
                    out->found = true;
                }
            },
            &d));
        return d;
    }

    // The monitor case asks for the sink first to learn its monitor's name, which makes three
    // round trips. An empty name returns not-found without a query.
    TDeviceState Source(bool monitor) {
        TDeviceState d;
        d.name = monitor ? Sink().monitor : Defaults().second;
        if (d.name.empty())
            return d;
        Wait(pa_context_get_source_info_by_name(
            context_, d.name.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                auto* out = static_cast<TDeviceState*>(data);
                if (eol == 0 && info != nullptr) {
                    out->description = info->description ? info->description : info->name;
                    out->volume = info->volume;
                    out->mute = info->mute != 0;
                    out->found = true;
                }
            },
            &d));
        return d;
    }

    // This process's playback streams take the stored volume and mute.
    bool ApplyToOwnStreams() {
        // Streams are collected first and changed only after the listing finishes. Matching uses
        // the process id property, so streams without that property are skipped.
        std::vector<std::pair<std::uint32_t, pa_cvolume>> streams;
        Wait(pa_context_get_sink_input_info_list(
            context_,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
                if (eol != 0 || info == nullptr)
                    return;
                const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
                if (pid != nullptr && std::atoi(pid) == getpid())
                    static_cast<decltype(streams)*>(data)->push_back({info->index, info->volume});
            },
            &streams));
        for (auto& [index, volume] : streams) {
            // pa_cvolume_set gives every channel the same level, replacing any per-channel balance
            // the stream had.
            pa_cvolume_set(&volume, volume.channels, ToPulse(streamVolume_));
            Wait(pa_context_set_sink_input_volume(context_, index, &volume, nullptr, nullptr));
            Wait(pa_context_set_sink_input_mute(context_, index, streamMute_ != 0, nullptr,
                                                nullptr));
        }
        // Returns true even when no stream matched or a set request could not be issued.
        return true;
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
    // Streams count as full volume and unmuted until the first write to the stream controls.
    int streamVolume_ = 65535;
    int streamMute_ = 0;
};

}  // namespace

std::unique_ptr<IMixer> CreateSystemMixer() {
    return std::make_unique<TPulseMixer>();
}
