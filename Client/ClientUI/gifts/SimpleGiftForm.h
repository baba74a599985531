// The quick-gift chooser of the video frames' arrow button: four simple
// gifts and a count; "确定" makes them the gift catalogue's quick gift.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QRadioButton;
class TGiftInfoManager;

class TfrmSimpleGift : public QWidget {
    Q_OBJECT

  public:
    TfrmSimpleGift(TGiftInfoManager& catalogue, const std::string& folder);
    // Shows it with its corner at a screen point; the first show collects
    // the catalogue's simple gifts (at most four are offered).
    void ShowAt(const QPoint& at);
    void btnOkClick();

    QComboBox* CbGiftNum = nullptr;
    std::vector<QRadioButton*> Radios;
    std::vector<QLabel*> Images;
    const std::vector<std::int16_t>& GiftIds() const { return ids_; }

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TGiftInfoManager& catalogue_;
    std::string folder_;
    std::vector<std::int16_t> ids_;
};

// The process-wide chooser (created on first use, no owner).
TfrmSimpleGift& SimpleGiftForm();
void DestroySimpleGiftForm();
