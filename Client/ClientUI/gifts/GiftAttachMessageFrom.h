// The message-prop dialog ("赠言": group 5, kind 4 gifts of the gift
// catalogue) and, sharing its body, the world-prop dialog (WorldGiftProp).
// Both hand (recipient, gift, message, count) to the room.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/GiftCatalogueFile.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class TGiftInfoManager;

class TGiftMessageDialog : public QDialog {
    Q_OBJECT

  public:
    using TSend = std::function<void(std::int32_t userTo, std::int32_t gift,
                                     const std::string& message, std::int32_t count)>;

    // Lists the catalogue's gifts that `listed` accepts, in catalogue order,
    // with their "%3d.bmp" pictures from `folder`.
    TGiftMessageDialog(QWidget* owner, const TGiftInfoManager& catalogue,
                       const std::function<bool(const TGiftInfo&)>& listed,
                       const std::string& folder);
    // The target; clears the message and selects the first gift.
    virtual void Open(std::int32_t userTo, const std::string& nickName);
    // "发送".
    void btnSendClick();

    TSend OnSend;
    QListWidget* lvGift = nullptr;
    QLineEdit* edtMessage = nullptr;
    QComboBox* cmbNum = nullptr;
    QLabel* lbUserTo = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::vector<const TGiftInfo*> gifts_;
    std::int32_t userTo_ = 0;
};

class TfrmGiftAttachMessage : public TGiftMessageDialog {
    Q_OBJECT

  public:
    TfrmGiftAttachMessage(QWidget* owner, const TGiftInfoManager& catalogue,
                          const std::string& folder);
};
