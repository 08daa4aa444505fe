#pragma once
// Synthetic OTDR traces with known events, for the "synth" command, round-trip tests,
// benchmarks and the fuzz corpus. The same options always give the same slot contents.

#include "document/TraceRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fv {

// One event as placed by the synthesiser: what a detector should find.
struct SynthEvent {
    int type;            // EventType
    int endFlag;         // kEndFlagFibreEnd for the fibre end
    int pointIndex;
    float distanceKm;
    float lossDb;        // positive for a drop, negative for a gainer, 0 at start and end
    float reflectanceDb; // 0 for non-reflective events
};

struct SynthOptions {
    std::string preset = "demo";
    int points = 0;      // 0 = the preset's own count
    uint64_t seed = 1;
    // Moves the whole trace, its noise with it, as an instrument with another zero would
    // show it (levels below the file's -65.535 dB stay there); reflections that would not
    // fit below the top of the scale are made weaker.
    double levelOffsetDb = 0;
    // The noise floor instead of the preset's; 0 keeps the preset's.
    double noiseFloorDb = 0;
    // How far the detector noise spreads about the floor, relative to it; 0 keeps the 0.3 of
    // the presets, 1 gives the rough noise of a trace whose floor is barely averaged.
    double noiseSpread = 0;
};

struct SynthResult {
    bool ok = false;
    std::string error;
    std::vector<SynthEvent> truth;
};

std::vector<std::string> synthPresetNames();

// Fills `slot` (points, distances, events, parameters and block records) so that the
// writer can encode it. `inUse` and `path` are left alone. On failure the slot is untouched.
SynthResult synthesizeTrace(const SynthOptions& options, TraceSlot& slot);

}  // namespace fv
