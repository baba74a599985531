// "群刷道具": one gift in one quantity to many users of the room. Users are
// ticked by hand or with four quick selects; the total is exact in 64 bits;
// sending stops as soon as the gold left cannot pay one more piece. Each
// row shows the user's level icon, animated every 250 ms as in the user list.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/GiftCatalogueFile.h"
#include "gifts/GiftRules.h"
#include "room/parts/RoomHost.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TGiftInfoManager;
class TImageList;

// A row: the user as the room lists him, with his icons.
using TGroupGiftUser = TRoomPartUser;

class TfrmGiveGroupGift : public QDialog {
    Q_OBJECT

  public:
    using TOnGiveGroupGift =
        std::function<void(std::int32_t userTo, std::int32_t gift, std::int32_t count)>;

    TfrmGiveGroupGift(QWidget* owner, const TGiftInfoManager& catalogue, const std::string& folder);
    // Before every show: groups, quantities, the gold, the level icons (the
    // user list's images; null: none), the rows (descending order weight,
    // equal weights in arrival order), nothing ticked.
    void Open(const TImageList* levelImages, const std::vector<TGroupGiftUser>& users,
              std::int32_t gold);
    void SetTicked(int row, bool ticked);
    void QuickSelect();
    void ChooseGroup(int index);
    std::int64_t Total() const;
    // The animation step of Timer1.
    void Timer1Timer();
    // Image index of a row's level icon, -1 none.
    int RowIcon(int row) const;
    // "发送": the first ticked user at once, the others one per
    // SendInterval; nothing while an earlier sending is still running.
    void btnSendClick();
    // One further gift of a running sending.
    void tmrSendTimer();
    bool Sending() const { return sending_ != nullptr; }

    std::int32_t UserMoney = 0;
    // Milliseconds between two gifts of one sending (the room's gift speed,
    // GroupGiftInterval); 0 sends to everybody at once.
    int SendInterval = 0;
    TOnGiveGroupGift OnGiveGroupGift;

    QTreeWidget* lvUserList = nullptr;
    QCheckBox* chkSelectAll = nullptr;
    QCheckBox* chkSelectBaby = nullptr;
    QCheckBox* chkSelectManager = nullptr;
    QCheckBox* chkSelectVIP = nullptr;
    QLabel* lblSelectCount = nullptr;
    QLabel* lblGiftName = nullptr;
    QLabel* lblGiftPrice = nullptr;
    QLabel* lblGiftValue = nullptr;
    QLabel* ImgGift = nullptr;
    QComboBox* cbbGiftType = nullptr;
    QComboBox* cbbGiftInfo = nullptr;
    QComboBox* cbbGiftCount = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* tmrSend = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const TGiftInfo* ChosenGift() const;
    void GiftChosen();
    void Recount();
    void ShowIcon(QTreeWidgetItem& item, TGroupGiftUser& user);
    // Sends to the sending's next recipient; false when it has ended.
    bool SendNext();

    const TGiftInfoManager& catalogue_;
    std::string folder_;
    const TImageList* levelImages_ = nullptr;
    std::vector<TGroupGiftUser> users_;    // row order
    std::vector<const TGiftInfo*> gifts_;  // of the chosen group
    std::unique_ptr<TGroupGiftSending> sending_;
    std::int32_t sendGift_ = 0, sendCount_ = 0, sendPrice_ = 0;
    int ticked_ = 0;
    bool filling_ = false;
};
