/*
 * Shows gift history in a top-level window with two tabbed tables, one for received gifts and one
 * for sent gifts. Fill turns a TGiftStatistic into rows through ReceivedGiftRows and SentGiftRows
 * and redraws both tables. ShowMyGiftsOfClosedRoom builds a throwaway instance that deletes itself
 * when closed.
 */
#include "gifts/MyGiftForm.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gifts/GiftRules.h"
#include "gifts/GiftStatistic.h"
#include "gifts/GiftTexts.h"

namespace {

// A width of 0 or less leaves that column at Qt's default; the received table's {70, 115, 0, 70,
// 70} leaves its quantity column unset.
QTreeWidget* Table(QWidget* parent, const QStringList& columns, const std::vector<int>& widths) {
    auto* table = new QTreeWidget(parent);
    table->setRootIsDecorated(false);
    table->setHeaderLabels(columns);
    for (std::size_t i = 0; i < widths.size(); ++i)
        if (widths[i] > 0)
            table->setColumnWidth(static_cast<int>(i), widths[i]);
    return table;
}

// The previous rows are cleared; each cell goes from GBK to a QString, and columns from index 2 on
// are centred.
void FillTable(QTreeWidget* table, const TGiftRows& rows) {
    table->clear();
    for (const auto& row : rows) {
        auto* item = new QTreeWidgetItem(table);
        for (std::size_t i = 0; i < row.size(); ++i) {
            item->setText(static_cast<int>(i), GiftQt(row[i]));
            if (i >= 2)
                item->setTextAlignment(static_cast<int>(i), Qt::AlignCenter);
        }
    }
}

}  // namespace

// Qt::Window makes this a separate window even though it has an owner.
TfrmMyGift::TfrmMyGift(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("frmMyGift");
    setWindowTitle(QString::fromUtf8("我的礼物"));
    auto* column = new QVBoxLayout(this);
    pcMyGift = new QTabWidget(this);
    lvReceiveGift =
        Table(pcMyGift,
              {QString::fromUtf8("名称"), QString::fromUtf8("赠送用户"), QString::fromUtf8("数量"),
               QString::fromUtf8("得到金币"), QString::fromUtf8("得到积分")},
              {70, 115, 0, 70, 70});
    lvGiveGift = Table(pcMyGift,
                       {QString::fromUtf8("名称"), QString::fromUtf8("接收用户"),
                        QString::fromUtf8("数量"), QString::fromUtf8("扣除金币")},
                       {70, 170, 60, 90});
    pcMyGift->addTab(lvReceiveGift, QString::fromUtf8("接收的礼物"));
    pcMyGift->addTab(lvGiveGift, QString::fromUtf8("送出的礼物"));
    column->addWidget(pcMyGift);
    resize(480, 320);
}

void TfrmMyGift::Fill(const TGiftStatistic& statistic) {
    FillTable(lvReceiveGift, ReceivedGiftRows(statistic));
    FillTable(lvGiveGift, SentGiftRows(statistic));
    // The second tab, the sent gifts, is brought forward only when Count(false) is above zero and
    // Count(true) is zero; otherwise the current tab is left as it is.
    if (statistic.Count(false) > 0 && statistic.Count(true) == 0)
        pcMyGift->setCurrentIndex(1);
}

// Nothing is created for an empty statistic. The caller keeps no pointer, and WA_DeleteOnClose
// frees the window when it is closed.
void ShowMyGiftsOfClosedRoom(QWidget* hall, const TGiftStatistic& statistic) {
    if (statistic.Empty())
        return;
    auto* form = new TfrmMyGift(hall);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->Fill(statistic);
    form->show();
}
