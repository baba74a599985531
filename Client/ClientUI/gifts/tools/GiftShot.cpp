// Screenshots of the gift panel (with a balance, recipients and a tooltip-
// free page of gifts) and of the group-gift dialog with ticked users, drawn
// from the program folder's catalogues. Grabs the widgets, so it runs on the
// offscreen platform:  GiftShot OUT_DIR
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "common/GbkText.h"
#include "foundation/Globals.h"
#include "foundation/ResModule.h"
#include "gifts/GiftInfoManager.h"
#include "gifts/GiftPanel.h"
#include "gifts/GiveGroupGiftForm.h"

namespace {

bool Save(QWidget* w, const QString& path) {
    QApplication::processEvents();
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: GiftShot OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    AppDir = CHATROOM_APP_DIR "/";
    LoadGiftCatalogues();
    if (GiftCatalogue->Count() == 0) {
        std::fprintf(stderr, "no gift catalogue under %s\n", AppDir.c_str());
        return 1;
    }

    TGiftPanel panel;
    panel.LoadGifts(1, {}, *GiftCatalogue, AppDir + "GiftItem/");
    panel.AddRecipient(10002, Utf8ToGbk("蓝色会员"));
    panel.AddRecipient(10001, Utf8ToGbk("室主小王"));
    panel.SetBalance(98500, 1200);
    panel.QuantityBox()->setEditText("11");
    panel.resize(220, 300);  // the room's right column
    panel.show();
    bool ok = Save(&panel, out + "/gift-panel.png");

    // The level icons come from the resource pack, as in the room.
    TgResModule resources(AppDir);
    TfrmGiveGroupGift group(nullptr, *GiftCatalogue, AppDir + "GiftItem/");
    // Rank animations as the user list makes them: privileged users carry
    // theirs in the third icon.
    auto user = [](std::int32_t id, const char* nick, std::int16_t role, std::int16_t level,
                   std::int16_t key, int cell, int rank) {
        TGroupGiftUser u{id, Utf8ToGbk(nick), role, level, key};
        if (rank >= 0)
            u.Cells[std::size_t(cell)] = TIconCell::Animated(rank, rank + 3);
        return u;
    };
    const std::vector<TGroupGiftUser> users{
        user(10000, "站长", 255, 1090, 90, 2, 139),   user(10001, "室主小王", 50, 1050, 80, 2, 151),
        user(10006, "巡管小李", 70, 100, 70, 2, 135), user(10002, "蓝色会员", 1, 1010, 40, 0, 59),
        user(10003, "普通用户", 1, 100, 10, 0, 47),   user(10104, "游客10104", 0, 0, 0, 0, -1)};
    group.Open(&resources.imgLstUserOrder, users, 98500);
    group.cbbGiftType->setCurrentIndex(1);
    group.SetTicked(1, true);
    group.SetTicked(3, true);
    group.SetTicked(4, true);
    group.cbbGiftCount->setCurrentIndex(2);
    group.show();
    ok = Save(&group, out + "/group-gift.png") && ok;
    DestroyGiftCatalogues();
    return ok ? 0 : 1;
}
