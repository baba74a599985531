// The points exchange: a member turns at least 1000 gift points into gold.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QLineEdit;

class TfrmExchangeMoney : public QDialog {
    Q_OBJECT

  public:
    using TExchange = std::function<void(std::int32_t points)>;
    // Message boxes go through here so tests can read them (text, caption,
    // error icon), GBK.
    using TBox = std::function<void(QWidget*, const std::string& text, const std::string& caption,
                                    bool error)>;
    static void SetMessageBoxHandler(TBox box);

    explicit TfrmExchangeMoney(QWidget* owner = nullptr);
    // Stores the points, clears the amount; the caller shows the dialog.
    void Open(std::int32_t points);
    void btnOkClick();

    TExchange OnExchange;
    QLineEdit* edtGiftExchange = nullptr;

  private:
    std::int32_t points_ = 0;
};
