// "高级设置": the three microphone modes, five volume sliders over the mixer
// lines, the microphone boost, the system's own volume control and the video
// device window. Reads the mixer only when shown; every change goes to the
// mixer at once.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class TAudioSet;
class TfrmVideoWizzard;

class TfrmExpertSettings : public QDialog {
    Q_OBJECT

  public:
    // Over the system mixer.
    explicit TfrmExpertSettings(QWidget* parent = nullptr);
    TfrmExpertSettings(QWidget* parent, std::unique_ptr<TAudioSet> audioSet);
    ~TfrmExpertSettings() override;

    TAudioSet& AudioSet() { return *audioSet_; }
    // The video device window, once opened.
    TfrmVideoWizzard* VideoWizzard() const { return videoWizzard_; }

    // The system's volume control program, empty when none is installed;
    // and how it is started. Tests replace both.
    std::function<std::string()> FindVolumeControl;
    std::function<void(const std::string& program)> StartProgram;

    void MoreVolumeClick();
    void OpenVideoClick();

    QLabel* lblTitle;
    QRadioButton* crbOK;
    QRadioButton* crbSay;
    QRadioButton* crbSong;
    QSlider* tbMasterVolume;
    QSlider* tbWaveVolume;
    QSlider* tbMicOutVolume;
    QSlider* tbStereoVolume;
    QSlider* tbMicInVolume;
    QCheckBox* crbMicPhoneIncrease;
    QLabel* bsSkinLinkLabel1;
    QLabel* bsSkinLinkLabel2;
    QPushButton* bsSkinButton1;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void LoadFromMixer();
    void BindSlider(QSlider* slider, int line);

    std::unique_ptr<TAudioSet> audioSet_;
    TfrmVideoWizzard* videoWizzard_ = nullptr;
    bool loading_ = false;
};

// The first of the known volume control programs on the search path.
std::string FindSystemVolumeControl();
