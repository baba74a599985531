/*
 * Builds the seal chooser as five icon-mode lists, one tab per seal type, and files each catalogue
 * seal under its type's list. Each item keeps the seal's index so that clicks and hovers map back
 * to it. An event filter on each list's viewport turns a plain left press into ChooseSeal, which
 * hands the stored target and the seal's key to OnChoose. The same filter shows or hides the price
 * tooltip as the mouse moves. The clearing confirmation is a plain accept/reject dialog.
 */
#include "gifts/SealForm.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "gifts/GiftTexts.h"

namespace {
// Tab captions in order: the entry at index i is the page of type i + 1, as Page maps it.
constexpr const char* kSealPages[5] = {"鉴定", "称赞", "整蛊", "贵族", "专家鉴定"};
}

// Joins the name, the price and the time with fixed texts between them. For example, Value 500 and
// Time 60 put 500 after the price text and 60 after the time text.
std::string SealTooltip(const TSealChoice& seal) {
    return seal.Name + GiftText("(全区),价格:") + std::to_string(seal.Value) +
           GiftText("金币,时效: ") + std::to_string(seal.Time) + GiftText("分钟");
}

TfrmSeal::TfrmSeal(QWidget* owner, const std::vector<TSealChoice>& seals)
    : QDialog(owner), seals_(seals) {
    setObjectName("frmSeal");
    setWindowTitle(QString::fromUtf8("盖章"));
    auto* column = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    for (const char* caption : kSealPages) {
        auto* list = new QListWidget(pages_);
        list->setViewMode(QListView::IconMode);
        list->setIconSize(QSize(65, 32));
        list->setGridSize(QSize(71, 42));
        list->setMovement(QListView::Static);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Mouse events reach the viewport, not the list, so the filter goes there, and eventFilter
        // finds the list as the viewport's parent. Mouse tracking lets moves without a pressed
        // button arrive for the tooltip.
        list->viewport()->installEventFilter(this);
        list->viewport()->setMouseTracking(true);
        pages_->addTab(list, QString::fromUtf8(caption));
        lists_.push_back(list);
    }
    // A seal whose Type is outside 1..5 gets no item and cannot be chosen.
    for (std::size_t i = 0; i < seals_.size(); ++i) {
        QListWidget* list = Page(seals_[i].Type);
        if (!list)
            continue;
        auto* item = new QListWidgetItem(list);
        // Without a loadable picture, the item shows the seal's name instead.
        const QPixmap picture(QString::fromStdString(seals_[i].PicturePath));
        if (!picture.isNull())
            item->setIcon(QIcon(picture));
        else
            item->setText(GiftQt(seals_[i].Name));
        // The index into seals_ that both ChooseSeal and the tooltip read back.
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    column->addWidget(pages_);
    resize(380, 260);
}

QListWidget* TfrmSeal::Page(int type) const {
    return type >= 1 && type <= 5 ? lists_[static_cast<std::size_t>(type - 1)] : nullptr;
}

void TfrmSeal::SetTarget(std::int32_t user, const std::string& nickName) {
    user_ = user;
    // The name is cut at the length GbkSafePrefix returns for a limit of 31.
    nickName_ = nickName.substr(0, GbkSafePrefix(nickName, 31));
}

void TfrmSeal::ChooseSeal(int page, int row) {
    QListWidget* list = Page(page);
    QListWidgetItem* item = list ? list->item(row) : nullptr;
    // A missing page, a row past the list's end or an unset handler makes the choice do nothing.
    if (!item || !OnChoose)
        return;
    const auto& seal = seals_[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())];
    OnChoose(user_, seal.Key, nickName_);
}

bool TfrmSeal::eventFilter(QObject* watched, QEvent* event) {
    // Objects whose parent is not a list fall straight through to the base filter.
    auto* list = qobject_cast<QListWidget*>(watched->parent());
    if (!list)
        return QDialog::eventFilter(watched, event);
    // The page number is the list's position plus one, matching Page's 1..5 numbering.
    const int page =
        static_cast<int>(std::find(lists_.begin(), lists_.end(), list) - lists_.begin()) + 1;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left press with no other button held and no modifier chooses a seal.
        if (mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton &&
            mouse->modifiers() == Qt::NoModifier)
            if (QListWidgetItem* item = list->itemAt(mouse->position().toPoint()))
                ChooseSeal(page, list->row(item));
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (QListWidgetItem* item = list->itemAt(mouse->position().toPoint())) {
            const auto& seal = seals_[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())];
            QToolTip::showText(QCursor::pos() + QPoint(0, 20), GiftQt(SealTooltip(seal)), list);
        } else {
            QToolTip::hideText();
        }
    } else if (event->type() == QEvent::Leave) {
        QToolTip::hideText();
    }
    // No event is swallowed here; each one continues to the base filter, including presses that
    // chose a seal.
    return QDialog::eventFilter(watched, event);
}

TfrmClearSeal::TfrmClearSeal(QWidget* owner) : QDialog(owner) {
    setObjectName("frmClearSeal");
    setWindowTitle(QString::fromUtf8("清除印章"));
    auto* column = new QVBoxLayout(this);
    auto* lbClear = new QLabel(QString::fromUtf8("清除印章，您将付出10000金币！"), this);
    lbClear->setObjectName("lbClear");
    lbClear->setAlignment(Qt::AlignHCenter);
    column->addWidget(lbClear);
    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
