/*
 * Builds the audio strip: send and receive mute buttons and sliders wired to a TAudioSet, a mic
 * button that pops up a menu of mic requests, and two text buttons. Menu choices are passed on as
 * codes through OnMicRequest. SetMicState changes the mic button's picture to match the current
 * mic type.
 */
#include "av/ControlFrame.h"

#include <QAction>
#include <QCursor>
#include <QGridLayout>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <map>

#include "av/AudioSet.h"
#include "foundation/APIUtils.h"
#include "foundation/SkinData.h"

namespace {

QString Qt8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Buttons take no keyboard focus, so clicking them leaves focus where it was.
QToolButton* MakeButton(QWidget* parent, const char* name, const char* skin) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    SetSkinName(button, skin);
    return button;
}

QSlider* MakeSlider(QWidget* parent, const char* name) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    SetSkinName(slider, "htrackbar");
    // 0–65535 matches the range that TAudioSet::SetVolume clamps to. The starting value of 50 is
    // replaced in the constructor by the mixer's value.
    slider->setRange(0, 65535);
    slider->setValue(50);
    return slider;
}

}  // namespace

// Types -1 and 0 share one picture, and 1 to 4 each have their own; for example, 3 gives
// "button_mic_state_3". Any other type gives an empty name, which SetMicState logs and ignores.
std::string MicStateSkinName(int micType) {
    if (micType == -1 || micType == 0) {
        return "button_mic_state_-1";
    }
    if (micType >= 1 && micType <= 4) {
        return "button_mic_state_" + std::to_string(micType);
    }
    return {};
}

TframeControl::TframeControl(QWidget* parent)
    : TframeControl(parent, std::make_unique<TAudioSet>()) {}

TframeControl::TframeControl(QWidget* parent, std::unique_ptr<TAudioSet> audioSet)
    : QFrame(parent), audioSet_(std::move(audioSet)) {
    setObjectName("frameUserCtr");
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    bsSkinPanel1 = new QFrame(this);
    bsSkinPanel1->setObjectName("bsSkinPanel1");
    SetSkinName(bsSkinPanel1, "panel_room_left_bottom");
    outer->addWidget(bsSkinPanel1, 0, 0);

    auto* grid = new QGridLayout(bsSkinPanel1);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(1);
    btnVolumeSend = MakeButton(bsSkinPanel1, "btnVolumeSend", "button_volumesend");
    btnVolumeSend->setCheckable(true);
    btnVolumeRece = MakeButton(bsSkinPanel1, "btnVolumeRece", "button_volumerece");
    btnVolumeRece->setCheckable(true);
    trdVolumeSend = MakeSlider(bsSkinPanel1, "trdVolumeSend");
    trdVolumeRece = MakeSlider(bsSkinPanel1, "trdVolumeRece");
    btnAddMic = MakeButton(bsSkinPanel1, "btnAddMic", "button_mic_state_-1");
    btnPersonMicmanager =
        MakeButton(bsSkinPanel1, "btnPersonMicmanager", "button_control_mic_manager");
    btnPersonMicmanager->setText(Qt8("私麦管理"));
    btnPersonMicmanager->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnAdvanceSet = MakeButton(bsSkinPanel1, "btnAdvanceSet", "button_control_advance_set");
    btnAdvanceSet->setText(Qt8("高级设置"));
    btnAdvanceSet->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    grid->addWidget(btnVolumeSend, 0, 0);
    grid->addWidget(trdVolumeSend, 0, 1);
    // The mic button spans both slider rows.
    grid->addWidget(btnAddMic, 0, 2, 2, 1);
    grid->addWidget(btnVolumeRece, 1, 0);
    grid->addWidget(trdVolumeRece, 1, 1);
    grid->addWidget(btnPersonMicmanager, 2, 0, 1, 2);
    grid->addWidget(btnAdvanceSet, 2, 2);
    grid->setColumnStretch(1, 1);

    bsSkinPopupMenu1 = new QMenu(this);
    N1 = bsSkinPopupMenu1->addAction(Qt8("公麦"));
    N2 = bsSkinPopupMenu1->addAction(Qt8("私麦(所有人可连)"));
    VIP1 = bsSkinPopupMenu1->addAction(Qt8("私麦(VIP可连)"));
    N3 = bsSkinPopupMenu1->addAction(Qt8("私麦(需我同意可连)"));
    N4 = bsSkinPopupMenu1->addAction(Qt8("下麦"));
    // The menu items, in order, send codes 1, 2, 3, 4 and 0. The third item (VIP1) sends 3 and the
    // fourth (N3) sends 4, regardless of the action names.
    connect(N1, &QAction::triggered, this, [this] { MicRequest(1); });
    connect(N2, &QAction::triggered, this, [this] { MicRequest(2); });
    connect(VIP1, &QAction::triggered, this, [this] { MicRequest(3); });
    connect(N3, &QAction::triggered, this, [this] { MicRequest(4); });
    connect(N4, &QAction::triggered, this, [this] { MicRequest(0); });
    connect(btnAddMic, &QToolButton::clicked, this,
            [this] { bsSkinPopupMenu1->popup(QCursor::pos()); });

    // The sliders start at the mixer's values: sending at the louder of the
    // two microphone lines.
    trdVolumeRece->setValue(audioSet_->GetVolume(0));
    trdVolumeSend->setValue(std::max(audioSet_->GetVolume(2), audioSet_->GetVolume(1)));
    // These connections are made after the sliders get their initial values, so filling them in
    // does not write back to the mixer. A send change sets both microphone lines to the same
    // value.
    connect(trdVolumeSend, &QSlider::valueChanged, this, [this](int value) {
        audioSet_->SetVolume(1, value);
        audioSet_->SetVolume(2, value);
    });
    connect(trdVolumeRece, &QSlider::valueChanged, this,
            [this](int value) { audioSet_->SetVolume(0, value); });
    // Pressing the button mutes both microphone lines, and releasing it unmutes them.
    connect(btnVolumeSend, &QToolButton::toggled, this, [this](bool down) {
        audioSet_->SetMute(1, down);
        audioSet_->SetMute(2, down);
    });
    connect(btnVolumeRece, &QToolButton::toggled, this,
            [this](bool down) { audioSet_->SetMute(0, down); });
}

TframeControl::~TframeControl() = default;

// Does nothing when no handler is set.
void TframeControl::MicRequest(int mode) {
    if (OnMicRequest) {
        OnMicRequest(mode);
    }
}

void TframeControl::SetMicState(int micType) {
    const std::string skin = MicStateSkinName(micType);
    if (skin.empty()) {
        WriteLog("audio strip: no button picture for mic type " + std::to_string(micType));
        return;
    }
    SetSkinName(btnAddMic, skin.c_str());
}

// Returns the button's "skin" property as text. It is empty if the property is not set.
std::string TframeControl::MicStateSkin() const {
    return btnAddMic->property("skin").toString().toStdString();
}
