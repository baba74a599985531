// Driving the whole program as a user would, for the screenshot and check
// tools: log in, then open a room from the lobby page.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "WindowDriving.h"
#include "session/WebBrowser.h"

// Logs in through the login window with `account` and `password`, then opens
// room `room` (the lobby's first room when empty) by clicking its lobby link,
// and hands the shown room window to `inRoom`. `fail` is told which window
// did not show; `tries` bounds each wait in steps of 250 ms.
inline void DriveIntoRoom(const QString& account, const QString& password, const QString& room,
                          int tries, std::function<void(QWidget& roomWindow)> inRoom,
                          std::function<void(const char* what)> fail) {
    QTimer::singleShot(4000, qApp, [=] {
        QWidget* login = TopLevel("frmLogin");
        if (!login)
            return fail("no login window");
        login->findChild<QComboBox*>("cbbUserID")->setEditText(account);
        login->findChild<QLineEdit*>("edtPassword")->setText(password);
        login->findChild<QPushButton*>("btnLogin")->click();
        Poll(
            tries,
            [=] {
                QWidget* hall = TopLevel("frmHall");
                if (!hall)
                    return false;
                // The lobby page needs a moment to load and lay out its links.
                QTimer::singleShot(4000, qApp, [=] {
                    const QString prefix = room.isEmpty() ? "room:" : "room:" + room + ",";
                    hall->findChild<TWebBrowser*>("wbHall")->RunScript(
                        QString("var a=document.querySelector('a[href^=\"%1\"]');"
                                "if(a)a.click();")
                            .arg(prefix));
                    Poll(
                        tries,
                        [=] {
                            QWidget* shown = TopLevel("frmRoom");
                            if (!shown)
                                return false;
                            inRoom(*shown);
                            return true;
                        },
                        [=] { fail("no room window opened"); });
                });
                return true;
            },
            [=] { fail("the hall did not open"); });
    });
}
