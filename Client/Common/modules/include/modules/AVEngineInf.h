// The audio/video control's module ("AVCtrl2.ocx", libAVEngine.so here): one
// control per video frame, created through the export "CreateAVEngine". It
// receives one microphone holder's stream (or sends the user's own) and draws
// it into a host widget.
#pragma once

#include <cstdint>

#include "common/ModuleApi.h"

class QWidget;

// {0F8054AC-4F3E-4284-A39E-4895D962AD57}
inline constexpr TGuid IID_IAVEngine = {
    0x0F8054AC, 0x4F3E, 0x4284, {0xA3, 0x9E, 0x48, 0x95, 0xD9, 0x62, 0xAD, 0x57}};

// Raised by the control on the UI thread.
class IAVEngineEvents {
  public:
    // The first picture is on screen.
    virtual void OnVideoOut() = 0;
    virtual void OnVolumeOut(std::uint32_t volume) = 0;
    // Interleaved signed 16-bit real and imaginary parts; `length` counts the
    // 16-bit values. Valid during the call only.
    virtual void OnFFTOut(const std::int16_t* data, std::int32_t length) = 0;
    virtual void OnClick() = 0;
    virtual void OnMouseDown() = 0;

  protected:
    ~IAVEngineEvents() = default;
};

// Slots 3 on, in declaration order. Every method answers kS_OK or a failure
// code. Texts are GBK (addresses are plain ASCII).
class IAVEngine : public IUnknownBase {
  public:
    virtual long StartAV(const char* serverAddress, std::uint16_t port, std::int32_t quality,
                         std::uint8_t localFlag) = 0;
    virtual long StopAV() = 0;
    virtual long SetTuningA(std::int32_t value) = 0;
    virtual long SetTuningB(std::int32_t value) = 0;
    // Whose stream this control carries and who is watching: the relay routes
    // streams by holder and admits viewers by user number. Called before
    // every StartAV (this slot was unused by the original control).
    virtual long SetIdentity(std::uint32_t holder, std::uint32_t self) = 0;
    // The camera (index into the system's video devices, as stored as
    // "VideoDrvIndex") for the next StartAV; -1 goes back to the stored one.
    // With the local flag and port 0, StartAV then only previews it.
    virtual long SetVideoDevice(std::int32_t index) = 0;
    // Never called; keep the later slots in place.
    virtual long Reserved9() = 0;
    virtual long ShowVideo(std::int32_t on) = 0;
    virtual long PlayAudio(std::int32_t on) = 0;
    virtual long ZoomIn() = 0;
    // *saved := 1 when the picture was written to `path`.
    virtual long Capture(const char* path, std::int32_t* saved) = 0;

  protected:
    ~IAVEngine() = default;
};

extern "C" {
// The module's factory export, looked up by this name: one control drawing
// into `host` and raising its events through `events` (both outlive it). The
// control comes with one reference.
using CreateAVEngineFunc = IAVEngine* (*)(QWidget* host, IAVEngineEvents* events);
}
