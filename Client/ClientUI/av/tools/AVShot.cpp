// Screenshots of live video: a relay, one client publishing (no camera here:
// its generated picture and beep) and another client's video frame watching
// it, plus the expert settings and video device windows. Grabs the widgets,
// so it runs on the offscreen platform as well as under a virtual display:
//   AVShot OUT_DIR    (the control comes from the build's program folder)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "av/AVCtrl2_TLB.h"
#include "av/AVShowFrame.h"
#include "av/ControlFrame.h"
#include "av/ExpertSettingsForm.h"
#include "av/SpectrumPanel.h"
#include "av/VideoWizzardForm.h"
#include "foundation/Globals.h"
#include "foundation/SkinData.h"
#include "media/MediaRelay.h"

namespace {

class TAllowAll : public media::IMediaAdmission {
  public:
    bool MayPublish(std::uint32_t, std::uint32_t) override { return true; }
    bool MayView(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
};

void Wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget* w, const QString& path) {
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: AVShot OUT_DIR\n");
        return 2;
    }
    const QString out = QDir(argv[1]).absolutePath();
    QDir().mkpath(out);
    AppDir = std::string(CHATROOM_APP_DIR) + "/";
    CurrentUserId = "10002";
    TSkinData skin;
    if (skin.LoadFromFile(AppDir + "SkinRes/Default/skin1.skn", "/skin1"))
        skin.ApplyToApplication();

    setenv("CHATROOM_AV_TEST_SOURCES", "1", 1);
    TAllowAll allow;
    media::MediaRelay relay(allow);
    if (!relay.Start("127.0.0.1", 0))
        return 1;

    // The holder's own client: publishing, shown in its own frame.
    QWidget window;
    window.setWindowTitle("AV");
    auto* row = new QHBoxLayout(&window);
    auto* own = new TframeAVShow(&window);
    auto* seen = new TframeAVShow(&window);
    own->setFixedSize(330, 290);
    seen->setFixedSize(330, 290);
    row->addWidget(own);
    row->addWidget(seen);
    auto* column = new QVBoxLayout;
    auto* strip = new TframeControl(&window);
    column->addWidget(
        new QLabel(QString::fromUtf8("左: 10001 自己的画面 (发布)\n右: 10002 看到的 10001")));
    column->addWidget(strip);
    column->addStretch();
    row->addLayout(column);
    window.show();

    CurrentUserId = "10001";
    own->StartShow(true, 10001, "\xd0\xa1\xd3\xea", 1, 1010, 1, "127.0.0.1", relay.Port(), 100,
                   true);
    CurrentUserId = "10002";
    seen->StartShow(false, 10001, "\xd0\xa1\xd3\xea", 1, 1010, 1, "127.0.0.1", relay.Port(), 100,
                    false);
    Wait(4000);
    if (!seen->avngn->HasControl())
        std::fprintf(stderr, "no AV control module beside the tool\n");
    // The toolbar shows while the mouse is over a frame: show it on both.
    for (TframeAVShow* f : {own, seen}) {
        f->pnlVideoTop->setGeometry(f->avngn->mapTo(f, QPoint(0, 0)).x(),
                                    f->avngn->mapTo(f, QPoint(0, 0)).y(), f->avngn->width(), 24);
        f->pnlVideoTop->show();
        f->pnlVideoTop->raise();
    }
    // Grab while the beep sounds, so the spectrum bars stand up.
    QElapsedTimer beep;
    beep.start();
    while (beep.elapsed() < 3000) {
        const auto& bands = seen->pnlSpectrum->Bands();
        if (seen->pnlSpectrum->isVisible() && *std::max_element(bands.begin(), bands.end()) > 150)
            break;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    bool ok = Save(&window, out + "/av-frames.png");

    TfrmExpertSettings expert;
    expert.show();
    Wait(300);
    ok = Save(&expert, out + "/av-expert-settings.png") && ok;
    expert.OpenVideoClick();
    Wait(2500);
    ok = Save(expert.VideoWizzard(), out + "/av-video-device.png") && ok;
    expert.VideoWizzard()->CancelClick();
    own->ClearShow();
    seen->ClearShow();
    return ok ? 0 : 1;
}
