/*
 * Connects a room to its gift windows. The constructor builds the gift panel, places it in the
 * room and routes each panel event to a method. Those methods open a dialog or send through the
 * room's engine, and every engine call is skipped while room_.Engine() is null. Dialogs are
 * created on first use and reused, except the exchange dialog, which is new each time. Catalogue()
 * makes sure the catalogues exist before each use.
 */
#include "gifts/RoomGifts.h"

#include "common/EngineRecords.h"
#include "foundation/AppPaths.h"
#include "gifts/ExchangeMoneyForm.h"
#include "gifts/GiftAttachMessageFrom.h"
#include "gifts/GiftInfoManager.h"
#include "gifts/GiftPanel.h"
#include "gifts/GiftRules.h"
#include "gifts/GiftStatistic.h"
#include "gifts/GiftTexts.h"
#include "gifts/GiveChequeForm.h"
#include "gifts/GiveGroupGiftForm.h"
#include "gifts/MyGiftForm.h"
#include "gifts/SimpleGiftForm.h"
#include "gifts/WorldGiftProp.h"
#include "modules/ClientEngineInf.h"

namespace {

// This single static runner is shared by every TRoomGifts. When it is set, it runs the exchange
// dialog in place of a modal exec.
TRoomGifts::TRunExchange& ExchangeRunner() {
    static TRoomGifts::TRunExchange run;
    return run;
}

std::string GiftFolder() {
    return AppPath("GiftItem") + "/";
}

// CreateGiftCatalogues runs before GiftCatalogue is dereferenced, on every call.
const TGiftInfoManager& Catalogue() {
    CreateGiftCatalogues();
    return *GiftCatalogue;
}

}  // namespace

void TRoomGifts::SetExchangeRunner(TRunExchange run) {
    ExchangeRunner() = std::move(run);
}

TRoomGifts::TRoomGifts(IRoomHost& room) : room_(room) {
    panel_ = new TGiftPanel();
    panel_->LoadGifts(1, {}, Catalogue(), GiftFolder());
    panel_->OnGiveGift = [this](std::int32_t user, std::int32_t gift, std::int32_t count) {
        GiveGift(user, gift, count);
    };
    panel_->OnGiveGroupGift = [this] { GiveGroupGift(); };
    panel_->OnGiveEventSpecial = [this](std::int32_t user, const std::string& nick,
                                        const TGiftInfo& gift) { GiveSpecial(user, nick, gift); };
    panel_->OnExchange = [this] { Exchange(); };
    panel_->OnMyGift = [this] { MyGift(); };
    room_.PlacePart(TRoomPartPlace::GiftPanel, panel_);
}

TRoomGifts::~TRoomGifts() {
    // The panel lives in the room's widgets; it must not outlive its events.
    delete panel_;
}

void TRoomGifts::SetBalance(std::int32_t gold, std::int32_t points) {
    panel_->SetBalance(gold, points);
}

// This only applies once the group dialog exists; it replaces the gold count that the dialog
// lowers as it sends.
void TRoomGifts::SetGroupGiftMoney(std::int32_t gold) {
    if (groupGift_)
        groupGift_->UserMoney = gold;
}

void TRoomGifts::AddRecipient(std::int32_t user, const std::string& nickName) {
    panel_->AddRecipient(user, nickName);
}

void TRoomGifts::RenameRecipient(std::int32_t user, const std::string& nickName) {
    panel_->RenameRecipient(user, nickName);
}

void TRoomGifts::RemoveRecipient(std::int32_t user) {
    panel_->RemoveRecipient(user);
}

bool TRoomGifts::IsTopGift(std::int32_t gift) {
    return IsTopGiftOfCatalogues(gift);
}

const char* TRoomGifts::GiftUnit(std::int32_t gift) {
    return GiftUnitOfCatalogues(gift);
}

// A default gift of 0 means there is none; otherwise the result is the gift and its default count.
std::optional<std::pair<std::int32_t, std::int32_t>> TRoomGifts::QuickGift() {
    const TGiftInfoManager& catalogue = Catalogue();
    const std::int16_t gift = catalogue.GetDefaultGift();
    if (gift == 0)
        return std::nullopt;
    return std::make_pair(std::int32_t(gift), catalogue.GetDefaultCount());
}

void TRoomGifts::ShowQuickGift(const QPoint& at) {
    SimpleGiftForm().ShowAt(at);
}

void TRoomGifts::GiveGift(std::int32_t user, std::int32_t gift, std::int32_t count) {
    // Plain gifts go with an empty message and 0 as the last argument; world props pass 1.
    if (IClientEngine* engine = room_.Engine())
        engine->SendGift(user, gift, count, "", 0);
}

// The dialog is created once, but its interval, users, gold and icons are refreshed on every call,
// so each opening starts with nothing ticked.
void TRoomGifts::GiveGroupGift() {
    if (!groupGift_) {
        groupGift_ = new TfrmGiveGroupGift(room_.Window(), Catalogue(), GiftFolder());
        groupGift_->OnGiveGroupGift = [this](std::int32_t user, std::int32_t gift,
                                             std::int32_t count) { GiveGift(user, gift, count); };
    }
    const TRoomInfo* info = room_.GetRoomInfo();
    // Without room info the speed is taken as 0 and passed to GroupGiftInterval; without my info
    // the gold is 0.
    groupGift_->SendInterval = GroupGiftInterval(info ? info->GiftSpeed.Get() : 0);
    const TMyInfo* me = room_.GetMyInfo();
    groupGift_->Open(room_.UserImages(), room_.RoomUsers(), me ? me->Gold.Get() : 0);
    groupGift_->show();
    groupGift_->raise();
}

void TRoomGifts::GiveSpecial(std::int32_t user, const std::string& nickName,
                             const TGiftInfo& gift) {
    // The cheque dialog is reused; Open refills it with the new recipient and the special gift's
    // id.
    if (!cheque_) {
        cheque_ = new TfrmGiveCheque(room_.Window());
        cheque_->OnGiveCheque = [this](std::int32_t userTo, std::int32_t giftId,
                                       const std::string& nick, std::int32_t amount) {
            if (IClientEngine* engine = room_.Engine())
                engine->SendCheque(userTo, giftId, amount, nick.c_str());
        };
    }
    cheque_->Open(user, gift.Id, nickName);
    cheque_->show();
    cheque_->raise();
}

void TRoomGifts::Exchange() {
    const TMyInfo* me = room_.GetMyInfo();
    // Only a level that MayExchange accepts may open the dialog; anyone else, or a missing self,
    // gets a system line instead.
    if (!me || !MayExchange(me->Level.Get())) {
        room_.ShowSystemLine(
            GiftText("<a href=\"\" target=\"_blank\">"
                     "注册用户暂时无法使用此功能，请升级成VIP用户！</a>"));
        return;
    }
    // A new dialog each time, freed when it closes.
    exchange_ = new TfrmExchangeMoney(room_.Window());
    exchange_->setAttribute(Qt::WA_DeleteOnClose);
    exchange_->OnExchange = [this](std::int32_t points) {
        if (IClientEngine* engine = room_.Engine())
            engine->ExchangePoints(points);
    };
    exchange_->Open(me->GiftPoints.Get());
    // With a runner set, the runner receives the dialog; otherwise it runs modally here.
    if (ExchangeRunner())
        ExchangeRunner()(*exchange_);
    else
        exchange_->exec();
}

void TRoomGifts::MyGift() {
    TGiftStatistic* statistic = room_.GiftStatistics();
    // A missing or empty statistic gives a private notice instead of an empty window.
    if (!statistic || statistic->Empty()) {
        room_.ShowPrivateNotice(GiftText("您没有发送过礼物，也没有收到过礼物。"));
        return;
    }
    if (!myGift_)
        myGift_ = new TfrmMyGift(room_.Window());
    myGift_->Fill(*statistic);
    myGift_->show();
    myGift_->raise();
}

// A hidden or not yet created window is left alone; it is filled when it is next opened.
void TRoomGifts::RefreshMyGifts() {
    if (myGift_ && myGift_->isVisible())
        if (TGiftStatistic* statistic = room_.GiftStatistics())
            myGift_->Fill(*statistic);
}

void TRoomGifts::OpenGiftMessage(std::int32_t user, const std::string& nickName) {
    if (!giftMessage_) {
        giftMessage_ = new TfrmGiftAttachMessage(room_.Window(), Catalogue(), GiftFolder());
        giftMessage_->OnSend = [this](std::int32_t userTo, std::int32_t gift,
                                      const std::string& message, std::int32_t count) {
            if (IClientEngine* engine = room_.Engine())
                engine->SendGift(userTo, gift, count, message.c_str(), 0);
        };
    }
    giftMessage_->Open(user, nickName);
    giftMessage_->show();
    giftMessage_->raise();
}

void TRoomGifts::OpenWorldProp(std::int32_t user, const std::string& nickName) {
    if (!worldProp_) {
        CreateGiftCatalogues();
        // World props use WorldGiftCatalogue, so the catalogues are created directly rather than
        // through Catalogue(); their sends pass 1 as the last argument.
        worldProp_ = new TfrmWorldGiftProp(room_.Window(), *WorldGiftCatalogue, GiftFolder());
        worldProp_->OnSend = [this](std::int32_t userTo, std::int32_t gift,
                                    const std::string& message, std::int32_t count) {
            if (IClientEngine* engine = room_.Engine())
                engine->SendGift(userTo, gift, count, message.c_str(), 1);
        };
    }
    worldProp_->Open(user, nickName);
    worldProp_->show();
    worldProp_->raise();
}

// Callers get the gift part through the IRoomGiftPart interface, and TRoomGifts is built for the
// given room.
std::unique_ptr<IRoomGiftPart> MakeRoomGifts(IRoomHost& room) {
    return std::make_unique<TRoomGifts>(room);
}
