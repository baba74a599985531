/*
 * Checks TChatApplication through the shared test application. Qt's own button and dialog texts
 * must be Chinese. Posted tasks must run in posting order on the UI thread, even when posted from
 * another thread. An exception escaping a task must reach the handler while later tasks still run,
 * and with no handler the message must land in the daily log under AppDir. Drain is the wait these
 * tests share.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QDateTime>
#include <QEventLoop>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "foundation/APIUtils.h"
#include "foundation/Globals.h"

namespace {

// Runs the event loop until every task posted so far has run.
void Drain() {
    QEventLoop loop;
    // Tasks run in posting order, so the quit task runs after everything posted before it; the
    // five-second timer keeps a stuck loop from hanging the test.
    TestApplication().Post([&] { loop.quit(); });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(ChatApplicationTest, QtsOwnTextsAreChinese) {
    TestApplication();
    QMessageBox box(QMessageBox::Information, "t", "x", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
    EXPECT_EQ(QColorDialog::tr("Select Color"), QString::fromUtf8("选择颜色"));
}

TEST(ChatApplicationTest, PostedTasksRunOnTheUiThreadInPostingOrder) {
    TChatApplication& app = TestApplication();
    std::vector<int> order;
    bool onUiThread = false;
    for (int i = 0; i < 5; ++i) {
        app.Post([&order, i] { order.push_back(i); });
    }
    QThread* worker = QThread::create(
        [&] { app.Post([&] { onUiThread = QThread::currentThread() == app.thread(); }); });
    worker->start();
    // Waiting for the worker puts its task in the queue before Drain posts its quit task.
    worker->wait();
    delete worker;
    Drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(onUiThread);
}

TEST(ChatApplicationTest, ExceptionsReachingTheLoopAreReportedAndTheLoopGoesOn) {
    TChatApplication& app = TestApplication();
    std::vector<std::string> reported;
    app.SetExceptionHandler([&](const std::string& m) { reported.push_back(m); });
    bool after = false;
    app.Post([] { throw std::runtime_error("bad record"); });
    // A thrown value that is not a std::exception is reported as "Unknown exception".
    app.Post([] { throw 42; });
    app.Post([&] { after = true; });
    Drain();
    // The handler captures locals of this test, so it is reset before they go away.
    app.SetExceptionHandler({});
    EXPECT_EQ(reported, (std::vector<std::string>{"bad record", "Unknown exception"}));
    EXPECT_TRUE(after);
}

TEST(ChatApplicationTest, WithoutAHandlerTheMessageGoesToTheDailyLog) {
    QTemporaryDir folder;
    // Points the log at a temporary folder; it is cleared again before the checks so later tests
    // see the default.
    AppDir = folder.path().toStdString() + "/";
    TestApplication().Post([] { throw std::runtime_error("lost socket"); });
    Drain();
    std::ifstream in(LogFilePath(QDateTime::currentDateTime()), std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    AppDir.clear();
    // "] " ends the line's prefix, and the line ends in CRLF.
    EXPECT_NE(log.find("] lost socket\r\n"), std::string::npos) << log;
}

}  // namespace
