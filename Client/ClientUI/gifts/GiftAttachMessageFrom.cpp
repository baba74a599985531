/*
 * A dialog for sending a gift with a message. It lists, as icons, the catalogue gifts that pass a
 * filter. gifts_ keeps pointers into the catalogue whose index is the same as the list row. Open
 * sets the recipient and selects the first gift, and Send reads the quantity and message and
 * passes them with the gift's id to OnSend. An event filter blocks unwanted keys in the quantity
 * box and shows a name-and-price tooltip while the mouse is over a gift. TfrmGiftAttachMessage
 * lists only the group 5 message props.
 */
#include "gifts/GiftAttachMessageFrom.h"

#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <cstdio>

#include "gifts/GiftInfoManager.h"
#include "gifts/GiftRules.h"
#include "gifts/GiftTexts.h"

TGiftMessageDialog::TGiftMessageDialog(QWidget* owner, const TGiftInfoManager& catalogue,
                                       const std::function<bool(const TGiftInfo&)>& listed,
                                       const std::string& folder)
    : QDialog(owner) {
    auto* grid = new QGridLayout(this);
    lvGift = new QListWidget(this);
    lvGift->setViewMode(QListView::IconMode);
    lvGift->setIconSize(QSize(30, 30));
    lvGift->setGridSize(QSize(43, 54));
    lvGift->setMovement(QListView::Static);
    lvGift->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvGift->setStyleSheet("QListWidget::item:selected { background: #B1E1F8; color: black; }");
    lvGift->viewport()->setMouseTracking(true);
    // Mouse events reach the viewport and not the list itself, so the filter sits there; mouse
    // tracking sends moves even when no button is held.
    lvGift->viewport()->installEventFilter(this);
    for (const auto& item : catalogue.Items) {
        // Filtered-out gifts get no row and no gifts_ entry, which keeps index and row equal.
        if (!listed(*item.Gift))
            continue;
        // Pointers into the catalogue's items, so the catalogue must outlive the dialog.
        gifts_.push_back(item.Gift.get());
        const std::string& name = item.Gift->Name;
        // The label is cut to the byte length GbkSafePrefix returns for a limit of 6.
        auto* entry = new QListWidgetItem(GiftQt(name.substr(0, GbkSafePrefix(name, 6))), lvGift);
        char file[32];
        // "%3d" pads the id to three places with spaces: id 7 gives "  7.bmp" and id 123 gives
        // "123.bmp". The name is added directly to folder, so folder must end with a separator.
        std::snprintf(file, sizeof file, "%3d.bmp", item.Gift->Id);
        const QString path = QString::fromStdString(folder + file);
        // A gift with no icon file still gets a text-only entry.
        if (QFileInfo::exists(path))
            entry->setIcon(QIcon(QPixmap(path)));
    }
    edtMessage = new QLineEdit(this);
    // The limit is 40 characters, while the label asks for at most 20.
    edtMessage->setMaxLength(40);
    cmbNum = new QComboBox(this);
    cmbNum->setEditable(true);
    for (int n : GiftQuantities(false))
        cmbNum->addItem(QString::number(n));
    cmbNum->setEditText("1");
    // The key filter is on the combo's line edit, because typing goes there and not to the combo
    // box.
    cmbNum->lineEdit()->installEventFilter(this);
    lbUserTo = new QLabel(this);
    lbUserTo->setStyleSheet("color: red;");
    auto* send = new QPushButton(QString::fromUtf8("发送"), this);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    grid->addWidget(new QLabel(QString::fromUtf8("选择礼物："), this), 0, 0);
    grid->addWidget(lvGift, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QString::fromUtf8("添加赠言：(限20个字)"), this), 2, 0);
    grid->addWidget(edtMessage, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("请确定赠予对象和数量："), this), 3, 0, 1, 3);
    grid->addWidget(new QLabel(QString::fromUtf8("赠予用户："), this), 4, 0);
    grid->addWidget(lbUserTo, 4, 1, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("数量："), this), 5, 0);
    grid->addWidget(cmbNum, 5, 1);
    grid->addWidget(send, 6, 1);
    grid->addWidget(cancel, 6, 2);
    connect(send, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TGiftMessageDialog::Open(std::int32_t userTo, const std::string& nickName) {
    userTo_ = userTo;
    lbUserTo->setText(GiftQt(nickName));
    edtMessage->clear();
    // Selects the first gift, or none if the filter left the list empty.
    lvGift->setCurrentRow(gifts_.empty() ? -1 : 0);
}

void TGiftMessageDialog::btnSendClick() {
    const int row = lvGift->currentRow();
    // With no handler or no selection, nothing is sent and the dialog stays open.
    if (!OnSend || row < 0 || row >= static_cast<int>(gifts_.size()))
        return;
    // NumberOr gives 1 when the text is not a number.
    const std::int32_t count = NumberOr(QtGbk(cmbNum->currentText()), 1);
    const std::string message = QtGbk(edtMessage->text().trimmed());
    OnSend(userTo_, gifts_[static_cast<std::size_t>(row)]->Id, message, count);
    accept();
}

bool TGiftMessageDialog::eventFilter(QObject* watched, QEvent* event) {
    if (cmbNum && watched == cmbNum->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Returning true swallows printable keys that IsQuantityKey rejects; backspace and keys
        // without text, such as the arrow keys, get through.
        if (!text.isEmpty() && key->key() != Qt::Key_Backspace &&
            !IsQuantityKey(text.at(0).toLatin1()))
            return true;
    } else if (watched == lvGift->viewport() && event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Over empty space itemAt gives null and row -1, so the tooltip is hidden.
        const int row = lvGift->row(lvGift->itemAt(mouse->position().toPoint()));
        if (row >= 0 && row < static_cast<int>(gifts_.size())) {
            const TGiftInfo& gift = *gifts_[static_cast<std::size_t>(row)];
            // The text is put together in GBK and converted once, then shown 20 pixels below the
            // cursor.
            QToolTip::showText(QCursor::pos() + QPoint(0, 20),
                               GiftQt(gift.Name + GiftText(",价格:") + std::to_string(gift.Price) +
                                      GiftText("币")),
                               lvGift);
        } else {
            QToolTip::hideText();
        }
    } else if (watched == lvGift->viewport() && event->type() == QEvent::Leave) {
        QToolTip::hideText();
    }
    // Every event, including the key presses let through above, continues to the base filter.
    return QDialog::eventFilter(watched, event);
}

// Lists only gifts that are in group 5 and of kind kGiftKindMessageProp.
TfrmGiftAttachMessage::TfrmGiftAttachMessage(QWidget* owner, const TGiftInfoManager& catalogue,
                                             const std::string& folder)
    : TGiftMessageDialog(
          owner, catalogue,
          [](const TGiftInfo& g) { return g.Group == 5 && g.Kind == kGiftKindMessageProp; },
          folder) {
    setObjectName("frmGiftAttachMessage");
    setWindowTitle(QString::fromUtf8("赠言"));
}
