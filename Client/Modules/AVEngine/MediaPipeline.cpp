/*
 * Builds GStreamer pipelines from text descriptions. Publish takes a camera or generated picture
 * to I420, then tees it into a VP8 RTP appsink and a BGRx preview appsink; its sound goes to mono
 * 48 kHz, then tees into an Opus RTP appsink and a spectrum analyser. View feeds two RTP appsrcs
 * through PushRtp into jitter buffers and decoders; pictures reach an appsink, and sound passes
 * the analyser and a volume element on its way to PulseAudio or a fakesink. TImpl owns the
 * pipeline and the named elements, and every callback receives a pointer to it and raises
 * TPipelineEvents on GStreamer's threads.
 */
#include "MediaPipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "TestPicture.h"

bool StartGStreamer() {
    // Initialisation runs once and its result is cached; a failure is not retried.
    static const bool started = gst_init_check(nullptr, nullptr, nullptr);
    return started;
}

// A device counts as openable when the element reaches READY without a failed state change. The
// element is returned to NULL and released either way.
bool CanOpenDevice(const char* factory, const std::string& device) {
    if (!StartGStreamer())
        return false;
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (element == nullptr)
        return false;
    // An empty device leaves the element's default device in place.
    if (!device.empty())
        g_object_set(element, "device", device.c_str(), nullptr);
    const bool ok = gst_element_set_state(element, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(element, GST_STATE_NULL);
    gst_object_unref(element);
    return ok;
}

struct TMediaPipeline::TImpl {
    GstElement* pipeline = nullptr;
    GstElement* videoIn = nullptr;  // viewer's RTP sources
    GstElement* audioIn = nullptr;
    GstElement* encoder = nullptr;
    GstElement* volume = nullptr;
    GstElement* pictureSource = nullptr;  // generated picture
    GstElement* tone = nullptr;           // generated sound
    TPipelineEvents events;
    double sampleRate = 48000;
    std::thread pictureThread;
    std::atomic<bool> stop{false};

    // The picture thread pushes into pictureSource, so it is joined first. The NULL state then
    // halts the streaming threads that call back with this TImpl, and clearing the sync handler
    // stops bus callbacks that point at it.
    ~TImpl() {
        stop = true;
        if (pictureThread.joinable())
            pictureThread.join();
        if (pipeline != nullptr) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_bus_set_sync_handler(GST_ELEMENT_BUS(pipeline), nullptr, nullptr, nullptr);
        }
        // Each element came from gst_bin_get_by_name, which adds a reference, so each is released
        // before the pipeline itself.
        for (GstElement* e : {videoIn, audioIn, encoder, volume, pictureSource, tone}) {
            if (e != nullptr)
                gst_object_unref(e);
        }
        if (pipeline != nullptr)
            gst_object_unref(pipeline);
    }
};

namespace {

using TImpl = TMediaPipeline::TImpl;

// Runs synchronously on the posting thread. Returning DROP keeps messages off the bus queue, so no
// main loop is needed.
GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* impl = static_cast<TImpl*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT) {
        const GstStructure* s = gst_message_get_structure(message);
        if (s != nullptr && gst_structure_has_name(s, "spectrum") && impl->events.onSpectrum) {
            // magnitude is a list of floats in dB, one per band. SpectrumBars turns the list into
            // bars using the sample rate.
            const GValue* list = gst_structure_get_value(s, "magnitude");
            if (list != nullptr && GST_VALUE_HOLDS_LIST(list)) {
                const guint n = gst_value_list_get_size(list);
                std::vector<float> db(n);
                for (guint i = 0; i < n; ++i)
                    db[i] = g_value_get_float(gst_value_list_get_value(list, i));
                impl->events.onSpectrum(SpectrumBars(db, impl->sampleRate));
            }
        }
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        // Errors are only printed. The pipeline keeps its state.
        g_printerr("AV engine: %s: %s\n", GST_OBJECT_NAME(message->src),
                   error ? error->message : "?");
        g_clear_error(&error);
    }
    return GST_BUS_DROP;
}

GstFlowReturn OnPictureSample(GstAppSink* sink, gpointer data) {
    auto* impl = static_cast<TImpl*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr)
        return GST_FLOW_EOS;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // BGRx in memory is QImage's RGB32 on this little-endian machine.
        QImage image(map.data, info.width, info.height, int(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0)),
                     QImage::Format_RGB32);
        if (impl->events.onPicture)
            impl->events.onPicture(image.copy());
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstFlowReturn OnRtpSample(GstAppSink* sink, gpointer data) {
    auto* impl = static_cast<TImpl*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr)
        return GST_FLOW_EOS;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // onRtp sees the bytes only while they are mapped, so it must send or copy them before
        // returning.
        if (impl->events.onRtp)
            impl->events.onRtp(map.data, map.size);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// A name missing from the pipeline is ignored; View, for example, has no RTP sinks. The callbacks
// keep &impl, so impl must outlive the pipeline's streaming.
void ConnectSink(TImpl& impl, const char* name, GstFlowReturn (*handler)(GstAppSink*, gpointer)) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(impl.pipeline), name);
    if (sink == nullptr)
        return;
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = handler;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &impl, nullptr);
    gst_object_unref(sink);
}

// The depayloader's keyframe request travels upstream as a force-key-unit event and becomes
// onKeyframeWanted. The event continues upstream.
GstPadProbeReturn OnUpstreamEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* impl = static_cast<TImpl*>(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event != nullptr && gst_video_event_is_force_key_unit(event) &&
        impl->events.onKeyframeWanted)
        impl->events.onKeyframeWanted();
    return GST_PAD_PROBE_OK;
}

// gst_parse_launch can return a pipeline together with an error. Any error here counts as failure,
// and the partial pipeline is released.
bool Launch(TImpl& impl, const std::string& description) {
    GError* error = nullptr;
    impl.pipeline = gst_parse_launch(description.c_str(), &error);
    if (error != nullptr) {
        g_printerr("AV engine: pipeline: %s\n", error->message);
        g_clear_error(&error);
        if (impl.pipeline != nullptr)
            gst_object_unref(impl.pipeline);
        impl.pipeline = nullptr;
        return false;
    }
    gst_bus_set_sync_handler(GST_ELEMENT_BUS(impl.pipeline), &OnBusMessage, &impl, nullptr);
    return impl.pipeline != nullptr;
}

std::string Analyser() {
    // 256 fine bands of 94 Hz at 48 kHz, twenty times a second.
    return "spectrum bands=256 interval=50000000 threshold=" +
           std::to_string(int(kSpectrumFloorDb)) + " post-messages=true message-magnitude=true";
}

void RunPictureSource(TImpl* impl, TPublishSettings settings) {
    using clock = std::chrono::steady_clock;
    // Example: 15 fps gives a period of 66666 µs.
    const auto period = std::chrono::microseconds(1'000'000 / settings.fps);
    auto next = clock::now();
    QImage image(settings.width, settings.height, QImage::Format_RGB32);
    // Sleeping until an absolute time keeps the average rate when a frame takes long to draw. A
    // failed push ends the thread.
    for (std::uint32_t frame = 0; !impl->stop; ++frame) {
        DrawTestPicture(image, settings.holder, settings.pictureLabel, {frame, StampClockMs()});
        const gsize size = gsize(image.sizeInBytes());
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
        // RGB32 rows are width×4 bytes with no padding, which matches the BGRx caps declared on
        // the appsrc.
        gst_buffer_fill(buffer, 0, image.constBits(), size);
        if (gst_app_src_push_buffer(GST_APP_SRC(impl->pictureSource), buffer) != GST_FLOW_OK)
            break;
        // The volume switches every 8 frames: frames 0–7 of each 24 play at 0.3 and frames 8–23
        // are silent. At 15 fps that is about 0.53 s on and 1.07 s off.
        if (impl->tone != nullptr && frame % 8 == 0)
            g_object_set(impl->tone, "volume", frame % 24 < 8 ? 0.3 : 0.0, nullptr);
        next += period;
        std::this_thread::sleep_until(next);
    }
}

}  // namespace

TMediaPipeline::TMediaPipeline(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}
TMediaPipeline::~TMediaPipeline() = default;

std::unique_ptr<TMediaPipeline> TMediaPipeline::Publish(const TPublishSettings& s,
                                                        TPipelineEvents events) {
    if (!StartGStreamer())
        return nullptr;
    auto impl = std::make_unique<TImpl>();
    impl->events = std::move(events);
    const std::string size =
        ",width=" + std::to_string(s.width) + ",height=" + std::to_string(s.height);
    const std::string rate = ",framerate=" + std::to_string(s.fps) + "/1";
    std::string video;
    // The camera is scaled and rate-converted to the caps that follow.
    if (!s.cameraDevice.empty()) {
        video = "v4l2src device=" + s.cameraDevice +
                " ! videoconvert ! videoscale ! videorate ! video/x-raw";
    } else {
        video =
            "appsrc name=picture is-live=true do-timestamp=true format=time block=false "
            "max-bytes=2000000 "
            "caps=video/x-raw,format=BGRx" +
            size + rate + " ! videoconvert";
    }
    // Both sources meet at I420 with the same size and rate. The leaky queues drop old frames when
    // the encoder or the preview falls behind, holding at most 2 and 1 buffers.
    video +=
        " ! video/x-raw,format=I420" + size + rate +
        " ! tee name=vt"
        " vt. ! queue leaky=downstream max-size-buffers=2 ! vp8enc name=encoder deadline=1 "
        "cpu-used=8"
        " threads=1 end-usage=cbr target-bitrate=" +
        std::to_string(s.bitrate) + " keyframe-max-dist=" + std::to_string(s.keyframeFrames) +
        " lag-in-frames=0 error-resilient=default ! rtpvp8pay pt=96 mtu=1200 "
        "picture-id-mode=15-bit ssrc=" +
        std::to_string(s.holder) +
        " ! appsink name=rtpvideo sync=false async=false"
        " vt. ! queue leaky=downstream max-size-buffers=1 ! videoconvert ! video/x-raw,format=BGRx"
        " ! appsink name=picturesink sync=false async=false max-buffers=1 drop=true";
    std::string audio;
    if (s.audioSource.empty()) {
        // A 700 Hz beep, switched on and off with the picture (below): audible,
        // and the spectrum moves.
        audio = "audiotestsrc name=tone is-live=true wave=sine freq=700 volume=0.3";
    } else if (s.secondAudioSource.empty()) {
        // buffer-time and latency-time are in microseconds: an 80 ms buffer read in 20 ms chunks.
        audio = "pulsesrc buffer-time=80000 latency-time=20000 device=" + s.audioSource;
    } else {
        // MicMode 2 mixes both PulseAudio sources in an audiomixer, which is referenced as "mix."
        // before it is declared.
        audio = "pulsesrc device=" + s.audioSource +
                " ! audioconvert ! audioresample ! mix. pulsesrc device=" + s.secondAudioSource +
                " ! audioconvert ! audioresample ! mix. audiomixer name=mix";
    }
    // Every branch ends as mono 48 kHz, matching TImpl's sampleRate that the spectrum uses.
    audio +=
        " ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1 ! tee name=at"
        " at. ! queue ! opusenc bitrate=32000 frame-size=20 ! rtpopuspay pt=111 ssrc=" +
        std::to_string(s.holder | 0x80000000u) +
        " ! appsink name=rtpaudio sync=false async=false"
        " at. ! queue leaky=downstream max-size-buffers=4 ! " +
        Analyser() + " ! fakesink sync=false async=false";
    // On failure impl is destroyed, and its destructor copes with elements that were never
    // fetched.
    if (!Launch(*impl, video + " " + audio))
        return nullptr;
    ConnectSink(*impl, "rtpvideo", &OnRtpSample);
    ConnectSink(*impl, "rtpaudio", &OnRtpSample);
    ConnectSink(*impl, "picturesink", &OnPictureSample);
    impl->encoder = gst_bin_get_by_name(GST_BIN(impl->pipeline), "encoder");
    impl->pictureSource = gst_bin_get_by_name(GST_BIN(impl->pipeline), "picture");
    impl->tone = gst_bin_get_by_name(GST_BIN(impl->pipeline), "tone");
    // On this failure, impl's destructor sets the pipeline to NULL and releases it.
    if (gst_element_set_state(impl->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return nullptr;
    // The picture thread starts only when the generated-picture appsrc exists, that is, when there
    // is no camera.
    if (impl->pictureSource != nullptr)
        impl->pictureThread = std::thread(&RunPictureSource, impl.get(), s);
    return std::unique_ptr<TMediaPipeline>(new TMediaPipeline(std::move(impl)));
}

std::unique_ptr<TMediaPipeline> TMediaPipeline::View(bool playToDevice, TPipelineEvents events) {
    if (!StartGStreamer())
        return nullptr;
    auto impl = std::make_unique<TImpl>();
    // sync=true on the picture sink paces pictures by their timestamps, and max-buffers=2 with
    // drop discards late ones.
    impl->events = std::move(events);
    // 50 ms of jitter buffer on both streams keeps sound and picture together
    // and costs little delay on a sound network.
    const std::string description =
        "appsrc name=videoin is-live=true do-timestamp=true format=time block=false "
        "max-bytes=1000000"
        " caps=application/x-rtp,media=video,clock-rate=90000,encoding-name=VP8,payload=96"
        " ! rtpjitterbuffer latency=50"
        " ! rtpvp8depay request-keyframe=true wait-for-keyframe=true ! vp8dec threads=1"
        " ! videoconvert ! video/x-raw,format=BGRx"
        " ! appsink name=picturesink sync=true max-buffers=2 drop=true"
        " appsrc name=audioin is-live=true do-timestamp=true format=time block=false "
        "max-bytes=200000"
        " caps=application/x-rtp,media=audio,clock-rate=48000,encoding-name=OPUS,payload=111"
        " ! rtpjitterbuffer latency=50 ! rtpopusdepay ! opusdec plc=true"
        " ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1 ! " +
        Analyser() + " ! volume name=volume ! " +
        (playToDevice ? std::string("pulsesink buffer-time=40000 latency-time=10000")
                      : std::string("fakesink sync=true"));
    if (!Launch(*impl, description))
        return nullptr;
    ConnectSink(*impl, "picturesink", &OnPictureSample);
    impl->videoIn = gst_bin_get_by_name(GST_BIN(impl->pipeline), "videoin");
    impl->audioIn = gst_bin_get_by_name(GST_BIN(impl->pipeline), "audioin");
    impl->volume = gst_bin_get_by_name(GST_BIN(impl->pipeline), "volume");
    // The probe sits on the video appsrc's src pad, where upstream events from the depayloader
    // arrive.
    GstPad* pad = gst_element_get_static_pad(impl->videoIn, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, &OnUpstreamEvent, impl.get(),
                      nullptr);
    gst_object_unref(pad);
    if (gst_element_set_state(impl->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return nullptr;
    return std::unique_ptr<TMediaPipeline>(new TMediaPipeline(std::move(impl)));
}

void TMediaPipeline::PushRtp(const std::uint8_t* data, std::size_t size) {
    // Packets shorter than the fixed 12-byte RTP header are ignored.
    if (size < 12)
        return;
    // The low 7 bits of byte 1 are the payload type. 96 goes to video and every other type goes to
    // the audio input.
    GstElement* target = (data[1] & 0x7f) == 96 ? impl_->videoIn : impl_->audioIn;
    if (target == nullptr)
        return;
    // The bytes are copied, so the caller may reuse its buffer. push_buffer takes the GstBuffer.
    GstBuffer* buffer = gst_buffer_new_memdup(data, size);
    gst_app_src_push_buffer(GST_APP_SRC(target), buffer);
}

void TMediaPipeline::ForceKeyframe() {
    if (impl_->encoder == nullptr)
        return;
    GstPad* pad = gst_element_get_static_pad(impl_->encoder, "src");
    // An upstream force-key-unit event, asking for all headers, is sent into the encoder's src
    // pad. Only publishing pipelines have an encoder.
    gst_pad_send_event(pad,
                       gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
    gst_object_unref(pad);
}

void TMediaPipeline::SetMuted(bool muted) {
    // Only viewing pipelines have a volume element, so muting a publisher does nothing.
    if (impl_->volume != nullptr)
        g_object_set(impl_->volume, "mute", muted ? TRUE : FALSE, nullptr);
}
