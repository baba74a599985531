/*
 * Implements the reference-counted audio/video control. StartAV chooses a role, opens a TMediaLink
 * to the relay and builds a TMediaPipeline that either publishes local sources or plays one
 * holder's stream; StopAV tears both down. Pictures and spectra arrive on pipeline threads and
 * reach the UI thread as queued calls on the view. Each queued call carries the generation that
 * was current when its stream started, and generation_ is bumped on every start and stop, so work
 * left over from an older stream is dropped. Only the newest picture waits in pending_, and at
 * most one draw and one spectrum update are queued at any time.
 */
#include "AVEngine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>
#include <cstdlib>

#include "AVEngineTesting.h"
#include "BitmapFile.h"
#include "MediaLink.h"
#include "MediaPipeline.h"
#include "VideoView.h"
#include "common/IniFile.h"
#include "common/UserFolders.h"
#include "common/VideoDevices.h"

namespace {

// {29261556-86BF-42A5-9063-7264D6604F2B}, the control's class id: answered
// to IUnknown queries as well.
constexpr TGuid kIID_IUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// An empty camera means the generated picture, captioned by label. An empty audio means the
// generated tone.
struct TSources {
    std::string camera;
    QString label;
    std::string audio;
    std::string secondAudio;
};

// A negative deviceIndex means the index is read from AVSet.ini. Example with two cameras: index 1
// opens that camera's path; index 2 equals the count and means video is off; index 5, or a camera
// that fails to open, gives the no-camera label.
TSources ChooseSources(int deviceIndex) {
    TSources s;
    // Tests and demos ask for the generated picture and beep whatever the
    // machine has.
    if (const char* forced = std::getenv("CHATROOM_AV_TEST_SOURCES"); forced && *forced == '1') {
        s.label = QString::fromUtf8("测试画面");
        return s;
    }
    IniFile ini(
        UserFolderOf(TUserFileKind::Config, QCoreApplication::applicationDirPath().toStdString()) +
        "AVSet.ini");
    const int index = deviceIndex >= 0 ? deviceIndex : ini.ReadInteger("AVSet", "VideoDrvIndex", 0);
    const auto devices = ListVideoDevices();
    // The index must be in range and the device must actually reach READY under v4l2src; otherwise
    // the generated picture is sent.
    if (index >= 0 && std::size_t(index) < devices.size() &&
        CanOpenDevice("v4l2src", devices[std::size_t(index)].path)) {
        s.camera = devices[std::size_t(index)].path;
    } else if (!devices.empty() && std::size_t(index) == devices.size()) {
        s.label = QString::fromUtf8("视频已关闭 · 测试画面");
    } else {
        s.label = QString::fromUtf8("没有摄像头 · 测试画面");
    }
    // Without a usable PulseAudio source, audio stays empty and the tone is sent. A MicMode other
    // than 1 or 2 falls back to the default source alone.
    if (CanOpenDevice("pulsesrc", "")) {
        const int mode = ini.ReadInteger("AVSet", "MicMode", 0);
        s.audio = mode == 1 ? "@DEFAULT_MONITOR@" : "@DEFAULT_SOURCE@";
        if (mode == 2)
            s.secondAudio = "@DEFAULT_MONITOR@";
    }
    return s;
}

bool CanPlaySound() {
    // The check runs once per process and its result is cached, including a failure.
    static const bool can = StartGStreamer() && CanOpenDevice("pulsesink", "");
    return can;
}

}  // namespace

TAVEngine::TAVEngine(QWidget* host, IAVEngineEvents* events)
    : events_(events), view_(new TVideoView(host)) {
    view_->onPress = [this] { events_->OnMouseDown(); };
    view_->onClick = [this] { events_->OnClick(); };
    // A program that ends without destroying its windows would otherwise
    // leave the media threads drawing pictures while the process exits.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, view_, [this] { StopAV(); });
}

// StopAV must run while view_ still exists, because it clears the view.
TAVEngine::~TAVEngine() {
    StopAV();
    delete view_;
}

// Following COM rules, a successful query adds a reference that the caller must Release.
long TAVEngine::QueryInterface(const TGuid& iid, void** object) {
    if (iid == IID_IAVEngine || iid == kIID_IUnknown) {
        AddRef();
        *object = this;
        return kS_OK;
    }
    *object = nullptr;
    return kE_NOINTERFACE;
}

unsigned long TAVEngine::AddRef() {
    return ++references_;
}

// references_ starts at 1 for the creator, and the destructor is private, so the Release that
// reaches zero is the only path to deletion.
unsigned long TAVEngine::Release() {
    const unsigned long left = --references_;
    if (left == 0)
        delete this;
    return left;
}

// The call is queued to the view's thread and runs later from its event loop. Qt discards it if
// the view is deleted first.
void TAVEngine::Post(std::function<void()> task) {
    QMetaObject::invokeMethod(view_, std::move(task), Qt::QueuedConnection);
}

long TAVEngine::SetTuningA(std::int32_t value) {
    // Zero or negative values restore the 2500 ms default. SetTuningB below follows the same rule.
    keyframeMs_ = value > 0 ? value : 2500;
    return kS_OK;
}

long TAVEngine::SetTuningB(std::int32_t value) {
    stallMs_ = value > 0 ? value : 2500;
    return kS_OK;
}

long TAVEngine::SetIdentity(std::uint32_t holder, std::uint32_t self) {
    holder_ = holder;
    self_ = self;
    return kS_OK;
}

long TAVEngine::SetVideoDevice(std::int32_t index) {
    deviceIndex_ = index;
    return kS_OK;
}

long TAVEngine::StartAV(const char* serverAddress, std::uint16_t port, std::int32_t quality,
                        std::uint8_t localFlag) {
    // Stopping first ensures a restart never leaves an old link or pipeline running.
    StopAV();
    // A preview (local flag set, port 0) never opens a link.
    const bool preview = localFlag != 0 && port == 0;
    if (serverAddress == nullptr || (holder_ == 0 && !preview))
        return kS_OK;  // nothing to carry: the frame keeps its waiting picture
    // Closures capture this generation, so anything they post after a later start or stop is
    // ignored.
    const unsigned generation = ++generation_;
    publishing_ = localFlag != 0;
    auto link = std::make_unique<TMediaLink>();
    bool previewOnly = preview;
    if (!previewOnly && !link->Open(serverAddress, port)) {
        std::fprintf(stderr, "AV engine: no relay at %s:%u\n", serverAddress, unsigned(port));
        // The holder still sees himself; a viewer has nothing to show.
        if (!publishing_)
            return kS_OK;
        // The publisher falls back to a local preview. The link's socket stays closed, so the
        // pipeline's RTP callback sends nothing.
        previewOnly = true;
    }
    // A raw pointer is captured because link is moved into link_ later. StopAV resets the pipeline
    // before the link, so the pointer outlives every callback that uses it.
    TMediaLink* linkPtr = link.get();
    TPipelineEvents events;
    events.onPicture = [this, generation](const QImage& image) {
        PictureArrived(image, generation);
    };
    events.onSpectrum = [this, generation](const std::array<int, kSpectrumBars>& bars) {
        SpectrumArrived(bars, generation);
    };
    TMediaLink::TRole role;
    role.publish = publishing_;
    // A publisher announces itself as the holder; a viewer announces its own id.
    role.self = publishing_ ? holder_ : self_;
    role.holder = holder_;
    role.stallMs = stallMs_;
    if (publishing_) {
        // Example: quality 100 gives 300000 bit/s at the default size; 250 gives 640x480 at
        // 750000; 5 is clamped to 10, giving 30000. At 15 fps, 2500 ms gives a keyframe every 37
        // frames.
        const int q = std::clamp(quality, 10, 400);
        TPublishSettings settings;
        settings.holder = holder_;
        if (q >= 200) {
            settings.width = 640;
            settings.height = 480;
        }
        settings.bitrate = q * 3000;
        settings.keyframeFrames = std::max(1, keyframeMs_ * settings.fps / 1000);
        const TSources sources = ChooseSources(deviceIndex_);
        settings.cameraDevice = sources.camera;
        settings.pictureLabel = sources.label;
        settings.audioSource = sources.audio;
        settings.secondAudioSource = sources.secondAudio;
        events.onRtp = [linkPtr](const std::uint8_t* data, std::size_t size) {
            linkPtr->Send(data, size);
        };
        pipeline_ = TMediaPipeline::Publish(settings, std::move(events));
        // The retry uses the generated picture, and only when a camera was tried.
        if (!pipeline_ && !settings.cameraDevice.empty()) {
            // The camera would not run after all: send the test picture.
            settings.cameraDevice.clear();
            settings.pictureLabel = QString::fromUtf8("摄像头无法打开 · 测试画面");
            pipeline_ = TMediaPipeline::Publish(settings, std::move(events));
        }
        if (!pipeline_)
            return kS_OK;
        TMediaPipeline* pipe = pipeline_.get();
        // A link is started only when a relay is connected. Keyframe requests from viewers force
        // an encoder keyframe.
        if (!previewOnly)
            link->Start(role, nullptr, [pipe] { pipe->ForceKeyframe(); });
    } else {
        // Keyframe requests from the depayloader become PLIs sent to the relay.
        events.onKeyframeWanted = [linkPtr] { linkPtr->RequestKeyframe(); };
        pipeline_ = TMediaPipeline::View(CanPlaySound(), std::move(events));
        if (!pipeline_)
            return kS_OK;
        // Applying the stored mute state here makes a PlayAudio(0) issued before StartAV take
        // effect.
        pipeline_->SetMuted(!playAudio_);
        TMediaPipeline* pipe = pipeline_.get();
        link->Start(
            role, [pipe](const std::uint8_t* data, std::size_t size) { pipe->PushRtp(data, size); },
            nullptr);
    }
    // The link is kept only when the start succeeds. Every earlier return destroys it.
    link_ = std::move(link);
    return kS_OK;
}

long TAVEngine::StopAV() {
    // Bumping first makes any picture or spectrum task already queued ignore itself.
    ++generation_;
    // The link feeds the pipeline and the pipeline sends through the link:
    // stop the link's thread, then the pipeline, then drop the socket.
    if (link_)
        link_->Close();
    pipeline_.reset();
    link_.reset();
    // Resetting this flag makes the next stream raise OnVideoOut again.
    pictureOut_ = false;
    {
        std::lock_guard lock(pendingLock_);
        pending_ = QImage();
    }
    view_->Clear();
    return kS_OK;
}

// Runs on a pipeline streaming thread. A picture not yet drawn is overwritten, so only the latest
// one is shown.
void TAVEngine::PictureArrived(const QImage& image, unsigned generation) {
    std::lock_guard lock(pendingLock_);
    pending_ = image;
    if (!drawPosted_) {
        drawPosted_ = true;
        Post([this, generation] { DrawPending(generation); });
    }
}

void TAVEngine::DrawPending(unsigned generation) {
    QImage image;
    {
        std::lock_guard lock(pendingLock_);
        // The flag is cleared under the lock, so a picture arriving after this point queues a
        // fresh draw.
        drawPosted_ = false;
        image = std::move(pending_);
        pending_ = QImage();
    }
    // A picture from an older stream is skipped, and so is one that StopAV cleared.
    if (generation != generation_ || image.isNull())
        return;
    view_->SetImage(image);
    if (pictureObserver)
        pictureObserver(image);
    // OnVideoOut is raised once per stream, at its first drawn picture.
    if (!pictureOut_) {
        pictureOut_ = true;
        events_->OnVideoOut();
    }
}

void TAVEngine::SpectrumArrived(const std::array<int, kSpectrumBars>& bars, unsigned generation) {
    // Analyses come twenty times a second; one in flight is enough.
    if (spectrumPosted_.exchange(true))
        return;
    Post([this, bars, generation] {
        spectrumPosted_ = false;
        // The strip shows with the picture: nothing before the first one.
        // A viewer's bars are what he hears, so none while muted (the
        // frame hides the bar on muting, and a bar would show it again).
        if (generation != generation_ || !pictureOut_ || (!publishing_ && !playAudio_))
            return;
        const auto pairs = SpectrumPairs(bars);
        events_->OnFFTOut(pairs.data(), std::int32_t(pairs.size()));
        const int loudest = *std::max_element(bars.begin(), bars.end());
        // Example: a loudest bar of 100 reports 25700, and 255 reports 65535.
        events_->OnVolumeOut(std::uint32_t(loudest) * 257u);
    });
}

long TAVEngine::ShowVideo(std::int32_t on) {
    videoShown_ = on != 0;
    view_->SetVideoShown(videoShown_);
    return kS_OK;
}

long TAVEngine::PlayAudio(std::int32_t on) {
    playAudio_ = on != 0;
    // PlayAudio only mutes viewers. A publisher's pipeline has no volume element.
    if (pipeline_ && !publishing_)
        pipeline_->SetMuted(!playAudio_);
    return kS_OK;
}

long TAVEngine::ZoomIn() {
    view_->ToggleZoom();
    return kS_OK;
}

long TAVEngine::Capture(const char* path, std::int32_t* saved) {
    // A null out-pointer is reported as kE_NOINTERFACE.
    if (saved == nullptr)
        return kE_NOINTERFACE;
    *saved = (path != nullptr && WriteBitmapFile(path, view_->Image())) ? 1 : 0;
    return kS_OK;
}

void AVEngineObservePictures(IAVEngine* control, std::function<void(const QImage&)> observer) {
    // The control must be one returned by CreateAVEngine.
    static_cast<TAVEngine*>(control)->pictureObserver = std::move(observer);
}

// Exported with C linkage. A null host or null events gives null instead of a control.
extern "C" __attribute__((visibility("default"))) IAVEngine* CreateAVEngine(
    QWidget* host, IAVEngineEvents* events) {
    if (host == nullptr || events == nullptr)
        return nullptr;
    return new TAVEngine(host, events);
}
