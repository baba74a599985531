// The GStreamer side of the control. A publisher captures (or generates)
// picture and sound, shows its own picture and analyses its own sound, and
// makes RTP: VP8 video and Opus audio. A viewer takes the relay's RTP through
// jitter buffers into the decoders, shows the picture, analyses and plays the
// sound. Callbacks run on GStreamer's threads.
#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "SpectrumBands.h"

struct TPipelineEvents {
    std::function<void(const QImage&)> onPicture;
    std::function<void(const std::array<int, kSpectrumBars>&)> onSpectrum;
    // Publisher: one RTP packet to send.
    std::function<void(const std::uint8_t*, std::size_t)> onRtp;
    // Viewer: the depayloader lost its way and wants a keyframe.
    std::function<void()> onKeyframeWanted;
};

struct TPublishSettings {
    std::uint32_t holder = 0;
    int width = 320, height = 240, fps = 15;
    int bitrate = 300'000;    // bit/s
    int keyframeFrames = 38;  // at most this many frames between keyframes
    // Empty: the generated picture, labelled with `pictureLabel`.
    std::string cameraDevice;
    QString pictureLabel;
    // Empty: a tone. Else one or two PulseAudio source names mixed.
    std::string audioSource;
    std::string secondAudioSource;
};

class TMediaPipeline {
  public:
    ~TMediaPipeline();
    TMediaPipeline(const TMediaPipeline&) = delete;
    TMediaPipeline& operator=(const TMediaPipeline&) = delete;

    // Null when the pipeline could not be built or started.
    static std::unique_ptr<TMediaPipeline> Publish(const TPublishSettings& settings,
                                                   TPipelineEvents events);
    static std::unique_ptr<TMediaPipeline> View(bool playToDevice, TPipelineEvents events);

    // Viewer: one RTP packet from the relay (any thread).
    void PushRtp(const std::uint8_t* data, std::size_t size);
    // Publisher: the next frame becomes a keyframe.
    void ForceKeyframe();
    // Viewer: silence the output (the analyser still hears the stream).
    void SetMuted(bool muted);

    struct TImpl;

  private:
    explicit TMediaPipeline(std::unique_ptr<TImpl> impl);
    std::unique_ptr<TImpl> impl_;
};

// GStreamer, started once per process. False when it cannot start.
bool StartGStreamer();
// True when an element of `factory` (with `device` when not empty) reaches
// READY: the device exists and can be opened.
bool CanOpenDevice(const char* factory, const std::string& device);
