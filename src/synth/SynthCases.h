#pragma once
// The synthetic traces the detector is measured on: the presets as they are, and the cases
// that other instruments' traces bring (levels far from the presets', a rough noise floor
// high above theirs, gainers, events close together).

#include "synth/TraceSynth.h"

namespace fv {

struct SynthCase {
    const char* name;  // readable, as test and report name it
    const char* preset;
    double levelOffsetDb;
    double noiseFloorDb;  // 0: the preset's
    double noiseSpread;   // 0: the preset's
};

inline constexpr SynthCase kSynthCases[] = {
    {"demo", "demo", 0, 0, 0},
    {"short", "short", 0, 0, 0},
    {"longhaul", "longhaul", 0, 0, 0},
    {"gainers", "gainers", 0, 0, 0},
    {"pairs_100m_apart", "pairs", 0, 0, 0},
    {"demo_10dB_lower", "demo", -10, 0, 0},
    {"demo_20dB_lower", "demo", -20, 0, 0},
    {"demo_30dB_lower", "demo", -30, 0, 0},
    {"short_20dB_lower", "short", -20, 0, 0},
    {"longhaul_10dB_lower", "longhaul", -10, 0, 0},
    {"short_5dB_higher", "short", 5, 0, 0},
    {"gainers_20dB_lower", "gainers", -20, 0, 0},
    {"pairs_30dB_lower", "pairs", -30, 0, 0},
    {"demo_noisy_floor_at_minus_36dB", "demo", 0, -36, 1.0},
    {"short_noisy_floor_at_minus_36dB", "short", 0, -36, 1.0},
};

inline SynthOptions synthCaseOptions(const SynthCase& c, uint64_t seed)
{
    SynthOptions o;
    o.preset = c.preset;
    o.seed = seed;
    o.levelOffsetDb = c.levelOffsetDb;
    o.noiseFloorDb = c.noiseFloorDb;
    o.noiseSpread = c.noiseSpread;
    return o;
}

}  // namespace fv
