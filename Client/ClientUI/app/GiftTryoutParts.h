// The gifts try-out's pieces (GiftTryout.cpp): steps that wait for each
// other, the files through which the two programs talk, what the receiver
// reports of its room, and the receiver's side.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WindowDriving.h"
#include "chat/HtmlChatView.h"
#include "common/GbkText.h"
#include "gifts/GiftInfoManager.h"
#include "gifts/GiftPanel.h"
#include "room/RoomForm.h"

using TNext = std::function<void()>;

// Steps run one after another; a step calls `next` when it is done, so a
// step may wait for the other program.
class TScript {
  public:
    using TStep = std::function<void(TNext next)>;
    // Steps run in the order they were added.
    void Add(TStep step) { steps_.push_back(std::move(step)); }
    // For steps that finish at once: the function runs, then the next step is scheduled.
    void Do(std::function<void()> f) {
        Add([f](TNext next) {
            f();
            next();
        });
    }
    // Hands `next` to a one-shot timer, so the step ends after `ms` milliseconds of event loop.
    void Wait(int ms) {
        Add([ms](TNext next) { QTimer::singleShot(ms, qApp, next); });
    }
    void Run(TNext finished) {
        finished_ = std::move(finished);
        Step();
    }

  private:
    // When the last step is done, `finished` runs.
    void Step() {
        if (at_ == steps_.size())
            return finished_();
        // Each step must call `next` exactly once; a second call would skip a step. `next` only
        // schedules the following step with a zero-delay timer, so steps start from the event loop
        // and never nest on the stack.
        steps_[at_++]([this] { QTimer::singleShot(0, qApp, [this] { Step(); }); });
    }
    std::vector<TStep> steps_;
    std::size_t at_ = 0;
    TNext finished_;
};

// Returns false if the temporary file cannot be opened. The old target is removed first because
// QFile::rename does not replace an existing file.
inline bool WriteText(const QString& path, const QString& text) {
    // Written aside and renamed, so the other side never reads half a file.
    QFile f(path + ".part");
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    f.close();
    QFile::remove(path);
    return QFile::rename(path + ".part", path);
}

// Gives an empty string when the file cannot be opened.
inline QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The window as the display shows it (dialogs over it included).
inline bool GrabScreen(QWidget* window, const QString& path) {
    // Handles pending events first, so the screen holds the latest paint. The whole screen is then
    // cropped to the window's frame, which keeps dialogs lying over it.
    QApplication::processEvents();
    const QPixmap part =
        QGuiApplication::primaryScreen()->grabWindow(0).copy(window->frameGeometry());
    const bool ok = part.save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// The room's first gift panel, or null if it has none.
inline TGiftPanel* Panel(TfrmRoom& room) {
    return room.findChild<TGiftPanel*>();
}

// Plain text of every chat view in the room, each followed by a newline.
inline QString ChatText(TfrmRoom& room) {
    QString text;
    for (THtmlChatView* view : room.findChildren<THtmlChatView*>())
        text += view->Browser()->toPlainText() + "\n";
    return text;
}

// Searches the catalogue in order; gives null for an id it does not hold.
inline const TGiftInfo* Gift(int id) {
    for (const auto& item : GiftCatalogue->Items)
        if (item.Gift->Id == id)
            return item.Gift.get();
    return nullptr;
}

// -2 means the user is not in the roster.
inline std::int32_t SealOf(TfrmRoom& room, std::int32_t user) {
    const TRoomUser* u = room.Session().Roster().FindUser(user);
    return u ? u->SealPicture : -2;
}

// Seal pictures in the chat lines (the try-out's seal is picture 301).
inline int ChatSeals(TfrmRoom& room) {
    // Counts every occurrence of "301.png" in the views' HTML, so two seals on one line count as
    // two.
    int n = 0;
    for (THtmlChatView* view : room.findChildren<THtmlChatView*>())
        n += view->Browser()->toHtml().count("301.png");
    return n;
}

// What the receiver reports: "key=value" lines, the chat text last.
inline QString Dump(TfrmRoom& room) {
    // Without a panel, gold and points read "?". Chat comes last because its text may hold
    // newlines and '='.
    TGiftPanel* panel = Panel(room);
    return QString("gold=%1\npoints=%2\nseal=%3\nchatseals=%4\nchat=%5")
        .arg(panel ? panel->GoldLabel()->text() : "?")
        .arg(panel ? panel->PointsLabel()->text() : "?")
        .arg(SealOf(room, room.MyUserId()))
        .arg(ChatSeals(room))
        .arg(ChatText(room));
}

// Keys are split at the first '='; everything after "chat=" is kept verbatim. An empty reply
// yields only an empty chat, and looking up any other key then gives an empty string.
inline std::map<QString, QString> ParseDump(const QString& dump) {
    std::map<QString, QString> values;
    const int chat = dump.indexOf("chat=");
    for (const QString& line : dump.left(chat).split('\n', Qt::SkipEmptyParts))
        values[line.section('=', 0, 0)] = line.section('=', 1);
    values["chat"] = chat >= 0 ? dump.mid(chat + 5) : QString();
    return values;
}

// ---------------------------------------------------------------- receiver

inline void RunReceiver(TfrmRoom& room, const QString& out, const QString& channel) {
    // Shared, so every copy of the poll's callback advances the same counter. It starts at 1, as
    // the giver's numbering does.
    auto next = std::make_shared<int>(1);
    Poll(
        1 << 30,
        [&room, out, channel, next] {
            const QString cmdPath = channel + QString("/cmd-%1").arg(*next);
            if (!QFile::exists(cmdPath))
                return false;
            // Split on spaces; "say" joins the rest back together as its text.
            const QStringList cmd = ReadText(cmdPath).split(' ');
            // The counter moves on only once a command file was found, so each ack carries its
            // command's number.
            const QString ackPath = channel + QString("/ack-%1").arg((*next)++);
            TGiftPanel* panel = Panel(room);
            QString ack = "ok";
            if (cmd[0] == "hello") {
                ack = QString::number(room.MyUserId());
            } else if (cmd[0] == "shot" && cmd.size() > 1) {
                GrabScreen(&room, out + "/" + cmd[1] + ".png");
                ack = Dump(room);
            } else if (cmd[0] == "give" && cmd.size() > 3 && panel) {
                const TRoomUser* to = room.Session().Roster().FindUser(cmd[1].toInt());
                panel->AddRecipient(cmd[1].toInt(), to ? to->NickName : std::string());
                panel->QuantityBox()->setEditText(cmd[3]);
                if (const TGiftInfo* gift = Gift(cmd[2].toInt()))
                    panel->PressGift(*gift, true);
            } else if (cmd[0] == "say" && cmd.size() > 1 && room.Engine()) {
                // Wrapped in a FONT tag and converted to GBK before sending.
                const std::string text = "<FONT STYLE=\"font-size:9pt\">" +
                                         Utf8ToGbk(cmd.mid(1).join(' ').toStdString()) + "</FONT>";
                room.Engine()->SendChat(0, "", 0, 0, text.c_str());
            } else if (cmd[0] == "exchange" && panel && panel->OnExchange) {
                panel->OnExchange();  // the "积分兑换" link
                ack = Dump(room);
            } else if (cmd[0] == "quit") {
                // Exits a second later, so the ack written below has time to reach the giver.
                QTimer::singleShot(1000, qApp, [] { QCoreApplication::exit(0); });
            }
            WriteText(ackPath, ack);
            // Only "quit" ends this poll; every other command is answered and the poll waits for
            // the next number.
            return cmd[0] == "quit";
        },
        [] {});
    // Written after the poll is installed; the giver sends nothing before this file exists.
    WriteText(channel + "/ready", "1");
}

// Counts occurrences that do not overlap.
inline int Count(const QString& text, const char* utf8) {
    return text.count(QString::fromUtf8(utf8));
}

// Gift lines of the chat naming `to` ("昵称(号码)") as receiver and the gift.
inline int GiftLinesTo(const QString& chat, const QString& to, const char* gift) {
    // A line counts once if it holds 送给 and both the label and the gift name occur after it. For
    // example, "甲(1)送给乙(2) 玫瑰 11个" counts for label "乙(2)" and gift 玫瑰.
    int n = 0;
    for (const QString& line : chat.split('\n')) {
        const int given = line.indexOf(QString::fromUtf8("送给"));
        n += given >= 0 && line.indexOf(to, given) > given &&
             line.indexOf(QString::fromUtf8(gift), given) > given;
    }
    return n;
}
