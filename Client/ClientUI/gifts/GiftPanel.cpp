/*
 * Builds the gift panel's widgets and turns mouse and key events on them into the panel's
 * callbacks. LoadGifts puts each catalogue gift on the page of its group and stores the gift's
 * address in its list item. The event filter reads that address back on a press or hover, and
 * PressGift lets DecideGiftPress choose the action before calling OnGiveGift, OnGiveGroupGift or
 * OnGiveEventSpecial. The three recipient methods keep recipientIds_ and the recipient box's items
 * parallel, index for index.
 */
#include "gifts/GiftPanel.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "gifts/GiftInfoManager.h"
#include "gifts/GiftRules.h"
#include "gifts/GiftTexts.h"

namespace {

// Tab i shows group i+1; Page maps groups 1 to 6 onto these tabs in this order.
constexpr const char* kPageCaptions[6] = {"浪漫", "祝福", "趣味", "货币", "豪华", "幸运"};

QLabel* RedLabel(const char* utf8, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(utf8), parent);
    label->setStyleSheet("color: red;");
    return label;
}

QLabel* LinkLabel(const char* utf8, QWidget* parent) {
    auto* label = new QLabel(QString("<a href=\"#\">%1</a>").arg(QString::fromUtf8(utf8)), parent);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    return label;
}

// The first 6 bytes of a name: three Chinese characters.
std::string Caption(const std::string& name) {
    return name.substr(0, GbkSafePrefix(name, 6));
}

}  // namespace

TGiftPanel::TGiftPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("GiftPanel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    pages_ = new QTabWidget(this);
    for (const char* caption : kPageCaptions) {
        auto* list = new QListWidget(pages_);
        list->setViewMode(QListView::IconMode);
        list->setIconSize(QSize(30, 30));
        list->setGridSize(QSize(43, 54));
        list->setMovement(QListView::Static);
        list->setResizeMode(QListView::Adjust);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->setMouseTracking(true);
        // A list's mouse events arrive at its viewport, so the filter is installed there and
        // eventFilter finds the list as the viewport's parent. Tracking on both delivers MouseMove
        // without a pressed button, which the tooltips need.
        list->viewport()->installEventFilter(this);
        list->viewport()->setMouseTracking(true);
        pages_->addTab(list, QString::fromUtf8(caption));
        lists_.push_back(list);
    }

    auto* strip = new QWidget(this);
    strip->setObjectName("panel_giftvalue");
    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(2);  // every pixel of the column for the boxes
    cbbRecipient_ = new QComboBox(strip);
    cbbQuantity_ = new QComboBox(strip);
    // Sized by the column, not by what they hold when first shown (the
    // recipient box is empty then and would stay too narrow for a name).
    for (QComboBox* box : {cbbRecipient_, cbbQuantity_}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(2);
    }
    cbbRecipient_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cbbQuantity_->setFixedWidth(60);  // four digits; longer counts scroll
    cbbQuantity_->setEditable(true);
    cbbQuantity_->setMaxVisibleItems(12);
    cbbQuantity_->setCompleter(nullptr);
    cbbQuantity_->setInsertPolicy(QComboBox::NoInsert);
    for (int n : GiftQuantities(true))
        cbbQuantity_->addItem(QString::number(n));
    // With no current item and empty text, a press reads the empty quantity as 1 through NumberOr.
    cbbQuantity_->setCurrentIndex(-1);
    cbbQuantity_->setEditText({});
    // Keys typed into the quantity box pass through eventFilter first, which swallows text that
    // IsQuantityKey refuses.
    cbbQuantity_->lineEdit()->installEventFilter(this);
    lblPoints_ = new QLabel("0", strip);
    lblGold_ = new QLabel("0", strip);
    auto* exchange = LinkLabel("积分兑换", strip);
    auto* details = LinkLabel("消费明细", strip);
    connect(exchange, &QLabel::linkActivated, this, [this] {
        if (OnExchange)
            OnExchange();
    });
    connect(details, &QLabel::linkActivated, this, [this] {
        if (OnMyGift)
            OnMyGift();
    });
    grid->addWidget(RedLabel("赠与", strip), 0, 0);
    grid->addWidget(cbbRecipient_, 0, 1);
    grid->addWidget(RedLabel("数量", strip), 0, 2);
    grid->addWidget(cbbQuantity_, 0, 3);
    // The balance on a row of its own: under the boxes its labels would
    // widen the label columns and leave a nickname no room in the docked
    // panel's narrow column.
    auto* balance = new QHBoxLayout();
    balance->addWidget(new QLabel(QString::fromUtf8("积分："), strip));
    balance->addWidget(lblPoints_, 1);
    balance->addWidget(RedLabel("金币：", strip));
    balance->addWidget(lblGold_, 1);
    grid->addLayout(balance, 1, 0, 1, 4);
    auto* links = new QHBoxLayout();
    links->setSpacing(8);
    links->addWidget(exchange);
    links->addWidget(details);
    links->addStretch();
    grid->addLayout(links, 2, 0, 1, 4);
    grid->setColumnStretch(1, 1);  // the rest goes to the nickname

    column->addWidget(pages_, 1);
    column->addWidget(strip);
}

TGiftPanel::~TGiftPanel() = default;

QListWidget* TGiftPanel::Page(int group) const {
    return group >= 1 && group <= 6 ? lists_[static_cast<std::size_t>(group - 1)] : nullptr;
}

void TGiftPanel::LoadGifts(int mode, const std::string& title, const TGiftInfoManager& catalogue,
                           const std::string& folder) {
    mode_ = mode;
    title_ = title;
    folder_ = folder;
    catalogue_ = &catalogue;
    pages_->setCurrentIndex(0);
    // Items are appended without clearing the lists, so a second load adds every gift again. Each
    // item keeps the raw address of a TGiftInfo that the catalogue owns through unique_ptr. That
    // address stays put when Items grows, but the catalogue must outlive the panel's items. Gifts
    // outside groups 1 to 6 get no item.
    for (const TGiftInfoManager::TItem& item : catalogue.Items) {
        QListWidget* list = Page(item.Gift->Group);
        if (!list)
            continue;
        auto* entry = new QListWidgetItem(GiftQt(Caption(item.Gift->Name)), list);
        if (item.Picture >= 0)
            entry->setIcon(QIcon(catalogue.Images.Pixmap(item.Picture)));
        entry->setData(Qt::UserRole,
                       QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(item.Gift.get())));
    }
}

// A user already listed is only selected again, and the nickname given is then ignored;
// RenameRecipient is what changes it.
void TGiftPanel::AddRecipient(std::int32_t user, const std::string& nickName) {
    const std::string id = std::to_string(user);
    auto it = std::find(recipientIds_.begin(), recipientIds_.end(), id);
    if (it == recipientIds_.end()) {
        recipientIds_.push_back(id);
        cbbRecipient_->addItem(GiftQt(nickName));
        it = recipientIds_.end() - 1;
    }
    cbbRecipient_->setCurrentIndex(static_cast<int>(it - recipientIds_.begin()));
}

void TGiftPanel::RenameRecipient(std::int32_t user, const std::string& nickName) {
    auto it = std::find(recipientIds_.begin(), recipientIds_.end(), std::to_string(user));
    if (it != recipientIds_.end())
        cbbRecipient_->setItemText(static_cast<int>(it - recipientIds_.begin()), GiftQt(nickName));
}

void TGiftPanel::RemoveRecipient(std::int32_t user) {
    auto it = std::find(recipientIds_.begin(), recipientIds_.end(), std::to_string(user));
    if (it == recipientIds_.end())
        return;
    const int index = static_cast<int>(it - recipientIds_.begin());
    // Clearing the selection first keeps the box from moving it to a neighbouring item when the
    // current one is removed, so a press after the removal finds no recipient.
    if (cbbRecipient_->currentIndex() == index)
        cbbRecipient_->setCurrentIndex(-1);
    // Both removals use the same index, which keeps the ids and the box items parallel.
    recipientIds_.erase(it);
    cbbRecipient_->removeItem(index);
}

int TGiftPanel::SelectedRecipient() const {
    return cbbRecipient_->currentIndex();
}

void TGiftPanel::SetBalance(std::int32_t gold, std::int32_t points) {
    lblGold_->setText(QString::number(gold));
    lblPoints_->setText(QString::number(points));
}

void TGiftPanel::PressGift(const TGiftInfo& gift, bool plain) {
    // Without OnGiveGift no press does anything, group gifts and cheques included.
    if (!OnGiveGift)
        return;
    const int index = SelectedRecipient();
    // An index of -1 means no recipient. Example: quantity text "0" gives ResetQuantity, which
    // puts "1" back without sending; empty text gives a Give of 1.
    const TGiftPress press =
        DecideGiftPress(gift, plain, index >= 0, QtGbk(cbbQuantity_->currentText()));
    using A = TGiftPress::TAction;
    switch (press.Action) {
        case A::None:
            return;
        case A::GroupGift:
            if (OnGiveGroupGift)
                OnGiveGroupGift();
            return;
        case A::ResetQuantity:
            cbbQuantity_->setEditText("1");
            return;
        case A::Cheque:
        case A::Give:
            break;
    }
    // Only Cheque and Give reach here, and DecideGiftPress returns those only with a recipient, so
    // the index is at least 0. The id text came from std::to_string, so it parses back to the same
    // user.
    const std::int32_t user = NumberOr(recipientIds_[static_cast<std::size_t>(index)], 0);
    if (press.Action == A::Cheque) {
        if (OnGiveEventSpecial)
            OnGiveEventSpecial(user, QtGbk(cbbRecipient_->itemText(index)), gift);
        return;
    }
    OnGiveGift(user, gift.Id, press.Count);
    // Each gift sent resets the quantity to 1, so a large count is not repeated by the next press.
    cbbQuantity_->setEditText("1");
}

const TGiftInfo* TGiftPanel::GiftAt(QListWidget* list, const QPoint& at) const {
    QListWidgetItem* item = list->itemAt(at);
    if (!item)
        return nullptr;
    // Reverses the cast that LoadGifts stored under Qt::UserRole.
    return reinterpret_cast<const TGiftInfo*>(item->data(Qt::UserRole).value<quintptr>());
}

bool TGiftPanel::eventFilter(QObject* watched, QEvent* event) {
    if (cbbQuantity_ && watched == cbbQuantity_->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // For a character outside Latin-1, such as a Chinese one, toLatin1 gives 0, which
        // IsQuantityKey refuses. Returning true swallows the key before the line edit sees it.
        const QString text = key->text();
        // Editing and moving keys carry no text; typed text must be digits.
        if (!text.isEmpty() && key->key() != Qt::Key_Backspace &&
            !IsQuantityKey(text.at(0).toLatin1()))
            return true;
        return false;
    }
    auto* list = qobject_cast<QListWidget*>(watched->parent());
    // Events of any other object, including the quantity line edit's non-key events, go on
    // unchanged.
    if (!list || std::find(lists_.begin(), lists_.end(), list) == lists_.end())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A double click's first press still arrives as MouseButtonPress and gives once; the
            // DblClick event is not plain, so the second press gives nothing. Requiring buttons()
            // to be LeftButton alone rules out another button held during the press.
            const bool plain =
                event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
                mouse->buttons() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier;
            // The position is in viewport coordinates, which itemAt expects, because the filter
            // sits on the viewport.
            if (const TGiftInfo* gift = GiftAt(list, mouse->position().toPoint()))
                PressGift(*gift, plain);
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The tooltip is shown 20 pixels below the cursor; moving over empty space hides it.
            if (const TGiftInfo* gift = GiftAt(list, mouse->position().toPoint()))
                QToolTip::showText(QCursor::pos() + QPoint(0, 20), GiftQt(GiftTooltip(*gift)),
                                   list);
            else
                QToolTip::hideText();
            break;
        }
        case QEvent::Leave:
            QToolTip::hideText();
            break;
        default:
            break;
    }
    // Returning the base result lets the list handle the press itself as well, selection included.
    return QWidget::eventFilter(watched, event);
}
