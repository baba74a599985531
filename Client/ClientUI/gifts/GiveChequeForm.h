// The cheque dialog: an amount of 50 to 5000 (ten thousands of gold) for the
// chosen recipient, whose id must be typed again to confirm.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;

class TfrmGiveCheque : public QDialog {
    Q_OBJECT

  public:
    using TGiveCheque = std::function<void(std::int32_t userTo, std::int32_t gift,
                                           const std::string& nickName, std::int32_t amount)>;

    explicit TfrmGiveCheque(QWidget* owner);
    void Open(std::int32_t userTo, std::int32_t gift, const std::string& nickName);
    // "确认": the checks, then the callback; stays open on a refusal.
    void btnOkClick();

    TGiveCheque OnGiveCheque;
    QLabel* lbUser = nullptr;
    QLabel* lbHint = nullptr;
    QLineEdit* edtGiveValue = nullptr;
    QLineEdit* edtUserID = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::int32_t userTo_ = 0;
    std::int32_t gift_ = 0;
    std::string nickName_;
};
