// The little bar graph inside a video frame: eight bands from the AV
// control's spectrum data, each bar cut from the skin's bar picture and
// growing from the bottom.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>

inline constexpr int kSpectrumBandCount = 8;
inline constexpr int kSpectrumMaxLevel = 255;

// Band values from interleaved 16-bit real/imaginary pairs (`length` counts
// the 16-bit values): the magnitude of pair j becomes band j for the first
// eight pairs; bands without a pair keep their value.
void ApplySpectrum(std::array<int, kSpectrumBandCount>& bands, const std::int16_t* data,
                   std::int32_t length);

// Height of a band's bar for a bar picture `pictureHeight` high.
int SpectrumBarHeight(int pictureHeight, int band);

class TSpectrumPanel : public QWidget {
    Q_OBJECT
    // The full-scale bar; skins set it with qproperty-barPicture. Without one
    // a plain green-to-red bar is used.
    Q_PROPERTY(QPixmap barPicture READ BarPicture WRITE SetBarPicture)

  public:
    explicit TSpectrumPanel(QWidget* parent = nullptr);

    void SetSpectrum(const std::int16_t* data, std::int32_t length);
    const std::array<int, kSpectrumBandCount>& Bands() const { return bands_; }
    int Spacing() const { return 1; }

    QPixmap BarPicture() const { return barPicture_; }
    void SetBarPicture(const QPixmap& picture);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::array<int, kSpectrumBandCount> bands_{};
    QPixmap barPicture_;
};
