// The room's gifts-and-balance part: the gift panel docked in the room, the
// catalogues' answers to the engine, the quick gift, and the gift dialogs
// (made on first use, owned by the room window, kept). Every result goes to
// the engine here, the room's engine through IRoomHost.
#pragma once

#include <QPointer>
#include <memory>

#include "gifts/ExchangeMoneyForm.h"
#include "gifts/GiftAttachMessageFrom.h"
#include "gifts/GiftPanel.h"
#include "gifts/GiveChequeForm.h"
#include "gifts/GiveGroupGiftForm.h"
#include "gifts/MyGiftForm.h"
#include "gifts/WorldGiftProp.h"
#include "room/parts/RoomGiftPart.h"
#include "room/parts/RoomHost.h"

class TRoomGifts : public IRoomGiftPart {
  public:
    // Builds the panel from the gift catalogue and puts it in the room.
    explicit TRoomGifts(IRoomHost& room);
    ~TRoomGifts() override;

    void SetBalance(std::int32_t gold, std::int32_t points) override;
    void SetGroupGiftMoney(std::int32_t gold) override;
    void AddRecipient(std::int32_t user, const std::string& nickName) override;
    void RenameRecipient(std::int32_t user, const std::string& nickName) override;
    void RemoveRecipient(std::int32_t user) override;
    bool IsTopGift(std::int32_t gift) override;
    const char* GiftUnit(std::int32_t gift) override;
    std::optional<std::pair<std::int32_t, std::int32_t>> QuickGift() override;
    void ShowQuickGift(const QPoint& at) override;
    void OpenGiftMessage(std::int32_t user, const std::string& nickName) override;
    void OpenWorldProp(std::int32_t user, const std::string& nickName) override;
    void RefreshMyGifts() override;

    // The panel's events.
    void GiveGift(std::int32_t user, std::int32_t gift, std::int32_t count);
    void GiveGroupGift();
    void GiveSpecial(std::int32_t user, const std::string& nickName, const TGiftInfo& gift);
    void Exchange();
    void MyGift();

    TGiftPanel* Panel() const { return panel_; }
    TfrmGiveCheque* ChequeDialog() const { return cheque_; }
    TfrmGiveGroupGift* GroupGiftDialog() const { return groupGift_; }
    TfrmMyGift* MyGiftWindow() const { return myGift_; }
    TfrmExchangeMoney* ExchangeDialog() const { return exchange_; }

    // The exchange dialog is modal; tests replace how it runs.
    using TRunExchange = std::function<void(TfrmExchangeMoney&)>;
    static void SetExchangeRunner(TRunExchange run);

  private:
    IRoomHost& room_;
    QPointer<TGiftPanel> panel_;
    QPointer<TfrmGiveCheque> cheque_;
    QPointer<TfrmGiveGroupGift> groupGift_;
    QPointer<TfrmMyGift> myGift_;
    QPointer<TfrmGiftAttachMessage> giftMessage_;
    QPointer<TfrmWorldGiftProp> worldProp_;
    QPointer<TfrmExchangeMoney> exchange_;
};

// The maker the program entry hands to every room.
std::unique_ptr<IRoomGiftPart> MakeRoomGifts(IRoomHost& room);
