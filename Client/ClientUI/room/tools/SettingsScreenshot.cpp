// Takes the README's picture of the room settings dialog: the dialog filled
// as an owner sees it, its "功能设置" and "迎宾设置" pages side by side.
//   QT_QPA_PLATFORM=offscreen ChatRoomSettingsShot OUT.png
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>
#include <cstring>

#include "common/GbkText.h"
#include "room/settings/RoomInfoForm.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    TRoomInfo info;
    TRoomTexts texts;
    // Every byte of both structs starts at zero, so any field not set below shows as zero or empty
    // in the dialog.
    std::memset(&info, 0, sizeof info);
    std::memset(&texts, 0, sizeof texts);
    info.RoomName.Set(Utf8ToGbk("欢乐大厅"));
    info.OwnerID.Set(10001);
    info.DeputyID1.Set(10002);
    info.HasPassword = 1;
    info.Password.Set("888");
    info.GiftSpeed.Set(100);
    info.AllowDice = 1;
    info.FreePublicMic = 1;
    info.AllowColorWord = 1;
    info.AllowPublicChat = 1;
    info.AllowPrivateChat = 1;
    info.AllowRoomNotice = 1;
    info.ShowEnterLeave = 1;
    texts.Greeting.Set(
        Utf8ToGbk("欢迎来到欢乐大厅，祝您聊得开心！{style}font:bold 12pt 宋体;color:#FF0000"));
    texts.Notice1.Set(Utf8ToGbk("<b>本周六晚八点</b>举行歌会"));

    TfrmRoomInfo dialog;
    dialog.ShowSettings(info, texts, 50, 1010);
    // The first grab is taken with the dialog on the page it opens on.
    QPixmap functions = dialog.grab();
    // Switches the tab widget to the welcome page before the second grab.
    dialog.pcRoomInfo->setCurrentWidget(dialog.tbWelcomeManage);
    QPixmap welcome = dialog.grab();
    // The canvas is as wide as both grabs plus a 12-pixel gap and as tall as the taller grab. It
    // is filled white first, so the gap and any height left over stay white.
    QPixmap both(functions.width() + welcome.width() + 12,
                 std::max(functions.height(), welcome.height()));
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, functions);
    painter.drawPixmap(functions.width() + 12, 0, welcome);
    painter.end();
    // The exit status is 0 only when the PNG was written.
    return both.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
