// The world-prop dialog: every gift of the world-gift catalogue, sent with a
// message to every room.
#pragma once

#include "gifts/GiftAttachMessageFrom.h"

class TfrmWorldGiftProp : public TGiftMessageDialog {
    Q_OBJECT

  public:
    TfrmWorldGiftProp(QWidget* owner, const TGiftInfoManager& catalogue, const std::string& folder);
    // The recipient label also shows the id.
    void Open(std::int32_t userTo, const std::string& nickName) override;
};
