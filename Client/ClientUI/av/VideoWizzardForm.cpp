/*
 * Builds the video device dialog: a combo box of capture devices with a "禁用" entry last, a 320x240
 * preview pane, a five-line hint and three buttons. The preview runs only while the dialog is
 * visible. showEvent starts it, hideEvent stops it, and a change of selection restarts it only
 * when the dialog is shown. "确定" stores ChosenIndex through SetVideoDriverIndex and closes, while
 * "取消" only closes. The picture button opens a modal window built from the controls the selected
 * device reports, and each of those controls writes straight back to the device.
 */
#include "av/VideoWizzardForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cstdlib>

#include "av/AVCtrl2_TLB.h"
#include "av/AVUtils.h"
#include "common/GbkText.h"
#include "foundation/Globals.h"

namespace {

// Wraps UTF-8 source literals so the Chinese labels reach Qt unchanged.
QString Qt8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

// Device names arrive GBK-encoded and are converted to UTF-8 for display. The stored index is
// applied before the change signal is connected, so the initial selection never starts a preview.
TfrmVideoWizzard::TfrmVideoWizzard(QWidget* parent, std::vector<TVideoDevice> devices)
    : QDialog(parent), devices_(std::move(devices)) {
    setObjectName("frmVideoWizzard");
    setWindowTitle(Qt8("视频设备"));
    auto* layout = new QVBoxLayout(this);
    lblChoose = new QLabel(Qt8("请选择您的视频设备"), this);
    cmbDevice = new QComboBox(this);
    cmbDevice->setObjectName("cmbDevice");
    for (const TVideoDevice& d : devices_)
        cmbDevice->addItem(QString::fromStdString(GbkToUtf8(d.name)));
    cmbDevice->addItem(Qt8("禁用"));
    // The "禁用" entry sits at index DeviceCount(), the same value ChosenIndex stores for it. With
    // two devices, a stored 2 selects "禁用".
    cmbDevice->setCurrentIndex(GetVideoDriverIndex());
    layout->addWidget(lblChoose);
    layout->addWidget(cmbDevice);

    vwVideo = new TAVEngine2(this);
    vwVideo->setObjectName("vwVideo");
    vwVideo->setFixedSize(320, 240);
    vwVideo->setStyleSheet("background: black;");
    // A plain QWidget subclass paints a style sheet background only with this attribute set, so
    // without it the pane would not be black.
    vwVideo->setAttribute(Qt::WA_StyledBackground);
    layout->addWidget(vwVideo, 0, Qt::AlignHCenter);

    auto* hint = new QVBoxLayout;
    // Each part becomes its own label, stacked to read as one hint.
    for (const char* part : {"提示：你可以通过", "画质调节优化图像", "质量，调节完成后",
                             "需要重新进入聊天", "室才能生效。"})
        hint->addWidget(new QLabel(Qt8(part), this));
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(hint);
    auto* buttons = new QVBoxLayout;
    btnPicture = new QPushButton(Qt8("画质调节"), this);
    btnOK = new QPushButton(Qt8("确定"), this);
    btnCancel = new QPushButton(Qt8("取消"), this);
    for (QPushButton* b : {btnPicture, btnOK, btnCancel})
        buttons->addWidget(b);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    // A change while the dialog is hidden starts nothing, because showEvent starts the preview for
    // whatever is selected when the dialog appears.
    connect(cmbDevice, &QComboBox::currentIndexChanged, this, [this] {
        if (isVisible())
            StartPreview();
    });
    connect(btnPicture, &QPushButton::clicked, this, [this] { PictureSettingsClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
}

// Every index outside the device range maps to DeviceCount(). That includes -1 for no selection
// and the "禁用" entry itself. With two devices, 0 and 1 are returned as they are, and both 2 and -1
// give 2.
int TfrmVideoWizzard::ChosenIndex() const {
    const int index = cmbDevice->currentIndex();
    return index >= 0 && index < DeviceCount() ? index : DeviceCount();
}

void TfrmVideoWizzard::StartPreview() {
    // Stopping first means a change of device never leaves the previous capture running. When the
    // guard below returns, the pane simply stays stopped.
    StopPreview();
    const int index = cmbDevice->currentIndex();
    // With no camera at all the generated picture shows what will be sent.
    if (!devices_.empty() && (index < 0 || index >= DeviceCount()))
        return;
    // The local user id is parsed as decimal, so text that is not a number gives 0. The same value
    // is passed as both holder and self, and the engine is started against the loopback address
    // with the local flag set.
    const auto self = std::uint32_t(std::strtoul(CurrentUserId.c_str(), nullptr, 10));
    vwVideo->SetIdentity(self, self);
    // With no device at all the combo holds only "禁用" at index 0, and the engine is still given
    // device 0.
    vwVideo->SetVideoDevice(devices_.empty() ? 0 : index);
    vwVideo->StartAV("127.0.0.1", 0, 100, true);
}

void TfrmVideoWizzard::StopPreview() {
    vwVideo->StopAV();
}

void TfrmVideoWizzard::showEvent(QShowEvent* event) {
    // The base runs first and the preview starts after it. hideEvent reverses this order, so
    // close() from either button also stops the preview.
    QDialog::showEvent(event);
    StartPreview();
}

void TfrmVideoWizzard::hideEvent(QHideEvent* event) {
    StopPreview();
    QDialog::hideEvent(event);
}

// The choice is stored before close(); close() hides a shown dialog, which reaches hideEvent and
// stops the preview.
void TfrmVideoWizzard::OkClick() {
    SetVideoDriverIndex(ChosenIndex());
    close();
}

void TfrmVideoWizzard::CancelClick() {
    close();
}

// Nothing opens for "禁用", for no selection, or for a device that reports no controls. The path is
// copied out of devices_, and each lambda below captures its own copy by value.
void TfrmVideoWizzard::PictureSettingsClick() {
    const int index = cmbDevice->currentIndex();
    if (index < 0 || index >= DeviceCount())
        return;
    const std::string path = devices_[std::size_t(index)].path;
    const std::vector<TPictureControl> controls = ReadPictureControls(path);
    if (controls.empty())
        return;
    // The device's own controls, laid out as it reports them.
    QDialog dialog(this);
    dialog.setWindowTitle(Qt8("画质调节"));
    auto* form = new QFormLayout(&dialog);
    for (const TPictureControl& c : controls) {
        const QString name = QString::fromStdString(GbkToUtf8(c.name));
        if (c.onOff) {
            auto* box = new QCheckBox(&dialog);
            // Any non-zero value shows as checked, and toggling writes exactly 1 or 0.
            box->setChecked(c.value != 0);
            connect(box, &QCheckBox::toggled, &dialog,
                    [path, id = c.id](bool on) { WritePictureControl(path, id, on ? 1 : 0); });
            form->addRow(name, box);
        } else {
            auto* slider = new QSlider(Qt::Horizontal, &dialog);
            // The slider takes the device's range and step. Its value is set before the connection
            // exists, so opening the window writes nothing. Every later move is written at once,
            // and closing the window does not undo it.
            slider->setRange(c.minimum, c.maximum);
            slider->setSingleStep(c.step);
            slider->setValue(c.value);
            connect(slider, &QSlider::valueChanged, &dialog,
                    [path, id = c.id](int value) { WritePictureControl(path, id, value); });
            form->addRow(name, slider);
        }
    }
    auto* close = new QPushButton(Qt8("关闭"), &dialog);
    // Accepting only ends exec(), because the changes have already been written.
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    form->addRow(close);
    dialog.exec();
}
