// "我的礼物": the gifts received and sent during one stay in a room, with
// totals. The room keeps one; the hall makes one when a room closes.
#pragma once

#include <QWidget>

class QTabWidget;
class QTreeWidget;
class TGiftStatistic;

class TfrmMyGift : public QWidget {
    Q_OBJECT

  public:
    explicit TfrmMyGift(QWidget* owner);
    // Fills both tables; the sent page comes first when only gifts were sent.
    void Fill(const TGiftStatistic& statistic);

    QTabWidget* pcMyGift = nullptr;
    QTreeWidget* lvReceiveGift = nullptr;
    QTreeWidget* lvGiveGift = nullptr;
};

// The hall's window for a closed room: shown when the statistic holds any
// gift, freed when closed.
void ShowMyGiftsOfClosedRoom(QWidget* hall, const TGiftStatistic& statistic);
