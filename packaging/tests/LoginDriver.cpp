// Preloaded into the installed program (LD_PRELOAD) by the package test: it
// logs in through the program's own login window, the way a user would, and
// reports what it saw. The program itself has no options to do this.
//
//   CHATROOM_DRIVE_ACCOUNT, CHATROOM_DRIVE_PASSWORD  what to type
//   CHATROOM_DRIVE_RESULT                            file for the report lines
//
// Report lines: "login-window", then "hall" once the login succeeded; or
// "failed: ..." with the windows that were shown. Without the variables the
// driver does nothing.
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "WindowDriving.h"

namespace {

// Waiting for the browser engine to start is the slow part on a loaded
// machine; 90 s per step is far beyond a normal start.
constexpr int kTries = 360;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

void Report(const std::string& line) {
    if (std::FILE* f = std::fopen(Env("CHATROOM_DRIVE_RESULT").c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::string ShownWindows() {
    std::string names;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            names += " [" + w->objectName().toStdString() + " \"" + w->windowTitle().toStdString() +
                     "\"]";
        }
    }
    return names;
}

void Fail(const std::string& what) {
    Report("failed: " + what + "; shown:" + ShownWindows());
    std::_Exit(3);
}

void WaitForHall() {
    Poll(
        kTries,
        [] {
            if (TopLevel("frmHall") == nullptr) {
                return false;
            }
            Report("hall");
            // Let the login's writes finish, then end as the program would.
            QTimer::singleShot(1000, qApp, [] { QCoreApplication::exit(0); });
            return true;
        },
        [] { Fail("the hall did not open"); });
}

void LogIn() {
    Poll(
        kTries,
        [] {
            QWidget* login = TopLevel("frmLogin");
            if (login == nullptr) {
                return false;
            }
            Report("login-window");
            auto* account = login->findChild<QComboBox*>("cbbUserID");
            auto* password = login->findChild<QLineEdit*>("edtPassword");
            auto* button = login->findChild<QPushButton*>("btnLogin");
            if (account == nullptr || password == nullptr || button == nullptr) {
                Fail("the login window lacks its inputs");
            }
            account->setEditText(QString::fromLocal8Bit(Env("CHATROOM_DRIVE_ACCOUNT").c_str()));
            password->setText(QString::fromLocal8Bit(Env("CHATROOM_DRIVE_PASSWORD").c_str()));
            button->click();
            WaitForHall();
            return true;
        },
        [] { Fail("no login window"); });
}

void Start() {
    if (Env("CHATROOM_DRIVE_RESULT").empty()) {
        return;
    }
    // Called while the application object is being built: start once its
    // event loop (the modal login) runs.
    QMetaObject::invokeMethod(qApp, &LogIn, Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
