/*
 * Builds the quick-gift chooser: four picture-and-radio columns, an editable count box, and OK and
 * close buttons. The gift ids are gathered from the catalogue's simple gifts on the first ShowAt.
 * btnOkClick then writes the chosen count and gift back into the catalogue as its defaults. The
 * window closes itself when it loses activation. One process-wide instance is made lazily by
 * SimpleGiftForm, after the gift catalogues are created.
 */
#include "gifts/SimpleGiftForm.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "foundation/AppPaths.h"
#include "gifts/GiftInfoManager.h"
#include "gifts/GiftRules.h"
#include "gifts/GiftTexts.h"

TfrmSimpleGift::TfrmSimpleGift(TGiftInfoManager& catalogue, const std::string& folder)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), catalogue_(catalogue), folder_(folder) {
    setObjectName("frmSimpleGift");
    setStyleSheet("#frmSimpleGift { background: #EEF8FC; }");
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < 4; ++i) {
        auto* image = new QLabel(this);
        image->setFixedSize(30, 30);
        image->setScaledContents(true);
        image->installEventFilter(this);
        auto* radio = new QRadioButton(this);
        grid->addWidget(image, 0, i, Qt::AlignHCenter);
        grid->addWidget(radio, 1, i, Qt::AlignHCenter);
        Images.push_back(image);
        Radios.push_back(radio);
    }
    // The first place starts checked, so OK always has a position to read.
    Radios[0]->setChecked(true);
    CbGiftNum = new QComboBox(this);
    CbGiftNum->setEditable(true);
    CbGiftNum->setMaxVisibleItems(8);
    for (int n : GiftQuantities(false))
        CbGiftNum->addItem(QString::number(n));
    CbGiftNum->setEditText("1");
    // Filtering the line edit lets eventFilter drop keys that cannot form a quantity.
    CbGiftNum->lineEdit()->installEventFilter(this);
    auto* close = new QPushButton("x", this);
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    grid->addWidget(new QLabel(QString::fromUtf8("批量："), this), 2, 0);
    grid->addWidget(CbGiftNum, 2, 1, 1, 2);
    grid->addWidget(ok, 2, 3);
    grid->addWidget(close, 3, 3);
    connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmSimpleGift::ShowAt(const QPoint& at) {
    // ids_ is filled only once, so catalogue changes after the first show are not picked up here.
    if (ids_.empty()) {
        for (const auto& item : catalogue_.Items)
            if (item.Gift->Simple)
                ids_.push_back(item.Gift->Id);
        // A picture path is folder plus id plus .bmp; for example, id 6 with folder GiftItem/
        // loads GiftItem/6.bmp. Ids beyond the fourth stay in ids_ but get no picture or radio.
        for (std::size_t i = 0; i < ids_.size() && i < Images.size(); ++i)
            Images[i]->setPixmap(
                QPixmap(QString::fromStdString(folder_ + std::to_string(ids_[i]) + ".bmp")));
    }
    move(at);
    show();
    activateWindow();
}

void TfrmSimpleGift::btnOkClick() {
    std::size_t position = 0;
    for (std::size_t i = 0; i < Radios.size(); ++i)
        if (Radios[i]->isChecked())
            position = i;
    // The count is stored even when the checked place holds no gift.
    catalogue_.SetDefaultCount(NumberOr(QtGbk(CbGiftNum->currentText()), 1));
    // Fewer than four simple gifts: an empty place chooses nothing.
    if (position < ids_.size())
        catalogue_.SetDefaultGift(ids_[position]);
    close();
}

void TfrmSimpleGift::changeEvent(QEvent* event) {
    // Clicking anywhere else deactivates the window, which closes it like a popup.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        close();
    QWidget::changeEvent(event);
}

bool TfrmSimpleGift::eventFilter(QObject* watched, QEvent* event) {
    if (CbGiftNum && watched == CbGiftNum->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // A key with text that is not a quantity character is swallowed. Backspace and keys
        // without text pass through.
        if (!text.isEmpty() && key->key() != Qt::Key_Backspace &&
            !IsQuantityKey(text.at(0).toLatin1()))
            return true;
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A press on a picture checks the radio below it.
        for (std::size_t i = 0; i < Images.size(); ++i)
            if (watched == Images[i])
                Radios[i]->setChecked(true);
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
TfrmSimpleGift* simpleGift = nullptr;
}

TfrmSimpleGift& SimpleGiftForm() {
    if (!simpleGift) {
        CreateGiftCatalogues();
        simpleGift = new TfrmSimpleGift(*GiftCatalogue, AppPath("GiftItem") + "/");
    }
    return *simpleGift;
}

// Clearing the pointer lets a later SimpleGiftForm call build a fresh chooser.
void DestroySimpleGiftForm() {
    delete simpleGift;
    simpleGift = nullptr;
}
