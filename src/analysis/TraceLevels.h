#pragma once
// The levels a trace sits at: where its backscatter starts after the launch and where its
// noise lies after the fibre end. The detector's level rules were made for traces whose
// launch and noise lie in one range; these measurements let it work on traces that lie
// elsewhere (see PlanLevelling).

namespace fv {

struct TraceLevels {
    bool measured = false;   // false: too short or too rough to say; nothing is levelled
    float launch = 0;        // backscatter just after the launch dead zone (median, dB)
    bool endsInNoise = false;
    float noiseTop = 0;      // 95th percentile of the noise at the end of the trace
    float noiseMedian = 0;   // its median
    float fibreBottom = 0;   // the fibre's level where it sinks into the noise (or at the trace's end)
};

TraceLevels MeasureTraceLevels(const float* level, const float* distance, int pointCount, int pulseWidthNs);

// The launch levels and the noise levels the detector's rules assume: a trace whose launch and
// noise lie inside these is analysed exactly as it stands.
inline constexpr float kAssumedLaunchLow = -16.0f;
inline constexpr float kAssumedLaunchHigh = -5.0f;
inline constexpr float kAssumedNoiseTopLow = -57.0f;
inline constexpr float kAssumedNoiseTopHigh = -48.0f;
// How far the noise line of the end-of-fibre rules stays below the fibre's last level.
inline constexpr float kNoiseLineMargin = 1.5f;

struct Levelling {
    float shift = 0;       // added to the whole trace before the stages run
    float noiseShift = 0;  // added to the noise levels of the rules that tell noise from fibre
    // The level (levelled) below which the trace has sunk into its noise; 0 where the rules'
    // own level stands (a trace in the assumed range).
    float signalEndLevel = 0;
};

// `noiseLine` is the level below which the end-of-fibre rules call the (levelled) trace noise.
Levelling PlanLevelling(const TraceLevels& levels, float noiseLine);

}  // namespace fv
