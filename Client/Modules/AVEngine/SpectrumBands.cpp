/*
 * Maps the analyser's fine dB magnitudes to eight bar heights and packs them for the control.
 * SpectrumBars places each fine band by its centre frequency through SpectrumBarOf, keeps the
 * loudest per bar and scales it to 0-255. SpectrumPairs then writes each height as a (height, 0)
 * pair, so the pair's magnitude equals the height.
 */
#include "SpectrumBands.h"

#include <algorithm>

int SpectrumBarOf(double hz) {
    for (int i = 0; i < kSpectrumBars; ++i) {
        if (hz < kBarTopHz[std::size_t(i)])
            return i;
    }
    // Frequencies at or above the last edge, and NaN (for which every comparison fails), land in
    // the top bar.
    return kSpectrumBars - 1;
}

std::array<int, kSpectrumBars> SpectrumBars(const std::vector<float>& magnitudesDb,
                                            double sampleRate) {
    std::array<double, kSpectrumBars> loudest;
    loudest.fill(kSpectrumFloorDb);
    // Hz per fine band: 256 bands at 48 kHz give 93.75 Hz. The max(1, ...) keeps an empty vector
    // from dividing by zero; no band is read then, so every bar comes out 0.
    const double width = sampleRate / 2.0 / double(std::max<std::size_t>(1, magnitudesDb.size()));
    for (std::size_t i = 0; i < magnitudesDb.size(); ++i) {
        // The band's centre picks the bar: band 7 centres at 7.5 * 93.75 = 703 Hz, which is bar 2.
        const int bar = SpectrumBarOf((double(i) + 0.5) * width);
        loudest[std::size_t(bar)] = std::max(loudest[std::size_t(bar)], double(magnitudesDb[i]));
    }
    std::array<int, kSpectrumBars> bars{};
    for (int i = 0; i < kSpectrumBars; ++i) {
        const double db = std::clamp(loudest[std::size_t(i)], kSpectrumFloorDb, 0.0);
        // Linear map with rounding: -40 dB gives 40 * 255 / 80 + 0.5 = 128.0, so 128.
        bars[std::size_t(i)] = int((db - kSpectrumFloorDb) * 255.0 / -kSpectrumFloorDb + 0.5);
    }
    return bars;
}

std::array<std::int16_t, 2 * kSpectrumBars> SpectrumPairs(
    const std::array<int, kSpectrumBars>& bars) {
    std::array<std::int16_t, 2 * kSpectrumBars> pairs{};
    for (int i = 0; i < kSpectrumBars; ++i)
        pairs[std::size_t(2 * i)] = std::int16_t(std::clamp(bars[std::size_t(i)], 0, 255));
    return pairs;
}
