/*
 * Runs the group gift dialog. Open rebuilds the whole dialog before each show. The user rows and
 * users_ are built in the same order, so row i is always users_[i]. Ticks, made by hand or by
 * QuickSelect, feed Recount, which caches the ticked count in ticked_ and shows the total. The
 * filling_ flag keeps signals raised by bulk changes from recounting or regrouping, and each fill
 * ends with one explicit call. A send freezes the gift, count and price into a TGroupGiftSending,
 * and SendNext drives it, either in one loop or through tmrSend, until it ends.
 */
#include "gifts/GiveGroupGiftForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "foundation/ImageList.h"
#include "gifts/GiftInfoManager.h"
#include "gifts/GiftRules.h"
#include "gifts/GiftTexts.h"

namespace {

// Combo index i stands for catalogue Group i+1, as ChooseGroup reads it.
constexpr const char* kGroups[6] = {"浪漫", "祝福", "趣味", "货币", "豪华", "幸运"};
enum { kColTick = 0, kColLevel = 1, kColNick = 2, kColId = 3 };
constexpr int kRowHeight = 22;
// Even rows are white and odd rows this grey; kHiddenText is the text colour for rows that
// GroupGiftRowColour marks Green.
const QColor kOddRow(234, 234, 234);
const QColor kSelectedRow(177, 225, 248);
const QColor kHiddenText(2, 154, 55);

// Rows keep their own text colour when selected; the selection is a light
// fill behind it.
class TRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The focus state is dropped. For a selected row, the fill is painted first and the Selected
    // state is cleared, so the style draws no highlight of its own and the row keeps its
    // foreground colour.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        if (plain.state & QStyle::State_Selected) {
            painter->fillRect(plain.rect, kSelectedRow);
            plain.state &= ~QStyle::State_Selected;
            plain.backgroundBrush = kSelectedRow;
        }
        QStyledItemDelegate::paint(painter, plain, index);
    }
    // Only the width comes from the base delegate; every row is forced to kRowHeight, 22 pixels.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
};

}  // namespace

TfrmGiveGroupGift::TfrmGiveGroupGift(QWidget* owner, const TGiftInfoManager& catalogue,
                                     const std::string& folder)
    : QDialog(owner), catalogue_(catalogue), folder_(folder) {
    setObjectName("frmGiveGroupGift");
    setWindowTitle(QString::fromUtf8("群刷道具"));
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    left->addWidget(new QLabel(QString::fromUtf8("选择赠送对象："), this));
    lvUserList = new QTreeWidget(this);
    lvUserList->setHeaderHidden(true);
    lvUserList->setRootIsDecorated(false);
    lvUserList->setIndentation(0);
    lvUserList->setUniformRowHeights(true);
    lvUserList->setColumnCount(4);
    lvUserList->setColumnWidth(kColTick, 20);
    lvUserList->setColumnWidth(kColLevel, 20);
    lvUserList->setColumnWidth(kColNick, 105);
    lvUserList->setColumnWidth(kColId, 70);
    lvUserList->setIconSize(QSize(16, 16));
    lvUserList->setItemDelegate(new TRowDelegate(lvUserList));
    // The four column widths (20 + 20 + 105 + 70 = 215) plus a 24-pixel margin give a minimum of
    // 239.
    lvUserList->setMinimumWidth(20 + 20 + 105 + 70 + 24);
    left->addWidget(lvUserList);
    auto* selects = new QHBoxLayout();
    chkSelectAll = new QCheckBox(QString::fromUtf8("全选"), this);
    chkSelectBaby = new QCheckBox(QString::fromUtf8("主持"), this);
    chkSelectManager = new QCheckBox(QString::fromUtf8("管理"), this);
    chkSelectVIP = new QCheckBox(QString::fromUtf8("VIP以上"), this);
    // Every box runs QuickSelect, which recomputes all ticks from the four boxes together, not
    // only from the box just clicked.
    for (QCheckBox* box : {chkSelectAll, chkSelectBaby, chkSelectManager, chkSelectVIP}) {
        selects->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this] { QuickSelect(); });
    }
    left->addLayout(selects);
    lblSelectCount = new QLabel(this);
    left->addWidget(lblSelectCount);
    row->addLayout(left, 1);

    auto* grid = new QGridLayout();
    ImgGift = new QLabel(this);
    ImgGift->setFixedSize(30, 30);
    cbbGiftType = new QComboBox(this);
    cbbGiftInfo = new QComboBox(this);
    cbbGiftCount = new QComboBox(this);
    cbbGiftCount->setEditable(true);
    // The typed quantity goes through the same key filter as the cheque amount; see eventFilter.
    cbbGiftCount->lineEdit()->installEventFilter(this);
    lblGiftName = new QLabel(this);
    lblGiftPrice = new QLabel(this);
    lblGiftValue = new QLabel("0", this);
    grid->addWidget(ImgGift, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("类型："), this), 1, 0);
    grid->addWidget(cbbGiftType, 1, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("道具："), this), 2, 0);
    grid->addWidget(cbbGiftInfo, 2, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("数量："), this), 3, 0);
    grid->addWidget(cbbGiftCount, 3, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("名称："), this), 4, 0);
    grid->addWidget(lblGiftName, 4, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("价格："), this), 5, 0);
    grid->addWidget(lblGiftPrice, 5, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("总额："), this), 6, 0);
    grid->addWidget(lblGiftValue, 6, 1);
    auto* send = new QPushButton(QString::fromUtf8("发送"), this);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    grid->addWidget(send, 7, 0);
    grid->addWidget(cancel, 7, 1);
    row->addLayout(grid);

    // While Open fills the combo, clear and addItem emit index changes; these are ignored, and
    // Open calls ChooseGroup(0) itself.
    connect(cbbGiftType, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_)
            ChooseGroup(i);
    });
    // This is not guarded by filling_, so it also fires while ChooseGroup rebuilds the list;
    // ChosenGift's bounds check covers the passing indices -1 and 0.
    connect(cbbGiftInfo, &QComboBox::currentIndexChanged, this, [this] { GiftChosen(); });
    connect(cbbGiftCount, &QComboBox::currentTextChanged, this, [this] { Recount(); });
    // itemChanged fires for any change to an item, icons included. Only the tick column counts,
    // and not during fills, which recount once at their end.
    connect(lvUserList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        if (column == kColTick && !filling_)
            Recount();
    });
    connect(send, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The level icons move while the dialog exists, shown or not.
    Timer1 = new QTimer(this);
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
    // No interval is set here; btnSendClick sets it from SendInterval before each timed sending.
    tmrSend = new QTimer(this);
    connect(tmrSend, &QTimer::timeout, this, [this] { tmrSendTimer(); });
    resize(520, 360);
}

void TfrmGiveGroupGift::Open(const TImageList* levelImages,
                             const std::vector<TGroupGiftUser>& users, std::int32_t gold) {
    levelImages_ = levelImages;
    // Everything up to the reset below runs with filling_ set, so the many signals raised by the
    // rebuild do nothing.
    filling_ = true;
    cbbGiftType->clear();
    for (const char* group : kGroups)
        cbbGiftType->addItem(QString::fromUtf8(group));
    cbbGiftCount->clear();
    for (int n : GiftQuantities(true))
        cbbGiftCount->addItem(QString::number(n));
    cbbGiftCount->setCurrentIndex(0);
    UserMoney = gold;
    users_.clear();
    // Each user is inserted before the first stored user with a smaller SortKey. For example, the
    // keys 5a, 3, 5b give [5a], then [5a, 3], then [5a, 5b, 3]: descending order, with equal keys
    // kept in arrival order.
    for (const TGroupGiftUser& user : users) {
        auto at = std::find_if(users_.begin(), users_.end(),
                               [&](const TGroupGiftUser& u) { return u.SortKey < user.SortKey; });
        users_.insert(at, user);
    }
    lvUserList->clear();
    for (std::size_t i = 0; i < users_.size(); ++i) {
        TGroupGiftUser& user = users_[i];
        auto* item = new QTreeWidgetItem(lvUserList);
        item->setCheckState(kColTick, Qt::Unchecked);
        item->setText(kColNick, GiftQt(user.NickName));
        item->setText(kColId, QString::number(user.UserID));
        const TGroupRowColour colour = GroupGiftRowColour(user);
        const QColor text = colour == TGroupRowColour::Green ? kHiddenText
                            : colour == TGroupRowColour::Red ? QColor(Qt::red)
                                                             : QColor(Qt::black);
        for (int column = kColTick; column <= kColId; ++column) {
            item->setForeground(column, text);
            // Rows alternate by index: row 0 is white, row 1 grey, and so on.
            item->setBackground(column, i % 2 ? kOddRow : QColor(Qt::white));
        }
        ShowIcon(*item, user);
    }
    for (QCheckBox* box : {chkSelectAll, chkSelectBaby, chkSelectManager, chkSelectVIP})
        box->setChecked(false);
    // The first addItem already made index 0 current, so setCurrentIndex(0) emits no change.
    // ChooseGroup(0) is therefore called directly, and Recount shows zero ticks.
    filling_ = false;
    cbbGiftType->setCurrentIndex(0);
    ChooseGroup(0);
    Recount();
}

// A row outside the list is ignored, because topLevelItem returns null for it.
void TfrmGiveGroupGift::SetTicked(int row, bool ticked) {
    if (QTreeWidgetItem* item = lvUserList->topLevelItem(row))
        item->setCheckState(kColTick, ticked ? Qt::Checked : Qt::Unchecked);
}

// The image index is stored in the item under UserRole so that RowIcon can read it back. With no
// image list or a negative index, the icon is empty.
void TfrmGiveGroupGift::ShowIcon(QTreeWidgetItem& item, TGroupGiftUser& user) {
    const int image = GroupGiftIcon(user).Current;
    item.setData(kColLevel, Qt::UserRole, image);
    item.setIcon(kColLevel,
                 levelImages_ && image >= 0 ? QIcon(levelImages_->Pixmap(image)) : QIcon());
}

void TfrmGiveGroupGift::Timer1Timer() {
    AdvanceGroupGiftIcons(users_);
    // filling_ is saved and restored rather than cleared, so a fill already under way stays
    // guarded after the redraw.
    const bool wasFilling = filling_;
    filling_ = true;  // an icon is no tick: no recount
    for (std::size_t i = 0; i < users_.size(); ++i)
        if (QTreeWidgetItem* item = lvUserList->topLevelItem(static_cast<int>(i)))
            ShowIcon(*item, users_[i]);
    filling_ = wasFilling;
}

// For a missing row the result is -1; otherwise it is the index last stored by ShowIcon.
int TfrmGiveGroupGift::RowIcon(int row) const {
    const QTreeWidgetItem* item = lvUserList->topLevelItem(row);
    return item ? item->data(kColLevel, Qt::UserRole).toInt() : -1;
}

// Each row's tick is overwritten from GroupSelects, so ticks made by hand are lost. filling_
// suppresses one recount per row, and a single Recount follows.
void TfrmGiveGroupGift::QuickSelect() {
    const TGroupSelect select{chkSelectAll->isChecked(), chkSelectBaby->isChecked(),
                              chkSelectManager->isChecked(), chkSelectVIP->isChecked()};
    filling_ = true;
    for (std::size_t i = 0; i < users_.size(); ++i) {
        const auto& user = users_[i];
        // Role and Level are narrowed to 16 bits for GroupSelects.
        SetTicked(static_cast<int>(i), GroupSelects(select, static_cast<std::uint16_t>(user.Role),
                                                    static_cast<std::uint16_t>(user.Level)));
    }
    filling_ = false;
    Recount();
}

// gifts_ holds pointers into catalogue_ items, so the catalogue must outlive the dialog. Gifts
// with a price of 0 or less never appear.
void TfrmGiveGroupGift::ChooseGroup(int index) {
    gifts_.clear();
    for (const auto& item : catalogue_.Items)
        if (item.Gift->Group == index + 1 && item.Gift->Price > 0)
            gifts_.push_back(item.Gift.get());
    const bool wasFilling = filling_;
    filling_ = true;
    cbbGiftInfo->clear();
    for (const TGiftInfo* gift : gifts_)
        cbbGiftInfo->addItem(GiftQt(gift->Name));
    filling_ = wasFilling;
    // With an empty group the index is -1, so ChosenGift gives null and the labels and picture are
    // cleared.
    cbbGiftInfo->setCurrentIndex(gifts_.empty() ? -1 : 0);
    GiftChosen();
}

const TGiftInfo* TfrmGiveGroupGift::ChosenGift() const {
    const int i = cbbGiftInfo->currentIndex();
    return i >= 0 && i < static_cast<int>(gifts_.size()) ? gifts_[static_cast<std::size_t>(i)]
                                                         : nullptr;
}

void TfrmGiveGroupGift::GiftChosen() {
    const TGiftInfo* gift = ChosenGift();
    lblGiftName->setText(gift ? GiftQt(gift->Name) : QString());
    lblGiftPrice->setText(gift ? QString::number(gift->Price) : QString());
    ImgGift->setPixmap(
        gift ? QPixmap(QString::fromStdString(folder_ + std::to_string(gift->Id) + ".bmp"))
             : QPixmap());
    Recount();
}

std::int64_t TfrmGiveGroupGift::Total() const {
    const TGiftInfo* gift = ChosenGift();
    // The quantity is passed as GBK text, and a missing gift counts with price 0.
    return GroupGiftTotal(QtGbk(cbbGiftCount->currentText()), gift ? gift->Price : 0, ticked_);
}

// Ticks are counted from the widget, not from users_; btnSendClick relies on the cached ticked_ to
// refuse an empty sending.
void TfrmGiveGroupGift::Recount() {
    ticked_ = 0;
    for (int i = 0; i < lvUserList->topLevelItemCount(); ++i)
        if (lvUserList->topLevelItem(i)->checkState(kColTick) == Qt::Checked)
            ++ticked_;
    lblSelectCount->setText(QString::fromUtf8("您已经选中：%1人").arg(ticked_));
    lblGiftValue->setText(QString::number(Total()));
}

void TfrmGiveGroupGift::btnSendClick() {
    const TGiftInfo* gift = ChosenGift();
    // The click is ignored without a callback, without ticks or a gift, or while an earlier
    // sending is still running.
    if (!OnGiveGroupGift || ticked_ == 0 || !gift || sending_)
        return;
    std::vector<std::int32_t> ticked;
    // This relies on rows and users_ sharing one order, as Open builds them.
    for (std::size_t i = 0; i < users_.size(); ++i)
        if (lvUserList->topLevelItem(static_cast<int>(i))->checkState(kColTick) == Qt::Checked)
            ticked.push_back(users_[i].UserID);
    // Count, gift and price are frozen for the whole sending, so changing the combos during a
    // timed sending does not alter it.
    sendCount_ = NumberOr(QtGbk(cbbGiftCount->currentText()), 0);
    sendGift_ = gift->Id;
    sendPrice_ = gift->Price;
    sending_ = std::make_unique<TGroupGiftSending>(std::move(ticked), sendPrice_);
    // With no interval, every recipient is sent to within this one call, until SendNext reports
    // the end.
    if (SendInterval <= 0) {
        while (SendNext()) {
        }
        return;
    }
    // The first gift leaves at once; the timer starts only if that first send happened, and it
    // stops itself when SendNext ends.
    if (SendNext()) {
        tmrSend->setInterval(SendInterval);
        tmrSend->start();
    }
}

void TfrmGiveGroupGift::tmrSendTimer() {
    if (!SendNext())
        tmrSend->stop();
}

bool TfrmGiveGroupGift::SendNext() {
    // Next decides from the current UserMoney; when it yields no user, sending_ is released, which
    // lets the send button work again.
    const auto user = sending_ ? sending_->Next(UserMoney) : std::nullopt;
    if (!user) {
        sending_.reset();
        return false;
    }
    OnGiveGroupGift(*user, sendGift_, sendCount_);
    // The service's balance arrives later; until then the dialog counts what
    // it has spent, so it stops where the gold ends.
    const std::int64_t left = std::int64_t(UserMoney) - std::int64_t(sendCount_) * sendPrice_;
    // For example, 1000 gold minus a count of 10 at price 30 leaves 700. The 64-bit difference is
    // clamped at INT32_MIN before narrowing, so it cannot wrap.
    UserMoney = static_cast<std::int32_t>(std::max<std::int64_t>(left, INT32_MIN));
    return true;
}

bool TfrmGiveGroupGift::eventFilter(QObject* watched, QEvent* event) {
    // Same key rule as the cheque amount, applied to the count combo's line edit; Backspace and
    // keys without text pass.
    if (cbbGiftCount && watched == cbbGiftCount->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (!text.isEmpty() && key->key() != Qt::Key_Backspace &&
            !IsQuantityKey(text.at(0).toLatin1()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
