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
    panel.resize(260, 300);
    panel.show();
    bool ok = Save(&panel, out + "/gift-panel.png");

    TfrmGiveGroupGift group(nullptr, *GiftCatalogue, AppDir + "GiftItem/");
    const std::vector<TGroupGiftUser> users{
        {10000, Utf8ToGbk("站长"), 255, 2040, 90},   {10001, Utf8ToGbk("室主小王"), 50, 1050, 80},
        {10006, Utf8ToGbk("巡管小李"), 70, 100, 70}, {10002, Utf8ToGbk("蓝色会员"), 1, 1010, 40},
        {10003, Utf8ToGbk("普通用户"), 1, 100, 10},  {10104, Utf8ToGbk("游客10104"), 0, 0, 0}};
    group.Open(users, 98500);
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
