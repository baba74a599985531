// Live audio and video tried as users would, with real programs: each run is
// one client that logs in, clicks a room of the lobby and plays its part at
// fixed times after a start shared by all runs, through the room's own
// controls. It prints one "PASS"/"FAIL" line per check and leaves pictures
// of its windows in OUT_DIR.
//   ChatRoomAVCheck PART START_MS OUT_DIR ACCOUNT PASSWORD ROOM
// PART: A holds the public mic, then a private one; B watches both (frames,
// spectrum, switches, capture, the settings windows); C stays in the room
// without asking for the private mic. See av-check.sh.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "Program.h"
#include "RoomDriving.h"
#include "av/AVShowFrame.h"
#include "av/AVUtils.h"
#include "av/AudioSet.h"
#include "av/ControlFrame.h"
#include "av/ExpertSettingsForm.h"
#include "av/SpectrumPanel.h"
#include "av/VideoWizzardForm.h"
#include "chat/ChatViewFrame.h"
#include "chat/HtmlChatView.h"
#include "common/GbkText.h"
#include "common/IniFile.h"
#include "foundation/UserPaths.h"
#include "room/RoomForm.h"
#include "room/chat/RoomChat.h"
#include "room/users/UserListPanel.h"
#include "room/users/UserMenuController.h"
#include "room/video/PriMicMngClass.h"

// main calls this with the port read from ROOM_SHOT_ROOM_PORT, before RunChatRoom starts.
extern "C" void SetRoomServicePort(std::uint16_t port);

namespace {

// The account id that a frame must show to count as live. The private-mic steps select and look up
// this same id.
constexpr std::int32_t kHolder = 10001;
// Counts failed checks over the whole run. Finish and main turn any non-zero count into exit
// status 3.
int failures = 0;

// Used when the script cannot go on, for example when the room window is gone or DriveIntoRoom
// reports a failure. It asks the event loop to end with code 1.
void Fail(const char* what) {
    std::fprintf(stderr, "av check: %s\n", what);
    QCoreApplication::exit(1);
}

// Writes one result line to stdout and flushes it at once, so each line reaches the reader when
// its check happens, ahead of any later exit.
void Check(const std::string& part, bool ok, const std::string& what) {
    std::printf("%s %s: %s\n", ok ? "PASS" : "FAIL", part.c_str(), what.c_str());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

void SaveWindow(QWidget* w, const std::string& path) {
    if (w == nullptr)
        return;
    // Grabs the whole screen and cuts out the window's frame rectangle. The shot therefore
    // includes the window decoration and anything drawn on top, unlike QWidget::grab.
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0).copy(w->frameGeometry());
    std::fprintf(stderr, "%s %s\n", shot.save(QString::fromStdString(path)) ? "wrote" : "no",
                 path.c_str());
}

// A frame is live when it shows the holder and its imgFlash is hidden. A null frame is never live,
// so callers can pass a floating window that was not found.
bool Live(TframeAVShow* f) {
    return f != nullptr && f->ShownUserId == kHolder && f->imgFlash->isHidden();
}

// Runs one part's steps against the room window. Every step is timed from the shared start, so
// separate processes act together without talking to each other.
class TScript {
  public:
    TScript(std::string part, qint64 start, std::string out)
        : part_(std::move(part)), start_(start), out_(std::move(out)) {}

    // Runs once the room window shows. Any part name other than A or B runs part C.
    void Run(TfrmRoom& room) {
        room_ = &room;
        strip_ = room.Ui().frameUserCtr;
        std::fprintf(stderr, "%s: in room %d\n", part_.c_str(), room.RoomId());
        if (part_ == "A")
            PartA();
        else if (part_ == "B")
            PartB();
        else
            PartC();
    }

  private:
    // Schedules a step at start + seconds. For example, with start 1000 ms, seconds 2.5 and now
    // 2000 ms, due is 3500 and the wait is 1500 ms. A time already past waits 0. Before each step
    // the room window must still exist, otherwise the run fails instead.
    void At(double seconds, std::function<void()> step) {
        const qint64 due = start_ + static_cast<qint64>(seconds * 1000);
        const qint64 wait = std::max<qint64>(0, due - QDateTime::currentMSecsSinceEpoch());
        QTimer::singleShot(static_cast<int>(wait), qApp, [this, step] {
            if (!TopLevel("frmRoom"))
                return Fail("the room closed");
            step();
        });
    }
    // Every 10 ms from now until `seconds` after the start.
    void Watch(double until, std::function<void()> sample) {
        // The timer belongs to the application object. It deletes itself on the first tick at or
        // after the end, which also stops the samples.
        auto* timer = new QTimer(qApp);
        const qint64 end = start_ + static_cast<qint64>(until * 1000);
        QObject::connect(timer, &QTimer::timeout, [=] {
            if (QDateTime::currentMSecsSinceEpoch() >= end)
                return timer->deleteLater();
            sample();
        });
        timer->start(10);
    }
    // The room's first video frame, where the public mic is shown.
    TframeAVShow* Frame0() const { return room_->Ui().Frames[0]; }
    // Saves a shot of the room and prints the failure count. The exit follows 300 ms later, with 3
    // if anything failed and 0 otherwise.
    void Finish(double at) {
        At(at, [this] {
            SaveWindow(room_, out_ + "/" + part_ + ".png");
            std::printf("%s: %d failed\n", part_.c_str(), failures);
            QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(failures ? 3 : 0); });
        });
    }

    // The holder: the public mic from the strip's menu, later a private one.
    void PartA() {
        // The strip's menu actions fire at 0, 20 and 21 seconds. Part B checks the results: a live
        // public frame, then the frame cleared, then a private mic.
        At(0, [this] { strip_->N1->trigger(); });
        At(2, [this] {
            Check(part_, room_->Video().MyVideoFrame() == Frame0() && Live(Frame0()),
                  "own picture in the first frame");
            Check(part_, !Frame0()->AudioOn, "own frame starts muted");
        });
        At(20, [this] { strip_->N4->trigger(); });
        At(21, [this] { strip_->N2->trigger(); });
        Finish(34);
    }

    void PartB() {
        // Time from the frame's start to its first picture.
        Watch(6, [this] {
            // The clock starts at the first sample where the frame shows the holder.
            // firstPictureMs_ takes the elapsed time at the first live sample, so it is accurate
            // to about one 10 ms tick.
            if (Frame0()->ShownUserId == kHolder && !opened_.isValid())
                opened_.start();
            if (opened_.isValid() && firstPictureMs_ < 0 && Live(Frame0()))
                firstPictureMs_ = opened_.elapsed();
            // Bands are sampled only while the spectrum is shown. maxBand_ and minBand_ track the
            // loudest band's highest and lowest values, so a moving spectrum ends with min < max.
            // toneBand_ keeps the index of the loudest band whenever the peak passes 150.
            if (Frame0()->pnlSpectrum->isVisible()) {
                const auto& b = Frame0()->pnlSpectrum->Bands();
                const int peak = *std::max_element(b.begin(), b.end());
                maxBand_ = std::max(maxBand_, peak);
                minBand_ = std::min(minBand_, peak);
                toneBand_ =
                    peak > 150 ? int(std::max_element(b.begin(), b.end()) - b.begin()) : toneBand_;
                // The README's picture, taken while the beep sounds.
                if (peak > 150 && !liveShot_ && opened_.isValid() && opened_.elapsed() > 1500) {
                    liveShot_ = true;
                    SaveWindow(room_, out_ + "/B-live.png");
                }
            }
        });
        At(4, [this] {
            // firstPictureMs_ stays -1 if no live picture came, which fails this check.
            Check(part_, firstPictureMs_ >= 0 && firstPictureMs_ <= 500,
                  "first picture " + std::to_string(firstPictureMs_) + " ms after the mic opened");
            Check(part_, Frame0()->AudioOn, "others' frames start with sound");
            Check(part_, maxBand_ > 150 && minBand_ < maxBand_,
                  "spectrum moves (peak " + std::to_string(minBand_) + ".." +
                      std::to_string(maxBand_) + ", loud band " + std::to_string(toneBand_) + ")");
        });
        At(6, [this] {
            // Each click toggles the switch, and the check that follows expects the new state to
            // be there already.
            Frame0()->btnAudioSwitch->click();
            Check(part_, !Frame0()->AudioOn && Frame0()->pnlSpectrum->isHidden(),
                  "audio switch mutes and hides the spectrum");
        });
        At(7.5, [this] {
            Check(part_, Frame0()->pnlSpectrum->isHidden(), "no spectrum while muted");
            Frame0()->btnAudioSwitch->click();
        });
        At(8.5, [this] {
            Check(part_, Frame0()->AudioOn && Frame0()->pnlSpectrum->isVisible(),
                  "sound and spectrum back");
            Frame0()->btnVideoSwitch->click();
            Check(part_, !Frame0()->VideoOn && Frame0()->imgVideoBack->isVisible(),
                  "video switch shows the background");
            Frame0()->btnVideoSwitch->click();
            Check(part_, Frame0()->VideoOn && Frame0()->imgVideoBack->isHidden(),
                  "video switch shows the picture again");
            const int before = strip_->trdVolumeRece->value();
            // The new value always differs from the old one: 40000 becomes 30000 and anything else
            // becomes 40000. The result is printed as INFO, not checked.
            strip_->trdVolumeRece->setValue(before == 40000 ? 30000 : 40000);
            // Without a sound server (build machines) the mixer has no lines.
            std::printf("INFO B: receive volume %d -> %d, playback master reads %d\n", before,
                        strip_->trdVolumeRece->value(), strip_->AudioSet().GetVolume(0));
        });
        At(9.5, [this] {
            Frame0()->btnCaptureVideo->click();
            // The check passes only if the capture file exists at this fixed path right after the
            // click.
            const std::string path = UserDataPath("Users/10002/capture/10001001.bmp");
            Check(part_, std::filesystem::exists(path), "capture written to " + path);
            bool shown = false;
            // Some line in the private pane must hold both the notice text, converted to GBK to
            // match the pane's lines, and the file name.
            for (const std::string& line : RoomChatOf(*room_)->Frame()->hcvPrivate->ShownLines())
                shown = shown || (line.find(Utf8ToGbk("您拍的照片路径是: ")) != std::string::npos &&
                                  line.find("10001001.bmp") != std::string::npos);
            Check(part_, shown, "capture path in the chat");
        });
        At(11, [this] {
            strip_->btnAdvanceSet->click();
            // Top-level windows are found by object name. A missing window fails this check and
            // skips the rest of the step.
            auto* expert = qobject_cast<TfrmExpertSettings*>(TopLevel("frmExpertSettings"));
            Check(part_, expert != nullptr, "expert settings open");
            if (!expert)
                return;
            // Each radio click must store its mode at once: crbSay stores Microphone, crbSong
            // stores StereoMix and crbOK stores Both.
            expert->crbSay->click();
            Check(part_, GetMicMode() == TMicMode::Microphone, "speak mode stored");
            expert->crbSong->click();
            Check(part_, GetMicMode() == TMicMode::StereoMix, "music mode stored");
            expert->crbOK->click();
            Check(part_, GetMicMode() == TMicMode::Both, "karaoke mode stored");
        });
        At(12, [this] {
            auto* expert = qobject_cast<TfrmExpertSettings*>(TopLevel("frmExpertSettings"));
            if (!expert)
                return;
            SaveWindow(expert, out_ + "/B-expert.png");
            // The expert window stays open, and the step at 14 s looks for the device window this
            // opens.
            expert->OpenVideoClick();
        });
        At(14, [this] {
            auto* wizard = qobject_cast<TfrmVideoWizzard*>(TopLevel("frmVideoWizzard"));
            Check(part_, wizard != nullptr, "video device window open");
            if (!wizard)
                return;
            SaveWindow(wizard, out_ + "/B-video-device.png");
            const int last = wizard->cmbDevice->count() - 1;
            wizard->cmbDevice->setCurrentIndex(last);  // "禁用"
            wizard->btnOK->click();
            // Without devices "禁用" is index 0, which is also what an absent
            // key reads as: look for the key itself.
            const bool stored =
                IniFile(UserConfigPath("AVSet.ini")).ValueExists("AVSet", "VideoDrvIndex");
            // The window must also have closed on OK.
            Check(part_, stored && GetVideoDriverIndex() == last && !wizard->isVisible(),
                  "device choice stored (" + std::to_string(GetVideoDriverIndex()) + ")");
            // Closes the expert settings window that has been open since 11 s.
            if (auto* expert = TopLevel("frmExpertSettings"))
                expert->close();
        });
        // The holder moves to a private mic; this viewer asks to watch it
        // from the user list's menu.
        At(23, [this] {
            // ShownUserId goes back to 0 once the holder has moved off the public mic at 20 s.
            Check(part_, Frame0()->ShownUserId == 0, "public frame cleared after the mic left");
            // The menu acts on the selected user, so the holder is selected first.
            room_->Ui().pnlUserList->SelectUserById(kHolder);
            room_->UserMenu().UserMenuClick(TUserMenuItem::ReqMic);
        });
        At(26, [this] {
            // Null when no floating window exists for the holder, which Live also treats as not
            // live.
            TframeAVShow* floating = room_->Video().PriMicMng().FindWindow(kHolder);
            Check(part_, floating != nullptr && floating->isVisible(),
                  "private mic opens a floating window");
            Check(part_, Live(floating), "floating window shows pictures");
            SaveWindow(room_, out_ + "/B-private.png");
        });
        Finish(30);
    }

    // In the room, never asking for the private mic.
    void PartC() {
        At(4, [this] { Check(part_, Live(Frame0()), "public mic seen by another member"); });
        At(27, [this] {
            // A count of 0 means the private mic taken at 21 s opened no floating window for this
            // member.
            Check(part_, room_->Video().PriMicMng().Count() == 0,
                  "no floating window without being admitted");
        });
        Finish(29);
    }

    std::string part_;
    qint64 start_;
    std::string out_;
    TfrmRoom* room_ = nullptr;
    TframeControl* strip_ = nullptr;
    QElapsedTimer opened_;
    qint64 firstPictureMs_ = -1;
    // minBand_ starts at 2^30 so the first sample replaces it. toneBand_ stays -1 until some band
    // passes 150.
    int maxBand_ = 0, minBand_ = 1 << 30, toneBand_ = -1;
    bool liveShot_ = false;
};

}  // namespace

// Needs six arguments after the program name and exits with 2 otherwise.
int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: ChatRoomAVCheck PART START_MS OUT_DIR ACCOUNT PASSWORD ROOM\n");
        return 2;
    }
    // START_MS is milliseconds since the epoch, compared with QDateTime::currentMSecsSinceEpoch in
    // At and Watch.
    TScript script(argv[1], std::atoll(argv[2]), argv[3]);
    const QString account = QString::fromLocal8Bit(argv[4]);
    const QString password = QString::fromLocal8Bit(argv[5]);
    const QString room = QString::fromLocal8Bit(argv[6]);
    if (const char* port = std::getenv("ROOM_SHOT_ROOM_PORT"))
        SetRoomServicePort(static_cast<std::uint16_t>(std::atoi(port)));
    // RunChatRoom receives only argv[0], so the script's own arguments are not parsed as the
    // program's.
    int programArgc = 1;
    const int status = RunChatRoom(programArgc, argv, [&] {
        DriveIntoRoom(
            account, password, room, 120,
            [&](QWidget& shown) {
                if (auto* window = qobject_cast<TfrmRoom*>(&shown))
                    script.Run(*window);
            },
            Fail);
    });
    // A non-zero program status wins. Otherwise the result is 3 if any check failed, else 0.
    return status != 0 ? status : (failures ? 3 : 0);
}
