// The audio/video control. One instance per video frame; it either publishes
// the local user's camera and microphone to the relay (local flag set) or
// receives one holder's stream from it, draws it into the host widget and
// plays it. Its events reach the host on the UI thread.
//
// Meaning of the numbers the frame passes:
// - SetTuningA (2500): a publisher's keyframe interval in milliseconds.
// - SetTuningB (2500): a viewer that has heard nothing for this many
//   milliseconds announces itself again and asks for a keyframe.
// - StartAV with the local flag and port 0 only previews the camera (the
//   video device window).
// - StartAV's quality (100): video bit rate in units of 3 kbit/s (100 =
//   300 kbit/s at 320x240, 15 frames a second); 200 and above send 640x480.
// AVSet.ini (in the settings folder of common/UserFolders.h, section
// "AVSet"): "VideoDrvIndex" picks the camera (the device count means no
// video), "MicMode" what is sent as sound:
// 0 the microphone, 1 what the speakers play, 2 both mixed.
// CHATROOM_AV_TEST_SOURCES=1 in the environment sends the generated picture
// and beep whatever devices there are (tests, demos).
#pragma once

#include <QImage>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "SpectrumBands.h"
#include "modules/AVEngineInf.h"

class TMediaLink;
class TMediaPipeline;
class TVideoView;

class TAVEngine final : public IAVEngine {
  public:
    TAVEngine(QWidget* host, IAVEngineEvents* events);

    long QueryInterface(const TGuid& iid, void** object) override;
    unsigned long AddRef() override;
    unsigned long Release() override;

    long StartAV(const char* serverAddress, std::uint16_t port, std::int32_t quality,
                 std::uint8_t localFlag) override;
    long StopAV() override;
    long SetTuningA(std::int32_t value) override;
    long SetTuningB(std::int32_t value) override;
    long SetIdentity(std::uint32_t holder, std::uint32_t self) override;
    long SetVideoDevice(std::int32_t index) override;
    long Reserved9() override { return kS_OK; }
    long ShowVideo(std::int32_t on) override;
    long PlayAudio(std::int32_t on) override;
    long ZoomIn() override;
    long Capture(const char* path, std::int32_t* saved) override;

    std::function<void(const QImage&)> pictureObserver;

  private:
    ~TAVEngine();
    void Post(std::function<void()> task);
    void PictureArrived(const QImage& image, unsigned generation);
    void SpectrumArrived(const std::array<int, kSpectrumBars>& bars, unsigned generation);
    void DrawPending(unsigned generation);

    std::atomic<unsigned long> references_{1};
    IAVEngineEvents* events_;
    TVideoView* view_;
    int keyframeMs_ = 2500;
    int stallMs_ = 2500;
    int deviceIndex_ = -1;
    std::uint32_t holder_ = 0;
    std::uint32_t self_ = 0;
    bool publishing_ = false;
    bool playAudio_ = true;
    bool videoShown_ = true;
    bool pictureOut_ = false;  // OnVideoOut raised for this stream
    // Bumped by every start and stop: work posted by an older stream is
    // recognised and dropped.
    std::atomic<unsigned> generation_{0};
    std::unique_ptr<TMediaLink> link_;
    std::unique_ptr<TMediaPipeline> pipeline_;

    // The newest decoded picture waits here; at most one draw is posted.
    std::mutex pendingLock_;
    QImage pending_;
    bool drawPosted_ = false;
    std::atomic<bool> spectrumPosted_{false};
};
