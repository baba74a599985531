/*
 * Builds the cheque dialog once and refills it through Open for each recipient. Open must run
 * before the dialog is shown, because btnOkClick checks against the recipient id stored there and
 * passes the stored gift and nick on to OnGiveCheque. On confirm, ChequeRefusal judges the typed
 * amount and the retyped id, and the dialog closes only when it finds nothing to refuse. Text
 * crosses between Qt and the rule helpers as GBK, through GiftQt and QtGbk.
 */
#include "gifts/GiveChequeForm.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gifts/GiftRules.h"
#include "gifts/GiftTexts.h"

TfrmGiveCheque::TfrmGiveCheque(QWidget* owner) : QDialog(owner) {
    setObjectName("frmGiveCheque");
    setWindowTitle(QString::fromUtf8("支票"));
    auto* grid = new QGridLayout(this);
    lbUser = new QLabel(this);
    lbUser->setStyleSheet("color: red;");
    lbHint = new QLabel(this);
    lbHint->setStyleSheet("color: red;");
    edtGiveValue = new QLineEdit(this);
    // The filter installed here is eventFilter below, so the amount field accepts only the keys
    // that IsQuantityKey allows.
    edtGiveValue->installEventFilter(this);
    edtUserID = new QLineEdit(this);
    auto* ok = new QPushButton(QString::fromUtf8("确认"), this);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    grid->addWidget(new QLabel(QString::fromUtf8("接收支票用户："), this), 0, 0);
    grid->addWidget(lbUser, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("请输入支票金额：（50-5000万）"), this), 1, 0);
    grid->addWidget(edtGiveValue, 1, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("万"), this), 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("请输入用户ID确认："), this), 2, 0);
    grid->addWidget(edtUserID, 2, 1, 1, 2);
    grid->addWidget(lbHint, 3, 0, 1, 3);
    grid->addWidget(ok, 4, 1);
    grid->addWidget(cancel, 4, 2);
    connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Every call resets the form: the amount goes back to 50, and the confirm id and the hint are
// emptied, so nothing typed for an earlier recipient is carried over.
void TfrmGiveCheque::Open(std::int32_t userTo, std::int32_t gift, const std::string& nickName) {
    userTo_ = userTo;
    gift_ = gift;
    nickName_ = nickName;
    lbUser->setText(QString("(%1)%2").arg(userTo).arg(GiftQt(nickName)));
    edtGiveValue->setText("50");
    edtUserID->clear();
    lbHint->clear();
}

void TfrmGiveCheque::btnOkClick() {
    const std::string amount = QtGbk(edtGiveValue->text());
    // Both entries go to the rules as GBK; a returned hint means refused, and no hint lets the
    // gift go ahead.
    if (auto hint = ChequeRefusal(amount, QtGbk(edtUserID->text()), userTo_)) {
        lbHint->setText(GiftQt(*hint));
        // The amount hint names the amount; the other, the id.
        (NumberOr(amount, 0) < kChequeMin || NumberOr(amount, 0) > kChequeMax ? edtGiveValue
                                                                              : edtUserID)
            ->setFocus();
        return;
    }
    // The callback is optional; without it the dialog still accepts and closes but sends nothing.
    // The amount passed is the typed text read by NumberOr, with 0 as its fallback.
    if (OnGiveCheque)
        OnGiveCheque(userTo_, gift_, nickName_, NumberOr(amount, 0));
    accept();
}

bool TfrmGiveCheque::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtGiveValue && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // A key is swallowed when it carries text whose first character IsQuantityKey rejects.
        // Backspace and keys without text, such as the arrows, always pass.
        if (!text.isEmpty() && key->key() != Qt::Key_Backspace &&
            !IsQuantityKey(text.at(0).toLatin1()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
