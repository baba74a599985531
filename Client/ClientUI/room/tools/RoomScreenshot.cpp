// Takes the README's room screenshot: runs the program, logs in through the
// login window, clicks the first room of the lobby, and once the room window
// is up lets a few more accounts (each with an engine of its own, as another
// client would) enter the same room, chat, and take the public mic. Then it
// grabs the room window. Run it under a virtual display with the service up:
//   xvfb-run -a -s "-screen 0 1280x800x24" ChatRoomRoomShot OUT.png ACCOUNT PASSWORD
//       [NUMBER:PASSWORD ...]
// ROOM_SHOT_ROOM_PORT points the engine module at the service's room port.
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Program.h"
#include "RoomDriving.h"
#include "RoomVisitor.h"
#include "common/GbkText.h"
#include "room/RoomForm.h"

// The module's room port, for a service on a port of its own.
extern "C" void SetRoomServicePort(std::uint16_t port);

namespace {

const char* const kLines[] = {"大家好，今晚的节目几点开始？",
                              "欢迎新朋友！",
                              "麦上的声音很清楚 :)",
                              "来首歌吧",
                              "晚上好～",
                              "刚下班，来听听歌"};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: ChatRoomRoomShot OUT.png ACCOUNT PASSWORD [N:P ...]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString account = QString::fromLocal8Bit(argv[2]);
    const QString password = QString::fromLocal8Bit(argv[3]);
    std::vector<std::unique_ptr<TVisitor>> visitors;
    for (int i = 4; i < argc; ++i) {
        const std::string pair = argv[i];
        const auto colon = pair.find(':');
        if (colon == std::string::npos)
            continue;
        visitors.push_back(
            std::make_unique<TVisitor>(std::stoi(pair.substr(0, colon)), pair.substr(colon + 1)));
    }
    if (const char* port = std::getenv("ROOM_SHOT_ROOM_PORT"))
        SetRoomServicePort(static_cast<std::uint16_t>(std::atoi(port)));
    int status = 1;
    auto fail = [](const char* what) {
        return [what] {
            std::fprintf(stderr, "room shot: %s\n", what);
            QCoreApplication::exit(1);
        };
    };
    int programArgc = 1;
    RunChatRoom(programArgc, argv, [&] {
        DriveIntoRoom(
            account, password, QString(), 80,
            [&](QWidget& window) {
                auto* room = qobject_cast<TfrmRoom*>(&window);
                if (!room)
                    return fail("no room window opened")();
                for (auto& v : visitors)
                    v->Enter(room->RoomId(), room->ServerList());
                // A mic at once; chat once the service lets
                // newcomers speak; one leaves; then the picture.
                QTimer::singleShot(2500, qApp, [&] {
                    if (!visitors.empty() && visitors[0]->Engine())
                        visitors[0]->Engine()->RequestMic(1);
                });
                QTimer::singleShot(11500, qApp, [&] {
                    int line = 0;
                    for (auto& v : visitors) {
                        IClientEngine* e = v->Engine();
                        if (e == nullptr || line == int(std::size(kLines)))
                            continue;
                        const std::string text = Utf8ToGbk(kLines[line++]);
                        e->SendChat(0, "", 0, 0,
                                    ("<FONT STYLE=\"font-size:9pt\">" + text + "</FONT>").c_str());
                    }
                    if (visitors.size() > 1)
                        visitors.back()->Leave();
                });
                QTimer::singleShot(14500, qApp, [&] {
                    QWidget* shown = TopLevel("frmRoom");
                    if (!shown)
                        return fail("the room closed")();
                    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0).copy(
                        shown->frameGeometry());
                    status = shot.save(out) ? 0 : 1;
                    std::fprintf(stderr, "%s %s\n", status == 0 ? "wrote" : "could not write",
                                 qPrintable(out));
                    for (auto& v : visitors)
                        v->Leave();
                    visitors.clear();
                    QTimer::singleShot(500, qApp, [] { QCoreApplication::exit(0); });
                });
            },
            [&](const char* what) { fail(what)(); });
    });
    visitors.clear();
    return status;
}
