/*
 * Builds the advanced audio dialog in code and wires each widget straight to the TAudioSet it
 * owns. The three radio buttons each pick a mixer mode and a microphone mode, each slider writes
 * one mixer line, and the check box writes the boost. Every handler checks loading_, so
 * LoadFromMixer, run from showEvent, can copy the mixer's current values into the widgets without
 * writing them back. The two links start the system volume program through the replaceable
 * FindVolumeControl and StartProgram hooks, and open a single video device window that later
 * clicks reuse.
 */
#include "av/ExpertSettingsForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "av/AVUtils.h"
#include "av/AudioSet.h"
#include "av/VideoWizzardForm.h"
#include "foundation/SkinData.h"

namespace {

QString Qt8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Sliders span 0 to 65535, the mixer's volume range, so values pass to and from TAudioSet
// unscaled; a page step of 4096 moves one sixteenth of that range.
QSlider* MakeVolume(QWidget* parent, const char* name) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    SetSkinName(slider, "htrackbar");
    slider->setRange(0, 65535);
    slider->setPageStep(4096);
    return slider;
}

// The dummy anchor exists only so that a click makes Qt emit linkActivated; the handlers ignore
// the href.
QLabel* MakeLink(QWidget* parent, const char* name, const char* text) {
    auto* link = new QLabel(QString("<a href=\"#\">%1</a>").arg(Qt8(text)), parent);
    link->setObjectName(name);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    return link;
}

}  // namespace

// Returns the full path of the first program in this list found on the search path, so the earlier
// names win when several are installed; an empty result makes MoreVolumeClick start nothing.
std::string FindSystemVolumeControl() {
    for (const char* program :
         {"pavucontrol", "pavucontrol-qt", "pwvucontrol", "mate-volume-control"}) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty())
            return path.toStdString();
    }
    return {};
}

TfrmExpertSettings::TfrmExpertSettings(QWidget* parent)
    : TfrmExpertSettings(parent, std::make_unique<TAudioSet>()) {}

TfrmExpertSettings::TfrmExpertSettings(QWidget* parent, std::unique_ptr<TAudioSet> audioSet)
    : QDialog(parent), audioSet_(std::move(audioSet)) {
    setObjectName("frmExpertSettings");
    setWindowTitle(Qt8("高级设置"));
    // Default hooks: the real search, and a detached start so the volume program keeps running on
    // its own; they are plain members, so they can be reassigned after construction.
    FindVolumeControl = &FindSystemVolumeControl;
    StartProgram = [](const std::string& program) {
        QProcess::startDetached(QString::fromStdString(program), {});
    };

    auto* layout = new QVBoxLayout(this);
    lblTitle = new QLabel(Qt8("请根据您的需要进行选择："), this);
    layout->addWidget(lblTitle);
    crbOK = new QRadioButton(Qt8("在麦上唱歌，打开混音"), this);
    crbSay = new QRadioButton(Qt8("在麦上对话，只需要麦克风声音"), this);
    crbSong = new QRadioButton(Qt8("只在麦上放歌，麦克风静音"), this);
    // Checked before the toggled handlers below are connected, so this initial state does not
    // switch the mixer mode.
    crbOK->setChecked(true);
    for (QRadioButton* r : {crbOK, crbSay, crbSong})
        layout->addWidget(r);

    auto* grid = new QGridLayout;
    tbMasterVolume = MakeVolume(this, "tbMasterVolume");
    tbWaveVolume = MakeVolume(this, "tbWaveVolume");
    tbMicOutVolume = MakeVolume(this, "tbMicOutVolume");
    tbStereoVolume = MakeVolume(this, "tbStereoVolume");
    tbMicInVolume = MakeVolume(this, "tbMicInVolume");
    crbMicPhoneIncrease = new QCheckBox(Qt8("加强"), this);
    // row advances after each complete grid row; the microphone output row also places the boost
    // check box in column 2 before advancing.
    int row = 0;
    grid->addWidget(new QLabel(Qt8("播放源控制："), this), row++, 0, 1, 3);
    grid->addWidget(new QLabel(Qt8("总音量"), this), row, 0);
    grid->addWidget(tbMasterVolume, row++, 1);
    grid->addWidget(new QLabel(Qt8("伴奏"), this), row, 0);
    grid->addWidget(tbWaveVolume, row++, 1);
    grid->addWidget(new QLabel(Qt8("麦克风"), this), row, 0);
    grid->addWidget(tbMicOutVolume, row, 1);
    grid->addWidget(crbMicPhoneIncrease, row++, 2);
    grid->addWidget(new QLabel(Qt8("录音源控制："), this), row++, 0, 1, 3);
    grid->addWidget(new QLabel(Qt8("立体声混音"), this), row, 0);
    grid->addWidget(tbStereoVolume, row++, 1);
    grid->addWidget(new QLabel(Qt8("麦克风"), this), row, 0);
    grid->addWidget(tbMicInVolume, row++, 1);
    layout->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    bsSkinLinkLabel1 = MakeLink(this, "bsSkinLinkLabel1", "更多音量调节");
    bsSkinLinkLabel2 = MakeLink(this, "bsSkinLinkLabel2", "打开本地视频");
    bsSkinButton1 = new QPushButton(Qt8("关闭"), this);
    bottom->addWidget(bsSkinLinkLabel1);
    bottom->addWidget(bsSkinLinkLabel2);
    bottom->addStretch();
    bottom->addWidget(bsSkinButton1);
    layout->addLayout(bottom);

    // Only the button that becomes checked acts.
    connect(crbOK, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !loading_) {
            audioSet_->SetKaraokeMode();
            SetMicMode(TMicMode::Both);
        }
    });
    connect(crbSay, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !loading_) {
            audioSet_->SetSpeakMode();
            SetMicMode(TMicMode::Microphone);
        }
    });
    connect(crbSong, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !loading_) {
            audioSet_->SetMusicMode();
            SetMicMode(TMicMode::StereoMix);
        }
    });
    // These line indexes must match the ones LoadFromMixer reads for the same slider, or a slider
    // would show one line and set another.
    BindSlider(tbMasterVolume, 0);
    BindSlider(tbWaveVolume, 3);
    BindSlider(tbMicOutVolume, 2);
    BindSlider(tbStereoVolume, 4);
    BindSlider(tbMicInVolume, 1);
    connect(crbMicPhoneIncrease, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_)
            audioSet_->SetMicBoost(on);
    });
    connect(bsSkinLinkLabel1, &QLabel::linkActivated, this, [this] { MoreVolumeClick(); });
    connect(bsSkinLinkLabel2, &QLabel::linkActivated, this, [this] { OpenVideoClick(); });
    // close only hides the dialog here because this constructor does not set Qt::WA_DeleteOnClose,
    // so the same object can be shown again.
    connect(bsSkinButton1, &QPushButton::clicked, this, &QDialog::close);
}

TfrmExpertSettings::~TfrmExpertSettings() = default;

// The line index is captured by value per slider; each value change goes to the mixer at once,
// except changes made while loading_ is set.
void TfrmExpertSettings::BindSlider(QSlider* slider, int line) {
    connect(slider, &QSlider::valueChanged, this, [this, line](int value) {
        if (!loading_)
            audioSet_->SetVolume(line, value);
    });
}

// The flag is needed because setValue and setChecked emit valueChanged and toggled, whose handlers
// would otherwise write each value straight back; the radio buttons are not loaded.
void TfrmExpertSettings::LoadFromMixer() {
    // Showing the window reads the mixer and never writes it.
    loading_ = true;
    tbMasterVolume->setValue(audioSet_->GetVolume(0));
    tbWaveVolume->setValue(audioSet_->GetVolume(3));
    tbMicOutVolume->setValue(audioSet_->GetVolume(2));
    tbStereoVolume->setValue(audioSet_->GetVolume(4));
    tbMicInVolume->setValue(audioSet_->GetVolume(1));
    crbMicPhoneIncrease->setChecked(audioSet_->GetMicBoost());
    loading_ = false;
}

void TfrmExpertSettings::showEvent(QShowEvent* event) {
    // Loaded on every show rather than once, so changes made elsewhere while the dialog was hidden
    // appear when it reopens.
    LoadFromMixer();
    QDialog::showEvent(event);
}

void TfrmExpertSettings::MoreVolumeClick() {
    // An unset hook counts as no program found; nothing is started and no message is shown when
    // the result is empty.
    const std::string program = FindVolumeControl ? FindVolumeControl() : std::string();
    if (!program.empty() && StartProgram)
        StartProgram(program);
}

void TfrmExpertSettings::OpenVideoClick() {
    // Made once with this dialog as parent and reused, so repeated clicks bring back the same
    // window instead of stacking new ones.
    if (videoWizzard_ == nullptr)
        videoWizzard_ = new TfrmVideoWizzard(this);
    videoWizzard_->show();
    videoWizzard_->raise();
}
