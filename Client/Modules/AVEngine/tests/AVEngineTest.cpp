// Two controls and the service's relay on loopback, as two clients in a room
// would use them; no camera or sound device is needed (nor present in CI).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AVEngineTesting.h"
#include "SpectrumBands.h"
#include "TestPicture.h"
#include "media/MediaRelay.h"
#include "modules/AVEngineInf.h"
#include "testsupport/TestApplication.h"

extern "C" IAVEngine* CreateAVEngine(QWidget* host, IAVEngineEvents* events);

namespace {

QApplication& App() {
    return TestApplication();
}

class TAdmission : public media::IMediaAdmission {
  public:
    // Only holder 25 may publish, and only viewer 7 may watch it; viewer 8 is turned away.
    bool MayPublish(std::uint32_t holder, std::uint32_t) override { return holder == 25; }
    bool MayView(std::uint32_t viewer, std::uint32_t holder, std::uint32_t) override {
        return holder == 25 && viewer == 7;
    }
};

// One video frame's host widget and what its control reported.
struct TClient : IAVEngineEvents {
    QWidget host;
    IAVEngine* control = nullptr;
    std::vector<std::string> events;
    std::vector<std::array<int, kSpectrumBars>> spectra;
    std::vector<std::uint32_t> frames;  // stamps of the drawn pictures, in order
    std::vector<std::uint32_t> delaysMs;
    QImage lastPicture;

    TClient() {
        host.resize(320, 240);
        control = CreateAVEngine(&host, this);
        // Sees each picture the control draws; only pictures whose stamp reads add to frames and
        // delaysMs.
        AVEngineObservePictures(control, [this](const QImage& image) {
            lastPicture = image;
            if (auto stamp = ReadPictureStamp(image)) {
                frames.push_back(stamp->frame);
                delaysMs.push_back(StampClockMs() - stamp->madeMs);
            }
        });
    }
    ~TClient() { control->Release(); }
    void Start(std::uint16_t port, std::uint32_t holder, std::uint32_t self, bool local) {
        control->SetTuningA(2500);
        control->SetTuningB(2500);
        control->SetIdentity(holder, self);
        // A failed ASSERT in this helper returns from Start only; the test goes on.
        ASSERT_EQ(control->StartAV("127.0.0.1", port, 100, local ? 1 : 0), kS_OK);
        control->PlayAudio(local ? 0 : 1);
    }

    void OnVideoOut() override { events.push_back("video"); }
    void OnVolumeOut(std::uint32_t) override {}
    // Rebuilds each bar as the magnitude of its pair, undoing SpectrumPairs: (128, 0) gives 128.
    void OnFFTOut(const std::int16_t* data, std::int32_t length) override {
        events.push_back("fft");
        std::array<int, kSpectrumBars> bars{};
        // Stops at the last whole pair or after the eighth bar, whichever comes first.
        for (int i = 0; i + 1 < length && i / 2 < kSpectrumBars; i += 2)
            bars[std::size_t(i / 2)] =
                int(std::sqrt(double(data[i]) * data[i] + double(data[i + 1]) * data[i + 1]));
        spectra.push_back(bars);
    }
    void OnClick() override { events.push_back("click"); }
    void OnMouseDown() override { events.push_back("down"); }
};

template <typename Done>
bool RunUntil(Done done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Pumps Qt events in slices of up to 20 ms until done or the timeout; the final done() lets a
    // success at the last moment count.
    while (!done() && timer.elapsed() < timeoutMs) {
        App().processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(2));  // leave the cores to the media threads
    }
    return done();
}

class AVEngineLoopback : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        // The beep and stamped pictures, also on a machine with devices.
        setenv("CHATROOM_AV_TEST_SOURCES", "1", 1);
        // Port 0 makes the relay pick a free port, which the clients read with Port().
        ASSERT_TRUE(relay_.Start("127.0.0.1", 0));
    }
    TAdmission admission_;
    media::MediaRelay relay_{admission_};
};

TEST_F(AVEngineLoopback, AViewerDrawsThePublishersStampedPicturesInOrderAndHearsItsTone) {
    TClient publisher, viewer, stranger;
    publisher.Start(relay_.Port(), 25, 25, true);
    // The publisher shows its own picture at once.
    ASSERT_TRUE(RunUntil([&] { return !publisher.frames.empty(); }, 5000));

    QElapsedTimer sinceStart;
    sinceStart.start();
    viewer.Start(relay_.Port(), 25, 7, false);
    stranger.Start(relay_.Port(), 25, 8, false);  // not admitted by the room
    ASSERT_TRUE(RunUntil([&] { return !viewer.frames.empty(); }, 5000))
        << "no picture reached the viewer";
    // Measured from the viewer's start, not the publisher's.
    const qint64 firstPictureMs = sinceStart.elapsed();
    ASSERT_TRUE(
        RunUntil([&] { return viewer.frames.size() >= 30 && viewer.spectra.size() >= 30; }, 15000));
    std::printf("first picture after %lld ms; last delay %u ms\n",
                static_cast<long long>(firstPictureMs), viewer.delaysMs.back());
    // Generous under a loaded machine; the benchmark measures it properly.
    EXPECT_LT(firstPictureMs, 3000);

    // Stamped frame numbers must rise strictly: no reordered or repeated frame reaches the screen.
    for (std::size_t i = 1; i < viewer.frames.size(); ++i)
        EXPECT_LT(viewer.frames[i - 1], viewer.frames[i]) << "at " << i;
    ASSERT_FALSE(viewer.events.empty());
    EXPECT_EQ(viewer.events.front(), "video");
    // OnVideoOut fires once, before any other event, for the first picture.
    EXPECT_EQ(std::count(viewer.events.begin(), viewer.events.end(), "video"), 1);

    // The beep is loud in the bar of 700 Hz whenever it sounds.
    int loudSpectra = 0;
    for (const auto& bars : viewer.spectra) {
        const auto peak = std::max_element(bars.begin(), bars.end());
        // Above 150 means louder than about -33 dB: -80 + 150 * 80 / 255.
        if (*peak > 150) {
            ++loudSpectra;
            // 700 Hz lies in bar 2, between 500 and 1000 Hz.
            EXPECT_EQ(peak - bars.begin(), SpectrumBarOf(700));
        }
    }
    EXPECT_GT(loudSpectra, 0);

    // The capture is the picture on screen, pixel for pixel.
    QTemporaryDir dir;
    const std::string path = dir.filePath("25001.bmp").toStdString();
    std::int32_t saved = 0;
    ASSERT_EQ(viewer.control->Capture(path.c_str(), &saved), kS_OK);
    EXPECT_EQ(saved, 1);
    QImage written(QString::fromStdString(path), "BMP");
    ASSERT_FALSE(written.isNull());
    // Both sides are converted to one format, so the BMP's own pixel format cannot spoil the
    // comparison.
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32),
              viewer.lastPicture.convertToFormat(QImage::Format_RGB32));

    // The unadmitted viewer gets no picture and no event of any kind.
    EXPECT_TRUE(stranger.events.empty());
    EXPECT_TRUE(stranger.frames.empty());

    // Muted, the viewer hears nothing, so his bar gets nothing either.
    viewer.control->PlayAudio(0);
    // Lets the mute take effect before the baseline counts are taken.
    App().processEvents();
    const std::size_t spectraBefore = viewer.spectra.size(), framesBefore = viewer.frames.size();
    // Ten more frames serve only as a clock; the result is not checked.
    RunUntil([&] { return viewer.frames.size() >= framesBefore + 10; }, 5000);
    EXPECT_EQ(viewer.spectra.size(), spectraBefore);
    viewer.control->PlayAudio(1);
    EXPECT_TRUE(RunUntil([&] { return viewer.spectra.size() > spectraBefore; }, 3000));
}

TEST_F(AVEngineLoopback, ARestartedViewerGetsPicturesAgainAndAStoppedOneNone) {
    TClient publisher, viewer;
    publisher.Start(relay_.Port(), 25, 25, true);
    viewer.Start(relay_.Port(), 25, 7, false);
    ASSERT_TRUE(RunUntil([&] { return viewer.frames.size() >= 3; }, 8000));

    viewer.control->StopAV();
    viewer.events.clear();
    viewer.frames.clear();
    App().processEvents();
    // A predicate that never holds just runs the loop for 300 ms, time for any late picture to
    // show up.
    RunUntil([] { return false; }, 300);
    EXPECT_TRUE(viewer.frames.empty());
    // Starting at 1 shows that Capture itself wrote 0.
    std::int32_t saved = 1;
    viewer.control->Capture("/nonexistent-dir/x.bmp", &saved);
    EXPECT_EQ(saved, 0);

    viewer.Start(relay_.Port(), 25, 7, false);
    ASSERT_TRUE(RunUntil([&] { return viewer.frames.size() >= 3; }, 8000));
    // events was cleared above, so a restart must again begin with OnVideoOut.
    EXPECT_EQ(viewer.events.front(), "video");
}

TEST(AVEngineParts, SpectrumBarsFollowTheLoudestFineBand) {
    std::vector<float> db(256, float(kSpectrumFloorDb));
    // Everything at the floor gives all bars 0.
    EXPECT_EQ(SpectrumBars(db, 48000), (std::array<int, kSpectrumBars>{}));
    db[7] = 0;      // 7.5 * 93.75 Hz = 703 Hz
    db[200] = -40;  // 18.8 kHz: the top bar, half way
    const auto bars = SpectrumBars(db, 48000);
    EXPECT_EQ(bars[std::size_t(SpectrumBarOf(700))], 255);
    // -40 dB is half way: 40 * 255 / 80 + 0.5 = 128.0, so 128.
    EXPECT_EQ(bars[7], 128);
    EXPECT_EQ(bars[0], 0);
    const auto pairs = SpectrumPairs(bars);
    // Bar 2 is the pair starting at index 4, and its second value stays 0.
    EXPECT_EQ(pairs[2 * 2], 255);
    EXPECT_EQ(pairs[2 * 2 + 1], 0);
}

TEST(AVEngineParts, StampsReadBackFromTheirPictureAndNotFromOthers) {
    App();
    // Two sizes, since the blocks scale with the picture at a width of width / 32.
    for (QSize size : {QSize(320, 240), QSize(640, 480)}) {
        QImage image(size, QImage::Format_RGB32);
        DrawTestPicture(image, 25, "test", {123456, 0xDEADBEEF});
        const auto stamp = ReadPictureStamp(image);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->frame, 123456u);
        EXPECT_EQ(stamp->madeMs, 0xDEADBEEFu);
    }
    QImage grey(320, 240, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    // Mid grey has a mean of 128, between the black and white thresholds, so the first block
    // already fails.
    EXPECT_FALSE(ReadPictureStamp(grey));
}

}  // namespace
