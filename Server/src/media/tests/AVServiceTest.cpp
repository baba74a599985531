// Live video through the whole service: engines of the chat module take and
// watch mics in its rooms, and AV controls send and receive through the relay
// the service started, at the address and port its mics announce. The room
// service alone decides who gets pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AVEngineTesting.h"
#include "RoomHarness.h"
#include "TestPicture.h"
#include "TestServer.h"
#include "modules/AVEngineInf.h"

extern "C" IAVEngine* CreateAVEngine(QWidget* host, IAVEngineEvents* events);

// The chat module posts to this stand-in; the AV controls post to Qt.
TestApp& App() {
    static TestApp* app = [] {
        auto* a = new TestApp();
        SetApplication(a);
        return a;
    }();
    return *app;
}

namespace {

QApplication& QtApp() {
    static int argc = 1;
    static char name[] = "AVServiceTests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Pumps both the chat module's queue and Qt until `done` holds.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        App().PumpFor(5ms);
        QtApp().processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// What one OnVideoOpen said: where the stream is.
struct TOpen {
    std::string address;
    std::uint16_t port = 0;
};
std::optional<TOpen> OpenOf(Client& c, std::int32_t holder, std::size_t from) {
    std::optional<TOpen> open;
    RunUntil([&] {
        for (std::size_t i = from; i < c.sink.events.size(); ++i) {
            const Event& e = c.sink.events[i];
            if (e.name == "OnVideoOpen" && e.n[1] == holder) {
                open = TOpen{IpToText(std::uint32_t(e.n[6])), std::uint16_t(e.n[8])};
                return true;
            }
        }
        return false;
    });
    return open;
}

// One video frame's control and the stamps of the pictures it drew.
struct TControl : IAVEngineEvents {
    QWidget host;
    IAVEngine* control = nullptr;
    std::vector<std::uint32_t> frames;

    TControl() {
        host.resize(320, 240);
        control = CreateAVEngine(&host, this);
        AVEngineObservePictures(control, [this](const QImage& image) {
            if (auto stamp = ReadPictureStamp(image))
                frames.push_back(stamp->frame);
        });
    }
    ~TControl() { control->Release(); }
    // As the video frame starts a holder's stream.
    void Start(const TOpen& at, std::int32_t holder, std::int32_t self) {
        control->SetTuningA(2500);
        control->SetTuningB(2500);
        control->SetIdentity(std::uint32_t(holder), std::uint32_t(self));
        ASSERT_EQ(control->StartAV(at.address.c_str(), at.port, 100, holder == self), kS_OK);
        control->PlayAudio(holder == self ? 0 : 1);
    }
    // Pictures drawn from now on, for `span`.
    std::size_t CountFor(std::chrono::milliseconds span) {
        const std::size_t before = frames.size();
        RunUntil([] { return false; }, span);
        return frames.size() - before;
    }

    void OnVideoOut() override {}
    void OnVolumeOut(std::uint32_t) override {}
    void OnFFTOut(const std::int16_t*, std::int32_t) override {}
    void OnClick() override {}
    void OnMouseDown() override {}
};

class AVThroughTheService : public ::testing::Test {
  protected:
    void SetUp() override {
        QtApp();
        App();
        // The generated picture and beep, also on a machine with devices.
        setenv("CHATROOM_AV_TEST_SOURCES", "1", 1);
        ASSERT_TRUE(server.Ok());
        ASSERT_NE(server->MediaPort(), 0);
    }
    std::unique_ptr<Client> In(std::int32_t room, Account a) {
        auto c = std::make_unique<Client>(server->RoomPort());
        EXPECT_TRUE(c->EnterAndWait(room, a)) << a.id;
        return c;
    }
    bool Drawn(TControl& c, std::size_t n, std::chrono::milliseconds limit = 10s) {
        return RunUntil([&] { return c.frames.size() >= n; }, limit);
    }
    TestServer server;
};

TEST_F(AVThroughTheService, APublicMicIsSeenInItsRoomAndNowhereElse) {
    auto holder = In(1001, kOwner);
    auto viewer = In(1001, kUser);
    auto outsider = In(1002, kVip);

    const std::size_t mark = viewer->Mark();
    holder->engine->RequestMic(1);
    auto open = OpenOf(*viewer, kOwner.id, mark);
    ASSERT_TRUE(open) << "no OnVideoOpen";
    EXPECT_EQ(open->address, "127.0.0.1");
    EXPECT_EQ(open->port, server->MediaPort()) << "the mic must name the relay that runs";

    TControl own, seen, stranger;
    own.Start(*open, kOwner.id, kOwner.id);
    seen.Start(*open, kOwner.id, kUser.id);
    stranger.Start(*open, kOwner.id, kVip.id);  // knows where, but is in another room
    ASSERT_TRUE(Drawn(seen, 10)) << "the room's member got no pictures";
    for (std::size_t i = 1; i < seen.frames.size(); ++i)
        EXPECT_LT(seen.frames[i - 1], seen.frames[i]);
    EXPECT_TRUE(stranger.frames.empty());

    // Off the mic, the stream ends within a refresh of the relay.
    holder->engine->ReleaseMic();
    RunUntil([] { return false; }, 2500ms);
    EXPECT_EQ(seen.CountFor(1500ms), 0u);
    EXPECT_TRUE(stranger.frames.empty());
}

TEST_F(AVThroughTheService, APrivateMicReachesOnlyTheViewersItAdmitted) {
    auto holder = In(1001, kOwner);
    auto viewer = In(1001, kUser);

    std::size_t mark = holder->Mark();
    holder->engine->RequestMic(2);
    auto open = OpenOf(*holder, kOwner.id, mark);  // the holder's own frame
    ASSERT_TRUE(open);

    TControl own, seen;
    own.Start(*open, kOwner.id, kOwner.id);
    seen.Start(*open, kOwner.id, kUser.id);  // in the room, not yet connected
    ASSERT_TRUE(Drawn(own, 5)) << "the holder sees himself";
    EXPECT_EQ(seen.CountFor(2000ms), 0u);

    mark = viewer->Mark();
    viewer->engine->ConnectPrivateMic(kOwner.id);
    ASSERT_TRUE(OpenOf(*viewer, kOwner.id, mark)) << "not admitted by the room";
    EXPECT_TRUE(Drawn(seen, 5)) << "admitted, but no pictures";

    holder->engine->CutPrivateMicViewer(kUser.id);
    RunUntil([] { return false; }, 2500ms);
    EXPECT_EQ(seen.CountFor(1500ms), 0u) << "cut off, yet still watching";
}

}  // namespace
