// The gift panel and the room's gift and seal parts over a recording engine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "common/GbkText.h"
#include "foundation/ImageList.h"
#include "gifts/ExchangeMoneyForm.h"
#include "gifts/GiftInfoManager.h"
#include "gifts/GiftPanel.h"
#include "gifts/GiftStatistic.h"
#include "gifts/GiveChequeForm.h"
#include "gifts/GiveGroupGiftForm.h"
#include "gifts/MyGiftForm.h"
#include "gifts/RoomGifts.h"
#include "gifts/RoomSeals.h"
#include "testsupport/RecordingEngine.h"
#include "testsupport/TestApplication.h"

namespace {

// Implements the room host by recording: system lines are pushed to lines, the last placed widget
// is kept in placed, and the password digest is held in digest. Tests fill users and images
// directly and read the engine's calls by name through CallsOf.
class TFakeRoom : public IRoomHost {
  public:
    QWidget window;
    TRecordingEngine engine;
    TGiftStatistic statistic;
    std::vector<TRoomPartUser> users;
    std::vector<std::string> lines;
    QWidget* placed = nullptr;
    std::string digest;

    QWidget* Window() override { return &window; }
    // Engine() is const but returns a mutable pointer, so the member engine is cast back to
    // non-const.
    IClientEngine* Engine() const override { return const_cast<TRecordingEngine*>(&engine); }
    const TMyInfo* GetMyInfo() const override { return &engine.MyInfo; }
    const TRoomInfo* GetRoomInfo() const override { return &engine.RoomInfo; }
    std::int32_t MyUserId() const override { return engine.MyInfo.UserID.Get(); }
    void ShowSystemLine(const std::string& text) override { lines.push_back(text); }
    const std::string& PasswordDigest() const override { return digest; }
    void SetPasswordDigest(const std::string& d) override { digest = d; }
    // Ignores the place and parents the widget to window, so it lives as long as the fake room
    // does.
    void PlacePart(TRoomPartPlace, QWidget* widget) override {
        placed = widget;
        widget->setParent(&window);
    }
    void UseChatPanes(THtmlChatView*, THtmlChatView*, THtmlChatEdit*, TRollingTipPanel*) override {}
    void ChangeFont(const std::string&) override {}
    void ShakeSomeBody() override {}
    TGiftStatistic* GiftStatistics() override { return &statistic; }
    std::vector<TRoomPartUser> RoomUsers() const override { return users; }
    const TImageList* UserImages() const override { return &images; }
    TImageList images{16, 16};
};

// Each test starts with four catalogue gifts in insertion order, so GiftAt(0) to GiftAt(3) are
// 101, 401, 601 and 201. It then has a TRoomGifts over the fake room, which places its panel on
// the host.
class RoomGiftsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateGiftCatalogues();
        // Each gift's list text is its id and its name is "g" followed by the id, so gift 101 is
        // named g101.
        auto add = [](std::int16_t id, std::int16_t group, std::int16_t kind, std::int32_t price) {
            TGiftInfoManager::TItem item;
            item.Text = std::to_string(id);
            item.Gift = std::make_unique<TGiftInfo>();
            item.Gift->Id = id;
            item.Gift->Group = group;
            item.Gift->Kind = kind;
            item.Gift->Price = price;
            item.Gift->Name = "g" + std::to_string(id);
            GiftCatalogue->Items.push_back(std::move(item));
        };
        add(101, 1, 0, 10);
        add(401, 4, 5, 0);    // cheque
        add(601, 6, 7, 0);    // group prop
        add(201, 2, 0, 100);  // priced, group 2
        room_.engine.SetMe(1, "me", 1, 100);
        gifts_ = std::make_unique<TRoomGifts>(room_);
    }
    // The room gifts are released while the catalogue they were loaded from still exists.
    void TearDown() override {
        gifts_.reset();
        DestroyGiftCatalogues();
    }
    // Indexes the catalogue in insertion order and returns the gift, not the list item.
    const TGiftInfo& GiftAt(int i) {
        return *GiftCatalogue->Items[static_cast<std::size_t>(i)].Gift;
    }

    // The application object comes before the room's window.
    bool app_ = (TestApplication(), true);
    TFakeRoom room_;
    std::unique_ptr<TRoomGifts> gifts_;
};

// Only gifts 101 and 401 are checked, on pages 1 and 4, which match their groups. Adding a listed
// id again only selects it, and removing the selected recipient leaves -1.
TEST_F(RoomGiftsTest, PanelPagesRecipientsAndBalance) {
    TGiftPanel& panel = *gifts_->Panel();
    EXPECT_EQ(room_.placed, &panel);
    EXPECT_EQ(panel.Pages()->count(), 6);
    EXPECT_EQ(panel.Page(1)->count(), 1);
    EXPECT_EQ(panel.Page(4)->count(), 1);

    gifts_->AddRecipient(25, "a");
    gifts_->AddRecipient(26, "b");
    gifts_->AddRecipient(25, "a");  // already listed: only selected
    EXPECT_EQ(panel.RecipientIds(), (std::vector<std::string>{"25", "26"}));
    // After adding 25, then 26, then 25 again, the selection is index 0, the first 25.
    EXPECT_EQ(panel.SelectedRecipient(), 0);
    gifts_->RenameRecipient(26, "bb");
    EXPECT_EQ(panel.RecipientBox()->itemText(1), "bb");
    gifts_->RemoveRecipient(25);  // the selected one: nothing selected after
    EXPECT_EQ(panel.RecipientIds(), (std::vector<std::string>{"26"}));
    EXPECT_EQ(panel.SelectedRecipient(), -1);

    gifts_->SetBalance(1234, 56);
    EXPECT_EQ(panel.GoldLabel()->text(), "1234");
    EXPECT_EQ(panel.PointsLabel()->text(), "56");
}

TEST_F(RoomGiftsTest, PressesBecomeEngineCallsOrDialogs) {
    TGiftPanel& panel = *gifts_->Panel();
    // With no recipient selected the press sends nothing.
    panel.PressGift(GiftAt(0), true);  // no recipient yet
    EXPECT_TRUE(room_.engine.CallsOf("SendGift").empty());

    gifts_->AddRecipient(25, "a");
    panel.QuantityBox()->setEditText("0");
    // A quantity of 0 is refused, and the box is reset to "1".
    panel.PressGift(GiftAt(0), true);
    EXPECT_TRUE(room_.engine.CallsOf("SendGift").empty());
    EXPECT_EQ(panel.QuantityBox()->currentText(), "1");

    panel.QuantityBox()->setEditText("38");
    panel.PressGift(GiftAt(0), false);  // a double click's second press
    panel.PressGift(GiftAt(0), true);
    ASSERT_EQ(room_.engine.CallsOf("SendGift").size(), 1u);
    // rfind with position 0 returns 0 only when the call starts with that prefix, so recipient,
    // gift and count are checked while the rest of the arguments are left free.
    EXPECT_EQ(room_.engine.CallsOf("SendGift")[0].rfind("SendGift(25,101,38,", 0), 0u);
    // After a successful send, the quantity box falls back to 1.
    EXPECT_EQ(panel.QuantityBox()->currentText(), "1");

    // The cheque: refused until the id is confirmed, then sent.
    panel.PressGift(GiftAt(1), true);
    TfrmGiveCheque* cheque = gifts_->ChequeDialog();
    ASSERT_NE(cheque, nullptr);
    cheque->edtGiveValue->setText("5000");
    cheque->btnOkClick();
    EXPECT_TRUE(room_.engine.CallsOf("SendCheque").empty());
    EXPECT_FALSE(cheque->lbHint->text().isEmpty());
    cheque->edtUserID->setText("25");
    cheque->btnOkClick();
    ASSERT_EQ(room_.engine.CallsOf("SendCheque").size(), 1u);
    EXPECT_EQ(room_.engine.CallsOf("SendCheque")[0].rfind("SendCheque(25,401,5000", 0), 0u);
}

// Three users, with an animated icon running from image 1 to 2 in user 25's first cell. The images
// hold three frames, so indices 0 to 2 exist. 250 gold pays for only two gifts of price 100.
TEST_F(RoomGiftsTest, GroupGiftReachesTickedUsersUntilTheGoldEnds) {
    room_.users = {{25, "a", 1, 100, 10}, {26, "b", 30, 100, 50}, {27, "c", 1, 1010, 10}};
    room_.users[0].Cells[0] = TIconCell::Animated(1, 2);
    for (int i = 0; i < 3; ++i) {
        QImage frame(16, 16, QImage::Format_RGB32);
        frame.fill(QColor(i * 100, 0, 0));
        room_.images.Add(frame, Qt::white);
    }
    room_.engine.MyInfo.Gold.Set(250);
    gifts_->Panel()->PressGift(GiftAt(2), true);  // no recipient needed
    TfrmGiveGroupGift* dialog = gifts_->GroupGiftDialog();
    ASSERT_NE(dialog, nullptr);
    // Highest order weight first, equal weights in arrival order.
    EXPECT_EQ(dialog->lvUserList->topLevelItem(0)->text(3), "26");
    EXPECT_EQ(dialog->lvUserList->topLevelItem(1)->text(3), "25");
    // The level icon from the room's images, moving with the timer.
    EXPECT_EQ(dialog->Timer1->interval(), 250);
    EXPECT_TRUE(dialog->Timer1->isActive());
    EXPECT_EQ(dialog->RowIcon(1), 1);
    EXPECT_FALSE(dialog->lvUserList->topLevelItem(1)->icon(1).isNull());
    // User 26 has no animated cell, so its row reports -1 and shows no icon.
    EXPECT_EQ(dialog->RowIcon(0), -1);
    EXPECT_TRUE(dialog->lvUserList->topLevelItem(0)->icon(1).isNull());
    dialog->Timer1Timer();
    EXPECT_EQ(dialog->RowIcon(1), 2);
    dialog->Timer1Timer();
    // Two timer ticks take the icon from 1 to 2 and then back to 1, so the animation wraps within
    // its range.
    EXPECT_EQ(dialog->RowIcon(1), 1);

    dialog->btnSendClick();  // nothing ticked
    EXPECT_TRUE(room_.engine.CallsOf("SendGift").empty());

    dialog->cbbGiftType->setCurrentIndex(1);  // group 2: the gift of price 100
    dialog->chkSelectAll->setChecked(true);
    dialog->QuickSelect();
    // All three users are ticked at price 100, so the shown value is 300, but only two sends fit
    // in 250 gold.
    EXPECT_EQ(dialog->lblGiftValue->text(), "300");
    dialog->btnSendClick();
    EXPECT_EQ(room_.engine.CallsOf("SendGift").size(), 2u);

    // The money reported for group gifts updates the open dialog's UserMoney.
    gifts_->SetGroupGiftMoney(5000);
    EXPECT_EQ(dialog->UserMoney, 5000);

    // A room with a gift speed: the service refuses a giver's second gift
    // within it, so the first goes at once and the others one per pause; a
    // press while sending sends nothing more.
    room_.engine.RoomInfo.GiftSpeed.Set(100);
    room_.engine.MyInfo.Gold.Set(5000);
    // Clearing the recorded calls makes the counts below start from zero.
    room_.engine.Calls.clear();
    gifts_->Panel()->PressGift(GiftAt(2), true);
    dialog->cbbGiftType->setCurrentIndex(1);
    dialog->chkSelectAll->setChecked(true);
    dialog->QuickSelect();
    dialog->btnSendClick();
    // A second press while sending adds no call: there is still one SendGift.
    dialog->btnSendClick();
    EXPECT_EQ(room_.engine.CallsOf("SendGift").size(), 1u);
    EXPECT_TRUE(dialog->tmrSend->isActive());
    EXPECT_EQ(dialog->tmrSend->interval(), 300);
    dialog->tmrSendTimer();
    dialog->tmrSendTimer();
    // Two of the ticks send users 25 and 27, which with the first send makes three. Sends follow
    // the list order: 26 first and 27 last.
    dialog->tmrSendTimer();  // all three sent: it ends
    EXPECT_FALSE(dialog->Sending());
    EXPECT_FALSE(dialog->tmrSend->isActive());
    const auto sent = room_.engine.CallsOf("SendGift");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].rfind("SendGift(26,201,1,", 0), 0u);
    EXPECT_EQ(sent[2].rfind("SendGift(27,201,1,", 0), 0u);
}

TEST_F(RoomGiftsTest, ExchangeOnlyForMembersAndMyGiftsNotice) {
    // With the setup's user values, Exchange only posts a system line asking for an upgrade.
    gifts_->Exchange();
    ASSERT_EQ(room_.lines.size(), 1u);
    EXPECT_NE(room_.lines[0].find(Utf8ToGbk("请升级成VIP用户")), std::string::npos);

    room_.engine.SetMe(1, "me", 1, 1010);
    room_.engine.MyInfo.GiftPoints.Set(1500);
    std::vector<std::string> boxes;
    // The message box handler and the exchange runner replace the modal dialogs. The runner first
    // asks for 1600, above the 1500 points, which gives one box; then 1200, which reaches the
    // engine.
    TfrmExchangeMoney::SetMessageBoxHandler([&](QWidget*, const std::string& text,
                                                const std::string&,
                                                bool) { boxes.push_back(text); });
    TRoomGifts::SetExchangeRunner([&](TfrmExchangeMoney& dialog) {
        dialog.edtGiftExchange->setText("1600");
        dialog.btnOkClick();
        dialog.edtGiftExchange->setText("1200");
        dialog.btnOkClick();
    });
    gifts_->Exchange();
    // Both hooks are reset to empty so that later tests get the real dialogs.
    TRoomGifts::SetExchangeRunner({});
    TfrmExchangeMoney::SetMessageBoxHandler({});
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(room_.engine.CallsOf("ExchangePoints"),
              (std::vector<std::string>{"ExchangePoints(1200)"}));

    room_.lines.clear();
    // With an empty statistic MyGift posts a line and opens no window; once a record with peer 25
    // is added with false, the window opens on page 1.
    gifts_->MyGift();
    EXPECT_EQ(room_.lines.size(), 1u);
    EXPECT_EQ(gifts_->MyGiftWindow(), nullptr);
    TGiftStatRecord sent;
    sent.PeerID = 25;
    sent.Count = 1;
    sent.Cost = 10;
    room_.statistic.Add(sent, false);
    gifts_->MyGift();
    ASSERT_NE(gifts_->MyGiftWindow(), nullptr);
    EXPECT_EQ(gifts_->MyGiftWindow()->pcMyGift->currentIndex(), 1);  // only sent gifts
}

// The seal list comes from the provider lambda. Type 3's one choice lands on page 3 and nothing
// lands on page 2. Choosing page 3, index 0 sends seal 3301 to user 25.
TEST(RoomSeals, ChoiceSendsAtOnceAndClearingNeedsConfirmation) {
    TestApplication();
    TFakeRoom room;
    TRoomSeals seals(room, [] {
        return std::vector<TSealChoice>{
            {1101, 1, "a", 500, 60, ""}, {3301, 3, "b", 200, 30, ""}, {9001, 9, "x", 1, 1, ""}};
    });
    seals.OpenSeal(25, "nick");
    TfrmSeal* dialog = seals.SealDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Page(3)->count(), 1);  // type 3 only on its own page
    EXPECT_EQ(dialog->Page(2)->count(), 0);
    dialog->ChooseSeal(3, 0);
    EXPECT_EQ(room.engine.CallsOf("SendSeal").size(), 1u);
    EXPECT_NE(room.engine.CallsOf("SendSeal")[0].find("25,3301"), std::string::npos);

    // The clear runner stands in for the dialog's result: Rejected gives false and Accepted gives
    // true. Resetting it restores the real dialog.
    TRoomSeals::SetClearRunner([](TfrmClearSeal&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(seals.ConfirmClearSeal(25, "nick"));
    TRoomSeals::SetClearRunner([](TfrmClearSeal&) { return int(QDialog::Accepted); });
    EXPECT_TRUE(seals.ConfirmClearSeal(25, "nick"));
    TRoomSeals::SetClearRunner({});
}

}  // namespace
