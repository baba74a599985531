/*
 * Tests the room settings code at three levels. The first level is the free functions that parse
 * and build welcome styles, split a stored greeting at its style marker and map gift speeds to
 * combo items. The second is TRoomSettingsModel, driven with plain TSettingsControls, whose
 * OnApply callback records every apply. The third is a whole TfrmRoom on a recording engine, where
 * the owner button opens the settings dialog and edits arrive through ModifyRoomInfo. In the model
 * tests, ShowSettings runs before any button or Confirm call, so the model holds the records those
 * calls compare against.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "common/GbkText.h"
#include "room/RoomForm.h"
#include "room/settings/RoomInfoForm.h"
#include "room/settings/RoomSettings.h"
#include "room/settings/RoomSettingsModel.h"
#include "room/tests/RoomFakeEngine.h"

namespace {

// Expected texts are written in UTF-8 here and converted, so they compare against the GBK bytes
// that the code under test takes and returns.
std::string G(const char* utf8) {
    return Utf8ToGbk(utf8);
}

// ColorBgr keeps red in the low byte, so "#FF0000" parses to 0x0000FF and "#00FF80" parses to
// 0x80FF00.
constexpr std::uint32_t kRedBgr = 0x0000FF;

// ---------------------------------------------------------------- style

TEST(WelcomeStyle, ParsesEachPartAndFallsBackToTheDefaults) {
    // The empty style gives the defaults: font 宋体, shape 0, size 9, colour 0xFF0000. A size is
    // kept only after a shape word, an unreadable colour becomes 0 while the font parts still
    // count, and a style without a colour falls back to every default.
    struct TCase {
        const char* Style;
        const char* Font;
        int Shape;
        int Size;
        std::uint32_t Bgr;
    } cases[] = {
        {"", "宋体", 0, 9, 0xFF0000},  // the default colour value
        {"font:bold 12pt 宋体;color:#FF0000", "宋体", 1, 12, kRedBgr},
        {"  font:italic 16pt 黑体;color:#00FF80 ", "黑体", 2, 16, 0x80FF00},
        {"font:normal 8pt Arial;color:#0000FF", "Arial", 0, 8, 0xFF0000},
        {"font:12pt 宋体;color:#FF0000", "宋体", 0, 9, kRedBgr},  // no shape word: no size
        {"font:bold 12pt 宋体;color:red", "宋体", 1, 12, 0},      // unreadable colour
        {"font:bold 12pt 宋体", "宋体", 0, 9, 0xFF0000},          // no colour: nothing else
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Style);
        const TWelcomeStyle style = ParseWelcomeStyle(G(c.Style));
        EXPECT_EQ(style.FontName, G(c.Font));
        EXPECT_EQ(style.Shape, c.Shape);
        EXPECT_EQ(style.Size, c.Size);
        EXPECT_EQ(style.ColorBgr, c.Bgr);
    }
}

TEST(WelcomeStyle, RoundTripAndSizeItems) {
    // Shape 1 builds as "bold"; parsing the built text gives back each field unchanged.
    const TWelcomeStyle bold12Red{G("宋体"), 1, 12, kRedBgr};
    const std::string text = BuildWelcomeStyle(bold12Red);
    EXPECT_EQ(text, G("font:bold 12pt 宋体;color:#FF0000"));
    const TWelcomeStyle back = ParseWelcomeStyle(text);
    EXPECT_EQ(back.FontName, bold12Red.FontName);
    EXPECT_EQ(back.Shape, 1);
    EXPECT_EQ(back.Size, 12);
    EXPECT_EQ(back.ColorBgr, kRedBgr);
    // Shape -1 writes no shape word, and the colour is written with its bytes reversed, so
    // 0x123456 becomes #563412.
    EXPECT_EQ(BuildWelcomeStyle({"Arial", -1, 9, 0x123456}), "font:9pt Arial;color:#563412");

    // Sizes map to combo items: 8 is item 0, 12 is item 4 and 18 is item 7, while 13, which no
    // item matches, lands on item 1.
    EXPECT_EQ(WelcomeSizeItem(8), 0);
    EXPECT_EQ(WelcomeSizeItem(12), 4);
    EXPECT_EQ(WelcomeSizeItem(18), 7);
    EXPECT_EQ(WelcomeSizeItem(13), 1);
}

TEST(WelcomeStyle, GreetingSplitsAtTheMarker) {
    // The text before "{style}" stays escaped as stored. Without the marker the whole input is
    // Text and Style is empty.
    const TGreetingParts parts =
        SplitGreeting(G("欢迎&lt;b&gt;{style}font:bold 12pt 宋体;color:#FF0000"));
    EXPECT_EQ(parts.Text, G("欢迎&lt;b&gt;"));
    EXPECT_EQ(parts.Style, G("font:bold 12pt 宋体;color:#FF0000"));
    EXPECT_EQ(SplitGreeting("plain").Style, "");
    EXPECT_EQ(SplitGreeting("plain").Text, "plain");
}

TEST(GiftSpeed, ItemsAndStoredSpeedsBothWays) {
    // Each of the five items maps to its speed and back; item -1 maps to speed 0.
    const std::int32_t speeds[] = {200, 100, 66, 40, 20};
    for (int item = 0; item < 5; ++item) {
        EXPECT_EQ(GiftSpeedOfItem(item), speeds[item]);
        EXPECT_EQ(GiftSpeedItem(speeds[item]), item);
    }
    EXPECT_EQ(GiftSpeedOfItem(-1), 0);
    // The ranges' edges.
    const std::pair<std::int32_t, int> edges[] = {{500, 0}, {199, 1}, {68, 1}, {67, 2},
                                                  {41, 2},  {21, 3},  {0, 4}};
    // Checked points: 500 maps to item 0, 199 and 68 to item 1, 67 and 41 to item 2, 21 to item 3
    // and 0 to item 4.
    for (const auto& [speed, item] : edges)
        EXPECT_EQ(GiftSpeedItem(speed), item) << speed;
}

// ---------------------------------------------------------------- model

struct TApplied {
    // A copy of the records handed to OnApply, with its two flags, so a test can inspect any
    // earlier apply.
    TRoomInfo Info;
    TRoomTexts Texts;
    bool SettingsChanged;
    bool TextsChanged;
};

class RoomSettingsModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Zeroing both records leaves every field the test does not set at 0, which gives the "0"
        // deputy numbers and the hidden-chat boxes expected below.
        std::memset(&info_, 0, sizeof info_);
        std::memset(&texts_, 0, sizeof texts_);
        info_.RoomName.Set("lobby");
        info_.OwnerID.Set(10001);
        info_.DeputyID1.Set(7);
        info_.HasPassword = 1;
        info_.Password.Set("888");
        info_.GiftSpeed.Set(100);
        info_.AllowPublicChat = 1;
        info_.ShowEnterLeave = 1;
        texts_.Greeting.Set(G("你好{style}font:bold 12pt 宋体;color:#FF0000"));
        texts_.Notice1.Set("<b>one</b>");
        // Each apply is copied by value, so later edits to the model's records do not alter what a
        // test already captured.
        model_.OnApply = [this](TRoomInfo& info, bool settings, TRoomTexts& texts, bool changed) {
            applied_.push_back({info, texts, settings, changed});
        };
    }
    // Role 50 and level 1010 are the case where the password and name controls are enabled,
    // according to the enable table below.
    void Show(int role = 50, int level = 1010) {
        model_.ShowSettings(info_, texts_, role, level, controls_);
    }

    TRoomInfo info_;
    TRoomTexts texts_;
    TRoomSettingsModel model_;
    TSettingsControls controls_;
    std::vector<TApplied> applied_;
};

TEST_F(RoomSettingsModelTest, ShowSettingsFillsTheControls) {
    // Text is typed before showing, to check that a room without a password leaves the box
    // untouched.
    controls_.Password = "typed";
    info_.HasPassword = 0;
    info_.GiftSpeed.Set(66);
    Show();
    EXPECT_EQ(controls_.Numbers, (std::array<std::string, 5>{"10001", "7", "0", "0", "0"}));
    EXPECT_EQ(controls_.RoomName, "lobby");
    EXPECT_EQ(controls_.Password, "typed");  // no password: the box keeps its text
    // A stored gift speed of 66 selects item 2.
    EXPECT_EQ(controls_.SpeedItem, 2);
    EXPECT_EQ(controls_.Greeting, G("你好"));
    EXPECT_EQ(controls_.Style.Shape, 1);
    EXPECT_EQ(controls_.Style.Size, 12);
    EXPECT_EQ(controls_.Style.ColorBgr, kRedBgr);
    EXPECT_EQ(controls_.Notices[0], "<b>one</b>");
    // The four "屏蔽" boxes show the inverse of their flags.
    EXPECT_FALSE(controls_.HidePublicChat);
    EXPECT_TRUE(controls_.HidePrivateChat);
    EXPECT_FALSE(controls_.HideEnterLeave);
    EXPECT_TRUE(controls_.HideRoomNotice);
    EXPECT_TRUE(applied_.empty());
}

TEST_F(RoomSettingsModelTest, EnableRulesByRoleAndLevel) {
    struct TCase {
        int Role, Level;
        bool Agent, Deputies12, Password, Name;
    } cases[] = {
        {49, 1010, false, false, true, true},    {50, 1010, false, true, true, true},
        {50, 1060, false, false, false, false},  {50, 1070, false, false, false, false},
        {100, 1010, false, false, false, false}, {200, 1, false, false, false, false},
        {235, 1010, false, true, true, true},    {255, 1070, true, false, false, false},
        {255, 1010, true, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Role << "/" << c.Level);
        // Each case uses a fresh model, because a kept model never enables again what an earlier
        // opening disabled.
        TRoomSettingsModel fresh;
        fresh.ShowSettings(info_, texts_, c.Role, c.Level, controls_);
        EXPECT_EQ(fresh.Enables().Agent, c.Agent);
        EXPECT_EQ(fresh.Enables().Deputies12, c.Deputies12);
        EXPECT_EQ(fresh.Enables().Password, c.Password);
        EXPECT_EQ(fresh.Enables().RoomName, c.Name);
    }
    // The kept dialog never enables again what it once disabled, but the
    // agent number follows each opening.
    Show(100, 1010);
    // After a disabling opening, a role of 255 enables Agent again but leaves Password disabled.
    Show(255, 1010);
    EXPECT_TRUE(model_.Enables().Agent);
    EXPECT_FALSE(model_.Enables().Password);
    Show(50, 1010);
    EXPECT_FALSE(model_.Enables().Agent);
}

TEST_F(RoomSettingsModelTest, SingleButtonsApplyOnlyTheirOwnChange) {
    Show();
    // SetNumber returns true only when it applies. Letters and the deputy's current value both
    // apply nothing.
    EXPECT_FALSE(model_.SetNumber(1, "abc"));  // letters keep the stored deputy
    EXPECT_FALSE(model_.SetNumber(1, "7"));
    // Surrounding spaces are accepted: " 12" becomes deputy 2 = 12, and deputy 1 keeps 7.
    EXPECT_TRUE(model_.SetNumber(2, " 12"));
    ASSERT_EQ(applied_.size(), 1u);
    EXPECT_EQ(applied_[0].Info.DeputyID2.Get(), 12);
    EXPECT_EQ(applied_[0].Info.DeputyID1.Get(), 7);
    EXPECT_TRUE(applied_[0].SettingsChanged);
    EXPECT_FALSE(applied_[0].TextsChanged);

    EXPECT_FALSE(model_.SetRoomName("  lobby "));
    // Names are cut to 50 bytes. Sixty 'n' characters store 50, so 55 'n' characters cut to the
    // same name and apply nothing.
    EXPECT_TRUE(model_.SetRoomName(std::string(60, 'n')));
    EXPECT_EQ(applied_.back().Info.RoomName.Get(), std::string(50, 'n'));
    EXPECT_FALSE(model_.SetRoomName(std::string(55, 'n')));  // same 50 bytes kept

    // Item 1 already matches the stored speed of 100. Item 4 applies speed 20.
    EXPECT_FALSE(model_.SetGiftSpeed(1));
    EXPECT_TRUE(model_.SetGiftSpeed(4));
    EXPECT_EQ(applied_.back().Info.GiftSpeed.Get(), 20);
}

TEST_F(RoomSettingsModelTest, PasswordButtonCases) {
    Show();
    // The password button trims its text, so " 888 " equals the stored password and applies
    // nothing.
    EXPECT_FALSE(model_.SetPassword(" 888 "));
    EXPECT_TRUE(model_.SetPassword(" 999 "));
    EXPECT_EQ(applied_.back().Info.Password.Get(), "999");  // trimmed
    // An empty password clears HasPassword. A second blank entry finds it already cleared and
    // applies nothing.
    EXPECT_TRUE(model_.SetPassword(""));
    EXPECT_EQ(applied_.back().Info.HasPassword, 0);
    const std::size_t count = applied_.size();
    EXPECT_FALSE(model_.SetPassword("  "));  // still empty: nothing applies
    EXPECT_EQ(applied_.size(), count);
    EXPECT_TRUE(model_.SetPassword("1234"));
    EXPECT_EQ(applied_.back().Info.HasPassword, 1);
}

TEST_F(RoomSettingsModelTest, OkStoresEverythingWithTheEscapedStyledGreeting) {
    Show();
    TSettingsControls c = controls_;
    c.Greeting = "a<b>c\r\nsecond line";
    c.Style = {G("宋体"), 1, 12, kRedBgr};
    c.Notices[1] = "<i>typed</i>";
    c.Password = " pw ";
    c.Numbers[3] = "x";
    c.HidePublicChat = true;
    c.CloseRoom = true;
    // Confirm returns a refusal text when it rejects the input; an empty result means it applied
    // the input once.
    ASSERT_FALSE(model_.Confirm(c));
    ASSERT_EQ(applied_.size(), 1u);
    const TApplied& a = applied_[0];
    EXPECT_TRUE(a.SettingsChanged);
    EXPECT_TRUE(a.TextsChanged);
    // Only the greeting's first line is kept. "<" and ">" are escaped, and the style is appended
    // after "{style}".
    EXPECT_EQ(a.Texts.Greeting.Get(), G("a&lt;b&gt;c{style}font:bold 12pt 宋体;color:#FF0000"));
    EXPECT_EQ(a.Texts.Notice1.Get(), "<b>one</b>");
    EXPECT_EQ(a.Texts.Notice2.Get(), "<i>typed</i>");  // as typed
    // OK stores the password as typed. An unreadable number becomes 0, and checked hide or close
    // boxes invert into AllowPublicChat 0 and RoomClosed 1.
    EXPECT_EQ(a.Info.Password.Get(), " pw ");          // untrimmed from OK
    EXPECT_EQ(a.Info.HasPassword, 1);
    EXPECT_EQ(a.Info.DeputyID3.Get(), 0);
    EXPECT_EQ(a.Info.AllowPublicChat, 0);
    EXPECT_EQ(a.Info.RoomClosed, 1);

    // Reopened with what OK stored, the controls come back the same.
    TSettingsControls again;
    // Showing the stored records parses the greeting back into its escaped text and its style
    // fields.
    model_.ShowSettings(a.Info, a.Texts, 50, 1010, again);
    EXPECT_EQ(again.Style.Shape, 1);
    EXPECT_EQ(again.Style.Size, 12);
    EXPECT_EQ(again.Style.ColorBgr, kRedBgr);
    EXPECT_EQ(again.Greeting, "a&lt;b&gt;c");
    // Nothing edited: OK still applies, with both flags clear.
    ASSERT_FALSE(model_.Confirm(again));
    EXPECT_FALSE(applied_.back().SettingsChanged);
    EXPECT_FALSE(applied_.back().TextsChanged);
}

TEST_F(RoomSettingsModelTest, OkKeepsAPasswordTheServiceDoesNotShow) {
    // HasPassword is set but Password is empty. OK keeps HasPassword at 1 and reports no settings
    // change.
    info_.Password.Set("");  // set, but not disclosed
    Show();
    ASSERT_FALSE(model_.Confirm(controls_));
    EXPECT_EQ(applied_.back().Info.HasPassword, 1);
    EXPECT_FALSE(applied_.back().SettingsChanged);
    // The password button still removes it.
    EXPECT_TRUE(model_.SetPassword(""));
    EXPECT_EQ(applied_.back().Info.HasPassword, 0);
}

TEST_F(RoomSettingsModelTest, BlankGreetingIsStoredEmptyAndTooLongTextsAreRefused) {
    Show();
    TSettingsControls c = controls_;
    c.Greeting = "   ";
    ASSERT_FALSE(model_.Confirm(c));
    // A blank greeting is stored as an empty string, with no style appended.
    EXPECT_EQ(applied_.back().Texts.Greeting.Get(), "");

    applied_.clear();
    c.RoomName = "renamed";
    // 500 bytes fit; the escaped greeting grows past its field.
    c.Notices[2] = std::string(kRoomTextBytes, 'n');
    c.Greeting = std::string(120, '<');
    const auto refusal = model_.Confirm(c);
    ASSERT_TRUE(refusal);
    // The refusal text names the field that is too long, and the greeting is checked before the
    // notices.
    EXPECT_NE(refusal->find(G("问候语")), std::string::npos);
    c.Greeting = "hi";
    c.Notices[0] = std::string(kRoomTextBytes + 1, 'n');
    const auto notice = model_.Confirm(c);
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find(G("公告1")), std::string::npos);
    // Refused Confirm calls apply nothing and leave the model's records as they were, including
    // the old room name.
    EXPECT_TRUE(applied_.empty());
    EXPECT_EQ(model_.Info().RoomName.Get(), "lobby");  // nothing taken over
}

// ---------------------------------------------------------------- room

class RoomSettingsDialogTest : public ::testing::Test {
  protected:
    // Records each ModifyRoomInfo call as a TApplied copy, turning the nonzero change counts into
    // flags. The engine's own RoomInfo stays unchanged.
    class TEngine : public TRecordingEngine {
      public:
        void ModifyRoomInfo(const TRoomInfo* info, std::int32_t changed, const TRoomTexts* texts,
                            std::int32_t textsChanged) override {
            Modified.push_back({*info, *texts, changed != 0, textsChanged != 0});
        }
        std::vector<TApplied> Modified;
    };

    // The box handler collects message texts instead of showing boxes. Only the settings part
    // maker is supplied.
    void SetUp() override {
        RoomTestApp();
        TfrmRoom::SetMessageBoxHandler([this](QWidget*, const std::string& text, const std::string&,
                                              TfrmRoom::TBoxIcon) { boxes_.push_back(text); });
        TRoomPartMakers parts;
        parts.Settings = MakeRoomSettings;
        room_ = new TfrmRoom(nullptr, std::make_unique<TFakeEngineSource>(engine_), parts);
    }
    // The room is deleted before the handler is reset, so any box shown while closing still
    // reaches the test's handler.
    void TearDown() override {
        delete room_;
        TfrmRoom::SetMessageBoxHandler({});
    }
    // Stands in for a real entry: sets this user's role and level and the room records, opens the
    // room, then calls the sink's entered callback the way the engine would.
    void Enter(std::int16_t role, std::int16_t level) {
        engine_.SetMe(1000, "me", role, level);
        engine_.RoomInfo.RoomName.Set("lobby");
        engine_.RoomInfo.GiftSpeed.Set(200);
        room_->OpenRoom(88, 1000, false, 0, "digest", "");
        engine_.Sink->OnRoomEntered("lobby", 0, 88, 0, 0, static_cast<std::uint16_t>(role), 0);
    }
    // The dialog is created on first opening, so this returns nullptr until the owner button
    // succeeds.
    TfrmRoomInfo* Dialog() const {
        return dynamic_cast<TRoomSettings&>(room_->Parts().Settings()).Dialog();
    }

    TEngine engine_;
    TfrmRoom* room_ = nullptr;
    std::vector<std::string> boxes_;
};

TEST_F(RoomSettingsDialogTest, OwnerButtonOpensTheKeptDialogAndChangesReachTheEngine) {
    Enter(48, 1010);
    room_->Ui().btnRoomOwnerSetting->click();
    // Role 48 gets only the refusal box, and no dialog is built.
    EXPECT_EQ(boxes_, std::vector<std::string>{G("您不是本房间房主，不能查看房间信息！")});
    EXPECT_EQ(Dialog(), nullptr);

    engine_.MyInfo.Role.Set(50);
    room_->Ui().btnRoomOwnerSetting->click();
    TfrmRoomInfo* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), room_);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog opens on the management tab, with tab 0 hidden. The stored speed of 200 selects
    // item 0.
    EXPECT_EQ(dialog->pcRoomInfo->currentWidget(), dialog->tbActionManage);
    EXPECT_FALSE(dialog->pcRoomInfo->isTabVisible(0));
    EXPECT_EQ(dialog->editRoomName->text(), "lobby");
    EXPECT_EQ(dialog->cbbSpeed->currentIndex(), 0);
    EXPECT_FALSE(dialog->btnSetRoomOwner->isEnabled());
    EXPECT_TRUE(dialog->btnSetRoomOwnerN[0]->isEnabled());

    dialog->editRoomName->setText(QString::fromUtf8("新名字"));
    // A single button sends one ModifyRoomInfo call that flags settings only.
    dialog->btnSetRoomName->click();
    ASSERT_EQ(engine_.Modified.size(), 1u);
    EXPECT_EQ(engine_.Modified[0].Info.RoomName.Get(), G("新名字"));
    EXPECT_TRUE(engine_.Modified[0].SettingsChanged);
    EXPECT_FALSE(engine_.Modified[0].TextsChanged);

    // A notice over its field: the reason in the dialog, nothing sent.
    dialog->MemoNotify[0]->setPlainText(QString(300, QChar(0x4E2D)));  // 600 bytes in GBK
    dialog->btnOK->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->lblRefusal->isHidden());
    EXPECT_EQ(engine_.Modified.size(), 1u);

    dialog->MemoNotify[0]->setPlainText(QStringLiteral("<b>news</b>\nline"));
    dialog->memoRoomNotify->setPlainText(QString::fromUtf8("欢迎"));
    dialog->CmbWelcomeShape->setCurrentIndex(1);
    dialog->CmbWelcomeSize->setCurrentIndex(4);
    dialog->btnOK->click();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(engine_.Modified.size(), 2u);
    EXPECT_TRUE(engine_.Modified[1].TextsChanged);
    // The plain text's "\n" is stored as "\r\n". The greeting starts with its text followed by the
    // bold 12pt style.
    EXPECT_EQ(engine_.Modified[1].Texts.Notice1.Get(), "<b>news</b>\r\nline");
    EXPECT_EQ(engine_.Modified[1].Texts.Greeting.Get().rfind(G("欢迎{style}font:bold 12pt "), 0),
              0u);

    // Reopened: the same dialog, filled from the engine's records again.
    room_->Ui().btnRoomOwnerSetting->click();
    EXPECT_EQ(Dialog(), dialog);
    // The same dialog is refilled from engine_.RoomInfo, which the recording ModifyRoomInfo never
    // changed, so the name reads "lobby" again.
    EXPECT_EQ(dialog->editRoomName->text(), "lobby");
}

}  // namespace
