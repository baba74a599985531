/*
 * Shows a frameless about box with the product name and the maker lines, and frees itself on
 * closing. It closes on a click on itself or its labels, on its close button, or when it loses
 * activation. The texts are set and the labels placed each time it is shown, and the placement is
 * redone on every resize.
 */
#include "session/AboutForm.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>

namespace {
// The maker lines are deployment texts.
constexpr const char* kProduct = "青梧视频聊天室";
constexpr const char* kMaker = "岚拓科技";
constexpr const char* kMakerEn = "Lantuo Technology Co., Ltd.";
}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAbout");
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(360, 120);
    lbApp = new QLabel(this);
    lbApp->setObjectName("lbApp");
    lbCompany = new QLabel(this);
    lbCompany->setObjectName("lbCompany");
    lbCompanyEn = new QLabel(this);
    lbCompanyEn->setObjectName("lbCompanyEn");
    QFont big = lbApp->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lbApp->setFont(big);
    for (QLabel* l : {lbApp, lbCompany, lbCompanyEn})
        l->installEventFilter(this);
    btnClose = new QToolButton(this);
    btnClose->setObjectName("btnClose");
    btnClose->setText(QString::fromUtf8("×"));
    btnClose->setToolTip(QString::fromUtf8("关闭"));
    btnClose->setAutoRaise(true);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::close);
}

void TfrmAbout::showEvent(QShowEvent* event) {
    lbApp->setText(QString::fromUtf8(kProduct));
    lbCompany->setText(QString::fromUtf8(kMaker));
    lbCompanyEn->setText(QString::fromUtf8(kMakerEn));
    PlaceLabels();
    QDialog::showEvent(event);
    // Activating the window lets a later click elsewhere deactivate it, which event() turns into a
    // close.
    activateWindow();
}

void TfrmAbout::resizeEvent(QResizeEvent* event) {
    PlaceLabels();
    QDialog::resizeEvent(event);
}

void TfrmAbout::PlaceLabels() {
    for (QLabel* l : {lbApp, lbCompany, lbCompanyEn})
        l->adjustSize();
    // Product and maker side by side, 20 pixels apart, the pair centred.
    const int pair = lbApp->width() + 20 + lbCompany->width();
    // Example: a 360-pixel box with labels 150 and 70 wide gives a pair width of 240 and a left of
    // 60, so the maker label starts at 230.
    const int left = (width() - pair) / 2;
    lbApp->move(left, 30);
    // Its top is lowered so that the bottoms of both labels line up.
    lbCompany->move(left + lbApp->width() + 20, 30 + lbApp->height() - lbCompany->height());
    lbCompanyEn->move((width() - lbCompanyEn->width()) / 2, 30 + lbApp->height() + 16);
    btnClose->adjustSize();
    btnClose->move(width() - btnClose->width() - 4, 4);
}

void TfrmAbout::mousePressEvent(QMouseEvent*) {
    close();
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        close();
        // Returning true keeps the label from handling the press itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmAbout::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        close();
    return QDialog::event(event);
}
