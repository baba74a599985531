// The engine module's download service, loaded through the dialog's helper,
// against a local HTTP server: messages in order, the file in place, and
// failures reported as 6581 with 0.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "session/DownloadHelper.h"
#include "session/WindowMessages.h"

namespace {

// One message the test window received: its id and the value argument. The middle argument of the
// callback is not kept.
struct Message {
    std::uint32_t id;
    std::intptr_t value;
};

// Each test gets a fresh target folder, a loopback HTTP server on a free port with two routes, and
// a created service instance. The window callback fills messages_, and the tests read it after
// pumping Qt.
class DownloadService : public ::testing::Test {
  protected:
    void SetUp() override {
        TestQtApp();
        UseBuiltProgramFolder();
        // The body is 300000 bytes of i*7 truncated to char, so a shifted or lost chunk shows in
        // the byte compare. For example, byte 37 is 259, which wraps to 3.
        body_.resize(300000);
        for (std::size_t i = 0; i < body_.size(); ++i)
            body_[i] = static_cast<char>(i * 7);
        http_.Get("/update.bin", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body_, "application/octet-stream");
        });
        // /slow.bin announces 1000000 bytes but writes 1000 'z' per call after a 20 ms sleep.
        // Finishing would take about 1000 calls, roughly twenty seconds, which leaves time to
        // watch progress and stop mid-transfer.
        http_.Get("/slow.bin", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000000, "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         std::string chunk(1000, 'z');
                                         sink.write(chunk.data(), chunk.size());
                                         (void)offset;
                                         return true;
                                     });
        });
        // Binding before the thread starts makes port_, and therefore Url, valid as soon as SetUp
        // returns.
        port_ = http_.bind_to_any_port("127.0.0.1");
        server_ = std::thread([this] { http_.listen_after_bind(); });
        // If this assertion fails, gtest skips the test body but still runs TearDown, which stops
        // and joins the server thread started just above.
        ASSERT_TRUE(helper_.CreateInstance()) << "engine module missing in " << AppDir;
    }
    void TearDown() override {
        // stop must come before join, or listen_after_bind never returns and the join blocks.
        http_.stop();
        server_.join();
    }

    // Requests update.run inside the temporary folder; the folder path must end in '/'. The result
    // is the service's task id, which the first test expects to be non-zero.
    std::int32_t Start(const std::string& address) {
        TDownloadRequest request{};
        request.Window.Set(window_.Handle());
        request.FileName.Set("update.run");
        request.TargetFolder.Set(dir_.path().toStdString() + "/");
        request.SourceAddress.Set(address);
        return helper_.Service->StartDownload(request);
    }
    std::string Url(const char* path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Stays false while nothing has arrived. It turns true once the latest message is done or
    // error, which ends the PumpQt waits.
    bool Ended() const {
        return !messages_.empty() && (messages_.back().id == kDownloadDoneMsg ||
                                      messages_.back().id == kDownloadErrorMsg);
    }
    std::string Target() const { return dir_.path().toStdString() + "/update.run"; }

    std::vector<Message> messages_;
    TMessageWindow window_{[this](std::uint32_t id, std::intptr_t, std::intptr_t value) {
        messages_.push_back({id, value});
    }};
    TDownloadServiceHelper helper_;
    // A new temporary folder per test, so a file left by another test cannot satisfy or break the
    // exists checks.
    QTemporaryDir dir_;
    std::string body_;
    httplib::Server http_;
    std::thread server_;
    int port_ = 0;
};

}  // namespace

TEST_F(DownloadService, PostsSizeProgressThenDoneAndWritesTheFile) {
    std::int32_t task = Start(Url("/update.bin"));
    EXPECT_NE(task, 0);
    // Waits for the end message, then releases the finished task.
    ASSERT_TRUE(PumpQt([&] { return Ended(); }));
    helper_.Service->StopDownload(task);

    // The messages must be at least the size, one progress and done.
    ASSERT_GE(messages_.size(), 3u);
    EXPECT_EQ(messages_.front().id, kDownloadSizeMsg);
    EXPECT_EQ(messages_.front().value, 300000);
    EXPECT_EQ(messages_.back().id, kDownloadDoneMsg);
    std::intptr_t last = 0;
    // Only the messages between the first and the last are checked. Each must be a progress
    // message that never goes down, and the final one must equal the full 300000.
    for (std::size_t i = 1; i + 1 < messages_.size(); ++i) {
        EXPECT_EQ(messages_[i].id, kDownloadProgressMsg);
        EXPECT_GE(messages_[i].value, last);
        last = messages_[i].value;
    }
    EXPECT_EQ(last, 300000);
    // Reads the written file back whole and compares it byte for byte with what the server sent.
    std::ifstream in(Target(), std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), body_);
}

TEST_F(DownloadService, FailuresPostErrorWithZeroAndLeaveNoFile) {
    // A port nothing listens on, a missing page, an address without a scheme.
    int closedPort = 0;
    {
        // Binds port 0 on loopback to get a free port from the kernel, reads the number back and
        // closes the socket without listening, so nothing listens there afterwards.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        closedPort = ntohs(a.sin_port);
        close(fd);
    }
    for (std::string address : {"http://127.0.0.1:" + std::to_string(closedPort) + "/x",
                                Url("/missing.bin"), std::string("not an address")}) {
        SCOPED_TRACE(address);
        // Cleared per address so that Ended and the checks see only this attempt.
        messages_.clear();
        std::int32_t task = Start(address);
        ASSERT_TRUE(PumpQt([&] { return Ended(); }));
        helper_.Service->StopDownload(task);
        EXPECT_EQ(messages_.back().id, kDownloadErrorMsg);
        EXPECT_EQ(messages_.back().value, 0);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Target())));
    }
}

TEST_F(DownloadService, StoppedTaskSendsNothingMore) {
    std::int32_t task = Start(Url("/slow.bin"));
    // Two messages, the size and one progress, show the transfer is under way but, at twenty
    // seconds for the whole, far from done.
    ASSERT_TRUE(PumpQt([&] { return messages_.size() >= 2; }));
    helper_.Service->StopDownload(task);  // joins the worker: all it posted is queued
    const std::size_t seen = messages_.size();
    ASSERT_TRUE(DrainPostedEvents());
    EXPECT_EQ(messages_.size(), seen);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Target())));
}

// The download dialog over the same service, with the program folder of
// its own that the web address table and the module come from.
#include <QProgressBar>

#include "common/Cipher.h"
#include "common/IniFile.h"
#include "session/DownloadForm.h"

namespace {

// Reuses the server and service of DownloadService and adds a second temporary folder used as the
// program folder.
class DownloadDialog : public DownloadService {
  protected:
    void SetUp() override {
        DownloadService::SetUp();
        appDir_ = app_.path().toStdString() + "/";
    }
    // A program folder whose update address points at `path`; with the
    // engine module in it or without.
    void UseFolder(const char* path, bool withModule) {
        // Key "1" holds the server's root URL and key "13" the path without its leading slash,
        // since path + 1 turns "/update.bin" into "update.bin". Both are stored sealed with
        // SealText.
        IniFile table(appDir_ + "WebAddress.dat");
        table.WriteString("WebAddress", "1", SealText(Url("/"), kWebAddressKey, KeyKind::Aes256));
        table.WriteString("WebAddress", "13", SealText(path + 1, kWebAddressKey, KeyKind::Aes256));
        // The built module is linked in rather than copied. Without the link the folder has no
        // module, which the last test relies on.
        if (withModule)
            QFile::link(QString(CHATROOM_TEST_APP_DIR) + "/libClientModule.so",
                        QString::fromStdString(appDir_ + "libClientModule.so"));
        // Points the program folder at the new one; TearDown restores the built folder before the
        // base class stops the server.
        AppDir = appDir_;
    }
    void TearDown() override {
        UseBuiltProgramFolder();
        DownloadService::TearDown();
    }

    QTemporaryDir app_;
    std::string appDir_;
};

}  // namespace

TEST_F(DownloadDialog, CompletionStartsTheUpdaterAndClosesWithoutAsking) {
    UseFolder("/update.bin", true);
    TfrmDownload dialog;
    std::vector<std::string> started;
    int asked = 0;
    dialog.StartFile = [&](const std::string& path) {
        started.push_back(path);
        return true;
    };
    // Counts each call and answers yes; the comma operator returns true after the increment.
    dialog.ConfirmClose = [&] { return ++asked, true; };
    dialog.show();
    ASSERT_TRUE(PumpQt([&] { return !started.empty(); }));
    EXPECT_EQ(started, std::vector<std::string>{appDir_ + "update.run"});
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(asked, 0);
    // A finished download leaves the gauge at 100.
    EXPECT_EQ(dialog.Gauge->value(), 100);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(appDir_ + "update.run")));
}

TEST_F(DownloadDialog, ClosingDuringTheDownloadAsksAndNoKeepsItRunning) {
    UseFolder("/slow.bin", true);
    TfrmDownload dialog;
    bool answer = false;
    dialog.ConfirmClose = [&] { return answer; };
    dialog.show();
    ASSERT_TRUE(PumpQt([&] { return dialog.Gauge->value() > 0; }));
    // ConfirmClose answers no here, so the dialog must stay open.
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    const int before = dialog.Gauge->value();
    // The gauge growing after the refused close shows the download was not stopped.
    ASSERT_TRUE(PumpQt([&] { return dialog.Gauge->value() > before; }));  // still running
    answer = true;
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    // Closing with a yes answer must not give the result 1 that a completed download gives.
    EXPECT_NE(dialog.result(), 1);
}

TEST_F(DownloadDialog, MissingModuleReportsTheFailure) {
    UseFolder("/update.bin", false);
    TfrmDownload dialog;
    int errors = 0;
    dialog.ReportError = [&] { ++errors; };
    dialog.show();
    // ReportError must be called exactly once even while pumping continues.
    ASSERT_TRUE(PumpQt([&] { return errors > 0; }));
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(dialog.isVisible());  // the user closes it
}
