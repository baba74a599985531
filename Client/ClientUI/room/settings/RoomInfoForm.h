// TfrmRoomInfo "房间信息": the owner's room settings dialog. Four pages (the
// first one's tab hidden), a setting button per field group that applies at
// once, OK applying everything with the texts. The decisions are the
// model's (RoomSettingsModel.h); the dialog moves texts between the
// controls and the model. Closing only hides it: the room keeps one.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "room/settings/RoomSettingsModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class TfrmRoomInfo : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmRoomInfo(QWidget* owner = nullptr);

    // Copies the records, fills the controls, applies the enable rules for
    // the caller's role and level and shows the dialog (not modally).
    void ShowSettings(const TRoomInfo& info, const TRoomTexts& texts, std::int16_t role,
                      std::int16_t level);

    TRoomSettingsModel& Model() { return model_; }
    // OnApply of the model, set once by the room.
    void SetOnApply(TRoomSettingsModel::TApply apply) { model_.OnApply = std::move(apply); }

    QTabWidget* pcRoomInfo;
    QWidget* tbInfoManage;
    QWidget* tbActionManage;
    QWidget* tbWelcomeManage;
    QWidget* tbNotifyManage;

    QLineEdit* edtRoomMaster;
    QPushButton* btnSetRoomOwner;
    std::array<QLineEdit*, 4> edtRoomOwner{};
    std::array<QPushButton*, 4> btnSetRoomOwnerN{};
    QLineEdit* edtPwd;
    QPushButton* btnSetRoomPwd;
    QLineEdit* editRoomName;
    QPushButton* btnSetRoomName;
    QComboBox* cbbSpeed;
    QPushButton* btnSetSpeed;
    QCheckBox* chkBet;
    QCheckBox* chkCloseRoom;
    QCheckBox* chkFreeAddPubMic;
    QCheckBox* chkFreeAddPriMic;
    QCheckBox* chkSendColorWord;
    QCheckBox* chkDisableEnterInfo;
    QCheckBox* chkDisablePubChat;
    QCheckBox* chkDisablePriChat;
    QCheckBox* chkDisableRoomNotice;

    QPlainTextEdit* memoRoomNotify;
    QComboBox* CmbWelcomeStyle;
    QComboBox* CmbWelcomeShape;
    QComboBox* CmbWelcomeSize;
    QComboBox* CmbWelcomeColor;

    std::array<QPlainTextEdit*, 3> MemoNotify{};

    // Why OK was refused (a text too long for its field); hidden otherwise.
    QLabel* lblRefusal;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void btnOKClick();

  private:
    void BuildActionPage();
    void BuildWelcomePage();
    void BuildNotifyPage();
    void FillControls(const TSettingsControls& controls);
    TSettingsControls ReadControls() const;
    void ApplyEnables();
    void SelectColor(std::uint32_t colorBgr);

    TRoomSettingsModel model_;
};
