// The audio/video control: an outside module ("AVCtrl2.ocx", libAVEngine.so
// here) that receives one microphone holder's stream (or sends the user's
// own) and draws it into a host widget. TAVEngine2 is the windowed wrapper a
// video frame holds; it loads the module on first use and, while the module
// is missing, logs that once and accepts every call without effect, so the
// frame around it keeps working.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "modules/AVEngineInf.h"

class TAVEngine2 : public QWidget {
    Q_OBJECT

  public:
    explicit TAVEngine2(QWidget* parent = nullptr);
    ~TAVEngine2() override;

    // True when the control was created from the module.
    bool HasControl() const { return control_ != nullptr; }

    // False when the control is missing or refused the call.
    bool StartAV(const std::string& serverAddress, std::uint16_t port, std::int32_t quality,
                 bool localFlag);
    bool StopAV();
    bool SetTuningA(std::int32_t value);
    bool SetTuningB(std::int32_t value);
    bool SetIdentity(std::uint32_t holder, std::uint32_t self);
    bool SetVideoDevice(std::int32_t index);
    bool ShowVideo(bool on);
    bool PlayAudio(bool on);
    bool ZoomIn();
    // The control's answer: 1 when the picture was saved, 0 otherwise.
    std::int32_t Capture(const std::string& path);

    // Events, each raised only when set.
    std::function<void()> OnVideoOut;
    std::function<void(std::uint32_t)> OnVolumeOut;
    std::function<void(const std::int16_t*, std::int32_t)> OnFFTOut;
    std::function<void()> OnClick;
    std::function<void()> OnMouseDown;

    // Tests hand in a control of their own (the wrapper takes over its
    // reference); null drops the current one.
    void SetControlForTests(IAVEngine* control);
    // The event sink handed to the control.
    IAVEngineEvents& Events();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    class TEventSink;
    bool Check(long result, const char* call);
    void DropControl();

    IAVEngine* control_ = nullptr;
    TEventSink* events_;
    bool pressed_ = false;
};
