// The seal chooser (five pages, one per seal type) and the clearing
// confirmation of the user menu.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QTabWidget;

// One seal of the catalogue as the chooser lists it.
struct TSealChoice {
    std::int32_t Key = 0;   // Type * 1000 + ID
    std::int32_t Type = 0;  // 1..5; others have no page
    std::string Name;       // GBK
    std::int32_t Value = 0;
    std::int32_t Time = 0;
    std::string PicturePath;  // the seal's bitmap
};

class TfrmSeal : public QDialog {
    Q_OBJECT

  public:
    using TChoose =
        std::function<void(std::int32_t user, std::int32_t sealKey, const std::string& nickName)>;

    TfrmSeal(QWidget* owner, const std::vector<TSealChoice>& seals);
    // The target (nickname cut to 31 bytes).
    void SetTarget(std::int32_t user, const std::string& nickName);
    // A plain left press on a seal.
    void ChooseSeal(int page, int row);
    QListWidget* Page(int type) const;  // 1..5

    TChoose OnChoose;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::vector<TSealChoice> seals_;
    std::vector<QListWidget*> lists_;
    QTabWidget* pages_ = nullptr;
    std::int32_t user_ = 0;
    std::string nickName_;
};

// "清除印章，您将付出10000金币！" with 确定 / 取消.
class TfrmClearSeal : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmClearSeal(QWidget* owner);
};

// The seal tooltip (GBK).
std::string SealTooltip(const TSealChoice& seal);
