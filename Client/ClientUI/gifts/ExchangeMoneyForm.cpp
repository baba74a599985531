/*
 * A dialog that turns gift points into an exchange. Open stores the member's points and clears the
 * entry. OK converts the typed amount to GBK and passes it to CheckExchange along with those
 * points. The result either shows an error or notice box, or calls OnExchange with the amount and
 * closes the dialog. Every message box goes through a handler shared by all instances and set by
 * SetMessageBoxHandler, or through QMessageBox if no handler is set.
 */
#include "gifts/ExchangeMoneyForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "gifts/GiftRules.h"
#include "gifts/GiftTexts.h"

namespace {

TfrmExchangeMoney::TBox& BoxHandler() {
    // A function-local static exists on first use and is shared by every dialog, so one handler
    // set by a test covers all of them.
    static TfrmExchangeMoney::TBox box;
    return box;
}

void Box(QWidget* owner, const char* text, const char* caption, bool error) {
    if (BoxHandler()) {
        // The handler receives GBK strings made by GiftText; the fallback below shows the UTF-8
        // literals directly.
        BoxHandler()(owner, GiftText(text), GiftText(caption), error);
        return;
    }
    if (error)
        QMessageBox::critical(owner, QString::fromUtf8(caption), QString::fromUtf8(text));
    else
        QMessageBox::information(owner, QString::fromUtf8(caption), QString::fromUtf8(text));
}

}  // namespace

void TfrmExchangeMoney::SetMessageBoxHandler(TBox box) {
    BoxHandler() = std::move(box);
}

TfrmExchangeMoney::TfrmExchangeMoney(QWidget* owner) : QDialog(owner) {
    setObjectName("frmExchangeMoney");
    setWindowTitle(QString::fromUtf8("积分兑换"));
    auto* grid = new QGridLayout(this);
    edtGiftExchange = new QLineEdit(this);
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    grid->addWidget(new QLabel(QString::fromUtf8("积分："), this), 0, 0);
    grid->addWidget(edtGiftExchange, 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("注意：积分大于1000才能兑换。"), this), 1, 0, 1,
                    2);
    grid->addWidget(new QLabel(QString::fromUtf8("兑换率为90%"), this), 2, 0, 1, 2);
    grid->addWidget(ok, 3, 0);
    grid->addWidget(cancel, 3, 1);
    // Only OK runs the checks and can close the dialog through accept; Cancel rejects without
    // checking.
    connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmExchangeMoney::Open(std::int32_t points) {
    points_ = points;
    edtGiftExchange->clear();
}

void TfrmExchangeMoney::btnOkClick() {
    // Checks against the points stored by Open; before any Open call they are 0.
    const TExchangeCheck check = CheckExchange(QtGbk(edtGiftExchange->text()), points_);
    using R = TExchangeCheck::TResult;
    switch (check.Result) {
        case R::Negative:
            Box(this, "兑换的礼品价值不能小于0！", "兑换错误", true);
            return;
        case R::TooMany:
            Box(this, "兑换的积分不能超过现有礼品积分！", "兑换错误", true);
            return;
        case R::TooFew:
            // Too small an amount is shown as a notice, not an error, and the dialog stays open
            // like it does for the errors.
            Box(this, "积分大于1000才能兑换！", "注意", false);
            return;
        case R::Exchange:
            break;
    }
    // OnExchange is optional; a passing check closes the dialog whether or not it is set.
    if (OnExchange)
        OnExchange(check.Amount);
    accept();
}
