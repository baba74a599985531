// The gifts tried as two users would, rerunnable: two programs, each under a
// display of its own, log in as two accounts and enter one room; engine-only
// visitors fill it. The giver drives its windows (gift panel, quick gift of a
// video frame, cheque, message prop, seal, group gift, closing the room) and
// asks the receiver, through files in a shared folder, to take its
// screenshot and report its balance, seal and chat after each step. The
// giver writes OUT_DIR/tryout-report.txt, one PASS or FAIL line per check.
//   ChatRoomGiftTryout receiver OUT_DIR CHANNEL ACCOUNT PASSWORD ROOM
//   ChatRoomGiftTryout giver OUT_DIR CHANNEL ACCOUNT PASSWORD ROOM [N:P ...]
// app/gift-tryout.sh starts the service, the displays and both programs.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GiftTryoutParts.h"
#include "Program.h"
#include "RoomDriving.h"
#include "RoomVisitor.h"
#include "av/AVShowFrame.h"
#include "chat/HtmlChatView.h"
#include "common/GbkText.h"
#include "gifts/GiftAttachMessageFrom.h"
#include "gifts/GiftInfoManager.h"
#include "gifts/GiftPanel.h"
#include "gifts/GiveChequeForm.h"
#include "gifts/GiveGroupGiftForm.h"
#include "gifts/MyGiftForm.h"
#include "gifts/SealForm.h"
#include "gifts/SimpleGiftForm.h"
#include "room/RoomForm.h"

extern "C" void SetRoomServicePort(std::uint16_t port);

namespace {

// ---------------------------------------------------------------- giver

class TGiver {
  public:
    // Keeps references to the room, to main's visitor list and to main's exit code. All three must
    // outlive the giver; main holds them, and the giver itself through a unique_ptr, in one scope.
    TGiver(TfrmRoom& room, QString out, QString channel,
           std::vector<std::unique_ptr<TVisitor>>& visitors, int& result)
        : room_(room),
          out_(std::move(out)),
          channel_(std::move(channel)),
          visitors_(visitors),
          result_(result) {}

    // Queues every step on script_ and then starts the script. A step runs only after the one
    // before it called next, and Finish runs after the last step.
    void Run();

  private:
    // Adds one line to the report and echoes it to stderr. failed_ only ever turns true, so a
    // single FAIL makes Finish set the exit code to 1.
    void Check(bool ok, const QString& what, const QString& detail) {
        const QString line = QString("%1 %2: %3").arg(ok ? "PASS" : "FAIL", what, detail);
        report_ << line;
        failed_ = failed_ || !ok;
        std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    // Sends a command to the receiver; `answer` gets its reply (empty when
    // none came).
    void Request(const QString& command, std::function<void(const QString&)> answer) {
        // Numbers start at 1 and must match the receiver's own counter in RunReceiver. The
        // receiver only looks for the next number, so requests go strictly one at a time, which
        // the script's step order ensures.
        const int n = ++asked_;
        WriteText(channel_ + QString("/cmd-%1").arg(n), command);
        const QString ack = channel_ + QString("/ack-%1").arg(n);
        // If the poll runs out, a receiver FAIL is recorded and answer still gets an empty string,
        // so the script goes on instead of stalling.
        Poll(
            240,
            [=] {
                // WriteText renames the ack into place only after it is fully written, so once it
                // exists it can be read whole.
                if (!QFile::exists(ack))
                    return false;
                answer(ReadText(ack));
                return true;
            },
            [this, command, answer] {
                Check(false, "receiver", "no answer to " + command);
                answer({});
            });
    }
    // Queues a request as one script step. The step ends only after `answer` has run, and that
    // includes the empty reply on a timeout.
    void Ask(const QString& command, std::function<void(const QString&)> answer) {
        script_.Add([this, command, answer](TNext next) {
            Request(command, [answer, next](const QString& text) {
                answer(text);
                next();
            });
        });
    }
    // The receiver's state once `ready` holds for it (a loaded machine may
    // deliver late), or as it is after about ten seconds.
    using TDump = std::map<QString, QString>;
    // `shot` names both the receiver's screenshot and the request. Without `ready`, the first
    // reply is taken as it is.
    void AskDump(const QString& shot, std::function<void(TDump)> answer,
                 std::function<bool(TDump&)> ready = {}) {
        script_.Add(
            [this, shot, answer, ready](TNext next) { Until(shot, answer, ready, next, 10); });
    }
    // `tries` counts the asks still allowed. With 10, at most ten replies come, about a second
    // apart, and the last is taken whatever it holds. Each retry takes the receiver's screenshot
    // again under the same name, replacing the earlier file.
    void Until(const QString& shot, std::function<void(TDump)> answer,
               std::function<bool(TDump&)> ready, TNext next, int tries) {
        Request("shot " + shot, [=, this](const QString& text) {
            TDump d = ParseDump(text);
            // `ready` gets the dump by reference, so it may change it before `answer` sees it.
            if (!ready || ready(d) || tries <= 1) {
                answer(d);
                return next();
            }
            QTimer::singleShot(1000, qApp,
                               [=, this] { Until(shot, answer, ready, next, tries - 1); });
        });
    }
    // Without a window the room is captured. The file goes to OUT_DIR/<name>.png.
    void Shot(const QString& name, QWidget* window = nullptr) {
        GrabScreen(window ? window : &room_, out_ + "/" + name + ".png");
    }
    // Gives null past the end of the list, so a check that needs a visitor that is not there reads
    // as FAIL.
    TVisitor* Visitor(std::size_t i) { return i < visitors_.size() ? visitors_[i].get() : nullptr; }
    // Counts received entries whose gift id matches, not quantities. With
    // {(101,1),(101,3),(102,1)}, Received(v, 101) is 2.
    int Received(std::size_t visitor, int gift) {
        int n = 0;
        if (TVisitor* v = Visitor(visitor))
            for (const auto& [id, count] : v->Received())
                n += id == gift;
        return n;
    }
    void Finish();

    TfrmRoom& room_;
    QString out_, channel_;
    std::vector<std::unique_ptr<TVisitor>>& visitors_;
    int& result_;
    TScript script_;
    QStringList report_;
    bool failed_ = false;
    int asked_ = 0;

    // What the steps learn on the way.
    std::int32_t receiver_ = 0;
    std::string receiverNick_;
    // Nick and number in brackets, for example "abc(12345)", the form GiftLinesTo looks for after
    // 送给.
    QString receiverLabel_;  // as gift lines name him
    // The receiver's last dump, the baseline each later check compares against.
    std::map<QString, QString> before_;
    // Milliseconds since the epoch at which the seal was chosen; the expiry wait counts from here.
    qint64 sealAt_ = 0;
    // Stays 0 when the chooser offers fewer than two gifts, and the quick-gift check then fails.
    std::int16_t quickGift_ = 0;
    // Entries of one gift id each visitor had received before a group send; the checks expect
    // exactly one more afterwards.
    std::map<int, int> castles_;  // visitor index -> castles before
};

void TGiver::Run() {
    // The receiver is in the room once it answers.
    Ask("hello", [this](const QString& id) {
        // An empty reply after a timeout gives 0 here.
        receiver_ = id.toInt();
        if (const TRoomUser* u = room_.Session().Roster().FindUser(receiver_))
            receiverNick_ = u->NickName;
        // The roster nick is converted with GbkToUtf8 before the number is appended, so the label
        // matches the chat's plain text.
        receiverLabel_ =
            QString::fromStdString(GbkToUtf8(receiverNick_)) + QString("(%1)").arg(receiver_);
    });
    // Visitors enter only after the receiver has answered, so the receiver is already in the room
    // when they arrive.
    script_.Do([this] {
        for (auto& v : visitors_)
            v->Enter(room_.RoomId(), room_.ServerList());
    });
    script_.Wait(3000);
    script_.Do([this] {
        // The first visitor asks for the mic, so step 3 finds it shown in the first video frame.
        if (TVisitor* v = Visitor(0); v && v->Engine())
            v->Engine()->RequestMic(1);
    });
    script_.Wait(5000);

    // 1. The panel shows the balance.
    script_.Do([this] {
        // A label that is not a number reads as 0 and so fails the check.
        const QString gold = Panel(room_)->GoldLabel()->text();
        Check(gold.toLongLong() > 0, "panel balance (giver)",
              "金币 " + gold + ", 积分 " + Panel(room_)->PointsLabel()->text());
        Shot("01-giver-panel");
    });
    // The first dump becomes the baseline for step 2.
    AskDump("01-receiver-panel", [this](auto d) {
        Check(!d["gold"].isEmpty() && d["gold"] != "?", "panel balance (receiver)",
              "金币 " + d["gold"] + ", 积分 " + d["points"]);
        before_ = d;
    });

    // 2. A gift from the panel reaches the other user's chat and balance.
    script_.Do([this] {
        TGiftPanel* panel = Panel(room_);
        panel->AddRecipient(receiver_, receiverNick_);
        // The panel sends 11 of gift 101. The check below looks for 玫瑰 lines, and step 7 counts
        // gift 101 as the group dialog's first gift.
        panel->QuantityBox()->setEditText("11");
        panel->PressGift(*Gift(101), true);
    });
    script_.Wait(2500);
    // The wait ends at one matching line, but the check wants exactly one, so a duplicated
    // delivery fails. The balance passes if either gold or points moved.
    AskDump(
        "02-receiver-gift",
        [this](auto d) {
            const bool balance = d["gold"] != before_["gold"] || d["points"] != before_["points"];
            Check(GiftLinesTo(d["chat"], receiverLabel_, "玫瑰") == 1 && balance,
                  "panel gift reaches chat and balance",
                  "金币 " + before_["gold"] + "->" + d["gold"] + ", 积分 " + before_["points"] +
                      "->" + d["points"]);
            before_ = d;
        },
        [this](auto& d) { return GiftLinesTo(d["chat"], receiverLabel_, "玫瑰") >= 1; });
    script_.Do([this] { Shot("02-giver-gift"); });

    // 3. The quick gift of a video frame: chosen gift and count.
    script_.Do([this] {
        // The first video frame; step 3 expects it to show visitor 0, who asked for the mic.
        TframeAVShow* frame = room_.Ui().Frames[0];
        frame->btnGift2->click();  // the chooser, at the arrow
    });
    script_.Wait(1000);
    script_.Do([this] {
        TfrmSimpleGift& chooser = SimpleGiftForm();
        // Picks the second gift only if both the ids and the radio buttons have a second entry.
        if (chooser.GiftIds().size() > 1 && chooser.Radios.size() > 1) {
            chooser.Radios[1]->setChecked(true);
            quickGift_ = chooser.GiftIds()[1];
        }
        chooser.CbGiftNum->setEditText("38");
        Shot("03-giver-quick-gift-chooser", &chooser);
        // The chosen gift and count go to btnGift1 on OK. The frame is checked before btnGift1 is
        // clicked to send them.
        chooser.btnOkClick();
        TframeAVShow* frame = room_.Ui().Frames[0];
        Check(frame->btnGift1->isEnabled() && Visitor(0) &&
                  frame->ShownUserId == Visitor(0)->Number(),
              "video frame shows the mic holder", QString::number(frame->ShownUserId));
        frame->btnGift1->click();
    });
    script_.Wait(2500);
    script_.Do([this] {
        TVisitor* v = Visitor(0);
        // Only the visitor's latest received entry counts, and it must be exactly (quickGift_,
        // 38).
        const bool got = v && !v->Received().empty() &&
                         v->Received().back() == std::make_pair(std::int32_t(quickGift_), 38);
        Check(got, "quick gift sends the chosen gift and count",
              QString("gift %1 x 38 to %2").arg(quickGift_).arg(v ? v->Number() : 0));
        Shot("03-giver-quick-gift");
    });

    // 4. A cheque arrives.
    script_.Do([this] {
        // Gift 401 is expected to open the cheque dialog. If none is found, nothing is sent and
        // the check below fails.
        Panel(room_)->PressGift(*Gift(401), true);
        if (auto* cheque = room_.findChild<TfrmGiveCheque*>()) {
            // The check below expects this 50 to raise the receiver's gold by exactly 500000. It
            // also expects the count of 支票 in the chat to grow.
            cheque->edtGiveValue->setText("50");
            cheque->edtUserID->setText(QString::number(receiver_));
            Shot("04-giver-cheque", cheque);
            cheque->btnOkClick();
        }
    });
    script_.Wait(2500);
    AskDump(
        "04-receiver-cheque",
        [this](auto d) {
            const qint64 gained = d["gold"].toLongLong() - before_["gold"].toLongLong();
            Check(gained == 500000 && Count(d["chat"], "支票") > Count(before_["chat"], "支票"),
                  "cheque arrives", QString("金币 +%1").arg(gained));
            before_ = d;
        },
        [](auto& d) { return Count(d["chat"], "支票") > 0; });

    // 5. A message prop arrives.
    script_.Do([this] {
        room_.Parts().Gifts().OpenGiftMessage(receiver_, receiverNick_);
        if (auto* prop = room_.findChild<TfrmGiftAttachMessage*>()) {
            prop->edtMessage->setText(QString::fromUtf8("周末快乐"));
            Shot("05-giver-message-prop", prop);
            prop->btnSendClick();
        }
    });
    script_.Wait(2500);
    AskDump(
        "05-receiver-message-prop",
        [this](auto d) {
            Check(Count(d["chat"], "周末快乐") > 0, "message prop arrives",
                  "金币 " + before_["gold"] + "->" + d["gold"]);
            before_ = d;
        },
        [](auto& d) { return Count(d["chat"], "周末快乐") > 0; });

    // 6. A seal shows beside the user in the list and in chat.
    script_.Do([this] {
        room_.Parts().Seals().OpenSeal(receiver_, receiverNick_);
        if (auto* seal = room_.findChild<TfrmSeal*>()) {
            // The arguments pick the try-out's short seal, whose expiry step 10 waits for.
            seal->ChooseSeal(3, 0);  // the try-out's short seal
            Shot("06-giver-seal-dialog", seal);
            seal->hide();
        }
        // Taken after the seal was chosen, so the 65-second wait in step 10 covers the whole seal
        // life.
        sealAt_ = QDateTime::currentMSecsSinceEpoch();
    });
    script_.Wait(2500);
    // The receiver says a line so that a new chat line carries its seal picture on both sides.
    Ask("say 盖了个章", [](const QString&) {});
    script_.Wait(2000);
    AskDump(
        "06-receiver-seal",
        [this](auto d) {
            // SealOf gives -2 for a user missing from the roster, and any negative value counts as
            // no seal. Both sides must also show at least one seal picture in chat.
            Check(d["seal"].toInt() >= 0 && SealOf(room_, receiver_) >= 0 &&
                      d["chatseals"].toInt() > 0 && ChatSeals(room_) > 0,
                  "seal shows in the list and in chat",
                  "receiver's own list " + d["seal"] +
                      QString(", giver's list %1, seal pictures in chat: receiver %2, giver %3")
                          .arg(SealOf(room_, receiver_))
                          .arg(d["chatseals"])
                          .arg(ChatSeals(room_)));
            // Only chatseals is updated, so gold and points in before_ stay those of step 5.
            before_["chatseals"] = d["chatseals"];
        },
        [](auto& d) { return d["chatseals"].toInt() > 0; });
    script_.Do([this] { Shot("06-giver-seal"); });

    // 7. A group gift reaches every ticked user ...
    script_.Do([this] {
        Panel(room_)->PressGift(*Gift(208), true);
        TfrmGiveGroupGift* dialog = room_.findChild<TfrmGiveGroupGift*>();
        if (!dialog)
            return Check(false, "group gift", "no dialog");
        // Index 0 is the category whose first gift, 玫瑰, is counted as gift 101 below.
        dialog->cbbGiftType->setCurrentIndex(0);  // 浪漫: 玫瑰 first
        dialog->cbbGiftCount->setEditText("1");
        // Column 3 of each row is read as the user id. Only the receiver and the visitors are
        // ticked; every other row, the giver's included, is unticked.
        for (int row = 0; row < dialog->lvUserList->topLevelItemCount(); ++row) {
            const std::int32_t id = dialog->lvUserList->topLevelItem(row)->text(3).toInt();
            bool tick = id == receiver_;
            for (auto& v : visitors_)
                tick = tick || id == v->Number();
            dialog->SetTicked(row, tick);
        }
    });
    script_.Wait(1200);  // two animation frames of the level icons
    script_.Do([this] {
        TfrmGiveGroupGift* dialog = room_.findChild<TfrmGiveGroupGift*>();
        Shot("07-giver-group-gift", dialog);
        // Takes the baseline just before sending, so earlier gifts of the same id do not count.
        castles_.clear();
        for (std::size_t i = 0; i < visitors_.size(); ++i)
            castles_[int(i)] = Received(i, 101);
        dialog->btnSendClick();
    });
    script_.Wait(3000);
    AskDump(
        "07-receiver-group-gift",
        [this](auto d) {
            // The chat keeps step 2's line, so two 玫瑰 lines to the receiver mean the group gift
            // added exactly one.
            bool all = GiftLinesTo(d["chat"], receiverLabel_, "玫瑰") == 2;
            QString detail = QString("receiver %1").arg(all ? "got it" : "did not");
            for (std::size_t i = 0; i < visitors_.size(); ++i) {
                const bool got = Received(i, 101) == castles_[int(i)] + 1;
                all = all && got;
                detail +=
                    QString(", %1 %2").arg(visitors_[i]->Number()).arg(got ? "got it" : "did not");
            }
            Check(all, "group gift reaches every ticked user", detail);
            before_ = d;
        },
        [this](auto& d) { return GiftLinesTo(d["chat"], receiverLabel_, "玫瑰") >= 2; });
    // ... and stops when the gold runs out: a count whose price the gold
    // pays once.
    script_.Add([this](TNext next) {
        Poll(
            40,
            [this, next] {
                auto* dialog = room_.findChild<TfrmGiveGroupGift*>();
                if (dialog && dialog->Sending())
                    return false;
                next();
                return true;
            },
            next);
    });
    script_.Do([this] {
        TfrmGiveGroupGift* dialog = room_.findChild<TfrmGiveGroupGift*>();
        dialog->cbbGiftType->setCurrentIndex(4);  // 豪华
        const int castle = dialog->cbbGiftInfo->findText(QString::fromUtf8("城堡"));
        dialog->cbbGiftInfo->setCurrentIndex(castle);
        // Takes 200000 as a castle's price, as the check below does. With 650000 gold that is 3
        // pieces costing 600000, leaving 50000, so only the first ticked user can be paid.
        const std::int64_t pieces = dialog->UserMoney / 200000;
        dialog->cbbGiftCount->setEditText(QString::number(pieces));
        castles_.clear();
        for (std::size_t i = 0; i < visitors_.size(); ++i)
            castles_[int(i)] = Received(i, 505);
        Shot("08-giver-group-gift-expensive", dialog);
        dialog->btnSendClick();
    });
    script_.Wait(3000);
    AskDump(
        "08-receiver-group-gift-expensive",
        [this](auto d) {
            // Adds the receiver's castle lines to the visitors' new gift 505 entries. One ticked
            // user in total must have been paid.
            int got = GiftLinesTo(d["chat"], receiverLabel_, "城堡");
            for (std::size_t i = 0; i < visitors_.size(); ++i)
                got += Received(i, 505) - castles_[int(i)];
            const QString gold = Panel(room_)->GoldLabel()->text();
            // Ticked users are the visitors plus the receiver.
            Check(got == 1 && gold.toLongLong() < 200000, "group gift stops when gold runs out",
                  QString("%1 of %2 ticked users got a castle, gold left %3")
                      .arg(got)
                      .arg(visitors_.size() + 1)
                      .arg(gold));
            before_ = d;
        },
        [this](auto&) {
            auto* g = room_.findChild<TfrmGiveGroupGift*>();
            return !g || !g->Sending();
        });
    script_.Do([this] {
        if (auto* dialog = room_.findChild<TfrmGiveGroupGift*>())
            dialog->hide();
        Shot("08-giver-after-group-gifts");
    });

    // The receiver gives back, so both sides of my gifts fill; then the
    // plain user tries the points exchange.
    Ask(QString("give %1 102 1").arg(room_.MyUserId()), [](const QString&) {});
    script_.Wait(2500);
    // The receiver presses its exchange link and replies with a dump; its chat must then hold the
    // notice for registered users.
    Ask("exchange", [this](const QString& text) {
        auto d = ParseDump(text);
        Check(Count(d["chat"], "注册用户暂时无法使用此功能") > 0, "member notice for the exchange",
              "points " + d["points"]);
    });
    // Stores chatseals as the baseline for the expiry check.
    AskDump("09-receiver-exchange-notice",
            [this](auto d) { before_["chatseals"] = d["chatseals"]; });

    // The seal goes when it expires (one minute in the try-out's catalogue).
    script_.Add([this](TNext next) {
        // Waits until 65 s after sealAt_, never less than 0. If 40000 ms have already passed, it
        // waits 25000.
        const qint64 left = sealAt_ + 65000 - QDateTime::currentMSecsSinceEpoch();
        QTimer::singleShot(int(std::max<qint64>(left, 0)), qApp, next);
    });
    // Retries until neither side lists a seal any more. It records no check; it only lets the
    // expiry land.
    AskDump(
        "10-receiver-seal-expiring", [](auto) {},
        [this](auto& d) { return d["seal"].toInt() < 0 && SealOf(room_, receiver_) < 0; });
    // The line is said after expiry, so it must add no seal picture to the chat.
    Ask("say 章过期了", [](const QString&) {});
    script_.Wait(2000);
    AskDump(
        "10-receiver-seal-expired",
        [this](auto d) {
            // The new line carries no seal: the count stays where it was.
            Check(d["seal"].toInt() < 0 && SealOf(room_, receiver_) < 0 &&
                      d["chatseals"] == before_["chatseals"] && Count(d["chat"], "章过期了") > 0,
                  "seal disappears on expiry",
                  "receiver's own list " + d["seal"] +
                      QString(", giver's list %1, seal pictures in chat %2 -> %3")
                          .arg(SealOf(room_, receiver_))
                          .arg(before_["chatseals"], d["chatseals"]));
        },
        [](auto& d) { return Count(d["chat"], "章过期了") > 0; });
    script_.Do([this] { Shot("10-giver-seal-expired"); });

    // The my-gifts window at room close shows both sides.
    script_.Do([this] { room_.close(); });
    script_.Wait(3000);
    script_.Do([this] {
        auto* window = qobject_cast<TfrmMyGift*>(TopLevel("frmMyGift"));
        if (!window)
            return Check(false, "my gifts at room close", "no window");
        const int received = window->lvReceiveGift->topLevelItemCount();
        const int sent = window->lvGiveGift->topLevelItemCount();
        Check(received > 0 && sent > 0, "my gifts at room close",
              QString("%1 received rows, %2 sent rows").arg(received).arg(sent));
        // Tab 0 is shot as the received list and tab 1 as the sent list.
        window->pcMyGift->setCurrentIndex(0);
        Shot("11-giver-my-gifts-received", window);
        window->pcMyGift->setCurrentIndex(1);
        Shot("11-giver-my-gifts-sent", window);
    });
    // The receiver exits a second after acknowledging this; the giver then finishes.
    Ask("quit", [](const QString&) {});
    script_.Run([this] { Finish(); });
}

void TGiver::Finish() {
    // The report is written once, with a newline after each line.
    WriteText(out_ + "/tryout-report.txt", report_.join('\n') + '\n');
    for (auto& v : visitors_)
        v->Leave();
    // Only this value reaches main's return. The event loop's own exit code is always 0 here.
    result_ = failed_ ? 1 : 0;
    QTimer::singleShot(1000, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace

int main(int argc, char** argv) {
    // Needs the mode and five more arguments. Any mode other than "giver" runs the receiver.
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: ChatRoomGiftTryout giver|receiver OUT_DIR CHANNEL ACCOUNT PASSWORD "
                     "ROOM [N:P ...]\n");
        return 2;
    }
    const bool giver = std::string(argv[1]) == "giver";
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString channel = QString::fromLocal8Bit(argv[3]);
    const QString account = QString::fromLocal8Bit(argv[4]);
    const QString password = QString::fromLocal8Bit(argv[5]);
    const QString roomId = QString::fromLocal8Bit(argv[6]);
    std::vector<std::unique_ptr<TVisitor>> visitors;
    // An argument without a colon is skipped. The part before the colon goes through std::stoi, so
    // a non-numeric part throws.
    for (int i = 7; i < argc; ++i) {
        const std::string pair = argv[i];
        const auto colon = pair.find(':');
        if (colon != std::string::npos)
            visitors.push_back(std::make_unique<TVisitor>(std::stoi(pair.substr(0, colon)),
                                                          pair.substr(colon + 1)));
    }
    if (const char* port = std::getenv("ROOM_SHOT_ROOM_PORT"))
        SetRoomServicePort(static_cast<std::uint16_t>(std::atoi(port)));
    QDir().mkpath(out);
    // Declared here, outside the callbacks, so the giver lives until main returns.
    std::unique_ptr<TGiver> script;
    // Stays 1 unless the receiver reaches its room or the giver's Finish clears it.
    int result = 1;  // the program's own exit code says nothing of the checks
    // Only the program name is handed to RunChatRoom, so the try-out's own arguments never reach
    // the program.
    int programArgc = 1;
    RunChatRoom(programArgc, argv, [&] {
        // A site master is asked whether to enter hidden: he enters seen.
        Poll(
            400,
            [] {
                QWidget* ask = TopLevel("frmHideLogon");
                if (!ask)
                    return false;
                for (QPushButton* button : ask->findChildren<QPushButton*>())
                    if (button->text() == QString::fromUtf8("否"))
                        button->click();
                return true;
            },
            [] {});
        DriveIntoRoom(
            account, password, roomId, 120,
            [&](QWidget& window) {
                // The window DriveIntoRoom hands over is cast to the room form.
                auto* room = qobject_cast<TfrmRoom*>(&window);
                if (giver) {
                    // The receiver answers once it is in the room.
                    Poll(
                        480,
                        [&, room] {
                            // RunReceiver writes this file only after its command poll is in
                            // place, so the first command cannot be missed.
                            if (!QFile::exists(channel + "/ready"))
                                return false;
                            script =
                                std::make_unique<TGiver>(*room, out, channel, visitors, result);
                            script->Run();
                            return true;
                        },
                        [] { QCoreApplication::exit(1); });
                } else {
                    // For the receiver, entering the room is success. Nothing it does afterwards
                    // changes the exit code.
                    result = 0;
                    RunReceiver(*room, out, channel);
                }
            },
            [&](const char* what) {
                std::fprintf(stderr, "gift try-out: %s\n", what);
                result = 1;
                QCoreApplication::exit(1);
            });
    });
    // The visitors are destroyed once the event loop has ended, before main returns.
    visitors.clear();
    return result;
}
