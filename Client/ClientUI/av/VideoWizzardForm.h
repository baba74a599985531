// "视频设备": the video capture devices with "禁用" last, a live preview of
// the chosen one (the generated test picture when the system has none), the
// device's own picture controls, and the stored choice.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "common/VideoDevices.h"

class QComboBox;
class QLabel;
class QPushButton;
class TAVEngine2;

class TfrmVideoWizzard : public QDialog {
    Q_OBJECT

  public:
    // `devices`: the device list, read once; tests pass their own.
    explicit TfrmVideoWizzard(QWidget* parent = nullptr,
                              std::vector<TVideoDevice> devices = ListVideoDevices());

    int DeviceCount() const { return int(devices_.size()); }
    // The index "确定" stores: the device, or the device count for "禁用".
    int ChosenIndex() const;

    void OkClick();
    void CancelClick();
    void PictureSettingsClick();

    QLabel* lblChoose;
    QComboBox* cmbDevice;
    TAVEngine2* vwVideo;
    QPushButton* btnPicture;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void StartPreview();
    void StopPreview();

    std::vector<TVideoDevice> devices_;
};
