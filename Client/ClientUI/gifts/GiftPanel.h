// The gift shop at the bottom of the room's right column: six pages of gift
// icons, the recipients, the quantity box, the balance and two links. A press
// on a gift becomes one of the panel's events; the room part decides the
// rest (RoomGifts).
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/GiftCatalogueFile.h"

class QComboBox;
class QLabel;
class QListWidget;
class QTabWidget;
class TGiftInfoManager;

class TGiftPanel : public QWidget {
    Q_OBJECT

  public:
    using TGiveEvent =
        std::function<void(std::int32_t userTo, std::int32_t gift, std::int32_t count)>;
    using TGiveEventSpecial = std::function<void(std::int32_t userTo, const std::string& nickName,
                                                 const TGiftInfo& gift)>;
    using TPlainEvent = std::function<void()>;

    explicit TGiftPanel(QWidget* parent = nullptr);
    ~TGiftPanel() override;

    // Fills the six pages from a catalogue (gifts of other groups have no
    // page); mode, title and folder are kept as given.
    void LoadGifts(int mode, const std::string& title, const TGiftInfoManager& catalogue,
                   const std::string& folder);

    void AddRecipient(std::int32_t user, const std::string& nickName);
    void RenameRecipient(std::int32_t user, const std::string& nickName);
    void RemoveRecipient(std::int32_t user);
    void SetBalance(std::int32_t gold, std::int32_t points);

    // A press on a gift (for the widgets and for tests): `plain` is a left
    // press alone, without modifiers and not the second press of a double
    // click.
    void PressGift(const TGiftInfo& gift, bool plain);

    TGiveEvent OnGiveGift;
    TPlainEvent OnGiveGroupGift;
    TGiveEventSpecial OnGiveEventSpecial;
    TPlainEvent OnMyGift;
    TPlainEvent OnExchange;

    // State, read by the room and by tests.
    const std::vector<std::string>& RecipientIds() const { return recipientIds_; }
    int SelectedRecipient() const;
    QComboBox* RecipientBox() const { return cbbRecipient_; }
    QComboBox* QuantityBox() const { return cbbQuantity_; }
    QLabel* GoldLabel() const { return lblGold_; }
    QLabel* PointsLabel() const { return lblPoints_; }
    QListWidget* Page(int group) const;  // 1..6
    QTabWidget* Pages() const { return pages_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const TGiftInfo* GiftAt(QListWidget* list, const QPoint& at) const;

    std::vector<std::string> recipientIds_;
    const TGiftInfoManager* catalogue_ = nullptr;
    int mode_ = 0;
    std::string title_, folder_;
    QComboBox* cbbRecipient_ = nullptr;
    QComboBox* cbbQuantity_ = nullptr;
    QLabel* lblPoints_ = nullptr;
    QLabel* lblGold_ = nullptr;
    QTabWidget* pages_ = nullptr;
    std::vector<QListWidget*> lists_;
};
