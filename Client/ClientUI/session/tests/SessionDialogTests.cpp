// The small session windows: network choice, the room-entry hint's time-out,
// the exit dialog and the registration page's account texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "TestSupport.h"
#include "common/GbkText.h"
#include "foundation/ProfileStore.h"
#include "foundation/ResModule.h"
#include "session/AboutForm.h"
#include "session/ExitMessagebox.h"
#include "session/LoginHintForm.h"
#include "session/NetChooseForm.h"
#include "session/SessionWidgets.h"
#include "session/WbRegistForm.h"

TEST(NetChoose, StartsOnTelecomStoresOkAndIgnoresCancel) {
    TestQtApp();
    QTemporaryDir dir;
    // The network choice is stored in a temporary registry file, so the default of 0 can be
    // checked first.
    SetRegistryPathForTests(dir.path().toStdString() + "/registry.ini");
    {
        TfrmNetChoose dialog;
        EXPECT_TRUE(dialog.crbTelecom->isChecked());
        EXPECT_EQ(ReadNetType(), 0);
        dialog.crbNetcom->setChecked(true);
        dialog.btnCancel->click();
        // Cancel leaves the stored value at 0 even though Netcom was ticked.
        EXPECT_EQ(ReadNetType(), 0);
        dialog.crbNetcom->setChecked(true);
        dialog.btnOK->click();
        EXPECT_EQ(ReadNetType(), 1);
    }
    // A new dialog reads the stored value 1 back and starts with Netcom ticked.
    TfrmNetChoose again;
    EXPECT_TRUE(again.crbNetcom->isChecked());
    SetRegistryPathForTests({});
}

TEST(LoginHint, TimeOutClosesTheRoomUnlessTheRoomHidItFirst) {
    TestQtApp();
    QWidget hall;
    QWidget contents(&hall);
    std::vector<std::string> messages;
    QTimer closer;
    // Answers each modal box shortly after it appears and keeps its text, so the hint's failure
    // message does not block the test.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages.push_back(box->text().toStdString());
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(10);

    TfrmLoginHint hint(&hall, &contents);
    // Shortened to 100 ms so the time-out case ends quickly.
    hint.tmrTimeOver->setInterval(100);
    auto* room = new QWidget(&hall, Qt::Window);
    room->setAttribute(Qt::WA_DeleteOnClose);
    // The QPointer becomes null once the room window is deleted, which is how the test sees that
    // the room was closed.
    QPointer<QWidget> watch(room);

    // The room is ready in time: it hides the hint, nothing else happens.
    contents.setEnabled(false);
    hint.show();
    EXPECT_EQ(hint.Label1->text(), QString::fromUtf8("正在创建房间..."));
    hint.AttachRoom(room);
    // Hiding the hint before the time-out stops its timer and re-enables the hall contents.
    hint.hide();
    EXPECT_FALSE(hint.tmrTimeOver->isActive());
    EXPECT_TRUE(contents.isEnabled());
    // Runs the loop for 200 ms, twice the timer interval, to show that nothing fires after the
    // hint was hidden in time.
    PumpQt([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(watch);

    // No answer in time: the message, and the room is closed.
    contents.setEnabled(false);
    hint.show();
    hint.AttachRoom(room);
    // Left alone, the timer fires: a message is shown and the room is closed, and its close-time
    // deletion clears the QPointer.
    ASSERT_TRUE(PumpQt([&] { return watch.isNull(); }, std::chrono::milliseconds(3000)));
    EXPECT_EQ(messages, std::vector<std::string>{"与服务器连接失败！"});
    EXPECT_FALSE(hint.isVisible());
    EXPECT_TRUE(contents.isEnabled());
}

TEST(WbRegist, LaterElementsOverrideEarlierOnes) {
    auto read = [](QVariantMap texts) { return TfrmWbRegist::ReadAccount(texts); };
    // Account wins over Label1, and its value is trimmed of the blank and line end: " 900001\n"
    // gives "900001".
    EXPECT_EQ(read({{"Label1", "111"}, {"Account", " 900001\n"}, {"LogonPassword", "pw"}}),
              (std::pair<std::string, std::string>{"900001", "pw"}));
    // Without Account or LogonPassword, Label1 gives the account and Label2 the password; an empty
    // map gives two empty texts.
    EXPECT_EQ(read({{"Label1", "111"}, {"Label2", "p2"}}),
              (std::pair<std::string, std::string>{"111", "p2"}));
    EXPECT_EQ(read({}), (std::pair<std::string, std::string>{"", ""}));
}

TEST(ExitMsg, SkinnedButtonsKeepTheirWordsAndGiveTheirResults) {
    TestQtApp();
    UseBuiltProgramFolder();
    // The skin is read from the built program folder, set just above.
    TgResModule module(AppDir);  // the installed skin
    ASSERT_FALSE(module.skinData1.IsEmpty());
    TfrmExitMsg dialog;
    struct Case {
        QPushButton* button;
        const char* words;
        int result;
    };
    for (const Case& c :
         {Case{dialog.btnChangeAccount, "切换帐号", 6}, Case{dialog.btnExit, "退出", 1}}) {
        // The click is queued so that it runs inside exec's own loop; exec then returns 6 for
        // switching accounts and 1 for exit.
        QTimer::singleShot(0, c.button, &QPushButton::click);
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_EQ(c.button->text(), QString::fromUtf8(c.words));
        EXPECT_FALSE(c.button->icon().isNull());
    }
    // Clears the application-wide style sheet so that later tests in the same process are not
    // drawn with the skin.
    qApp->setStyleSheet({});  // the skin stays with this test
}

TEST(About, ItsCloseButtonClosesIt) {
    TestQtApp();
    QPointer<TfrmAbout> about = new TfrmAbout;
    about->show();
    ASSERT_TRUE(about->btnClose->isVisible());
    EXPECT_GT(about->btnClose->x(), about->width() / 2);  // top right
    about->btnClose->click();
    // The close ends in a deferred delete; posting those events frees the dialog so the QPointer
    // can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());  // closed and freed
}

TEST(WebPage, WithoutABrowserTheUserIsToldWhereToGo) {
    TestQtApp();
    // No browser named and no desktop opener on the path.
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER");
    // An empty folder as PATH and no BROWSER leave nothing that can open the address.
    qputenv("PATH", empty.path().toLocal8Bit());
    qunsetenv("BROWSER");
    QString shown;
    // Queued so it runs once the modal box is up, inside its loop; it records the text and accepts
    // the box.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    OpenWebPage(nullptr, "http://127.0.0.1:7480/help.html");
    // The environment is restored before the checks so that a failure does not leave PATH or
    // BROWSER changed.
    qputenv("PATH", path);
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);
    // The message must name a browser and give the full address.
    EXPECT_TRUE(shown.contains(QString::fromUtf8("浏览器"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("http://127.0.0.1:7480/help.html")) << shown.toStdString();
}
