/*
 * Sets up the world-prop dialog as a gift-message dialog whose filter accepts every gift of the
 * catalogue it is given. After each Open, it appends the recipient's id to the recipient label.
 */
#include "gifts/WorldGiftProp.h"

#include <QLabel>

#include "gifts/GiftTexts.h"

TfrmWorldGiftProp::TfrmWorldGiftProp(QWidget* owner, const TGiftInfoManager& catalogue,
                                     const std::string& folder)
    : TGiftMessageDialog(
          owner, catalogue, [](const TGiftInfo&) { return true; }, folder) {
    setObjectName("frmWorldGiftProp");
    setWindowTitle(QString::fromUtf8("世界道具"));
}

void TfrmWorldGiftProp::Open(std::int32_t userTo, const std::string& nickName) {
    TGiftMessageDialog::Open(userTo, nickName);
    lbUserTo->setText(GiftQt(nickName) + QString("(%1)").arg(userTo));
}
