// Turns the analyser's fine bands (dB, linear in frequency) into the eight
// bars of the room's spectrum strip, spaced by octaves as ears hear them, and
// packs them as the AV control's interleaved 16-bit real/imaginary pairs: a
// bar's height is the pair's magnitude (0-255).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

inline constexpr int kSpectrumBars = 8;
// The analyser's floor: anything at or below it is silence.
inline constexpr double kSpectrumFloorDb = -80.0;

// Upper edge (Hz) of each bar; the last takes the rest of the range.
inline constexpr std::array<double, kSpectrumBars> kBarTopHz = {250,  500,  1000,  2000,
                                                                4000, 8000, 12000, 1e9};

// `magnitudesDb[i]` covers [i, i+1) * nyquist / size. Each bar is its
// loudest fine band mapped from [floor, 0 dB] onto [0, 255].
std::array<int, kSpectrumBars> SpectrumBars(const std::vector<float>& magnitudesDb,
                                            double sampleRate);

// Sixteen values: (bar, 0) pairs.
std::array<std::int16_t, 2 * kSpectrumBars> SpectrumPairs(
    const std::array<int, kSpectrumBars>& bars);

// Bar of a frequency.
int SpectrumBarOf(double hz);
