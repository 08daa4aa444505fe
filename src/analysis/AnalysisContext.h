#pragma once
// The automatic event detector: the record that carries one run's parameters between its
// stages, the candidate records of the stages, and the stages themselves. The driver is
// DetectEvents; every stage is a free function so that it can be tried on small arrays.

#include <cstdint>
#include <functional>

#include "document/TraceRecords.h"

namespace fv {

// One run's parameters, filled by the scan from the trace; the `out` fields are the
// detector's own.
struct AnalysisContext {
    float rangeKm = 0;
    int32_t pulseWidthNs = 0;
    int32_t dataSpacing = 0;     // as stored: 100 ps units per 10000 points
    int32_t wavelengthNm = 0;
    float backscatterDb = 0;
    float endThresholdDb = 0;
    int32_t suppressPoint = 0;   // a step near this point is suppressed; 0 = none
    int32_t moduleCode = 0;      // '+', '1' or '7' select tuning tables
    int32_t moduleVariant = 0;   // '?' selects the second tuning set
    float upperNoiseLevel = 0;   // out
    int32_t endOfSignal = 0;     // out
    int32_t pointCount = 0;
    const float* distance = nullptr;
    float lowerNoiseLevel = 0;   // out
    int32_t searchStart = 0;
    int32_t moduleFlag = 0;
    // The threshold table used for module codes that have none of their own ('+' by
    // default, see StepThresholds). Not taken from the trace.
    int32_t fallbackModuleCode = '+';
    // The trace's own thresholds where it gives usable ones, 0 where not: the smallest step
    // loss and the faintest reflectance (negative, dB) the instrument reports as an event.
    float lossThresholdDb = 0;
    float reflThresholdDb = 0;
    // The point of the instrument's front panel where the trace holds points recorded ahead
    // of it (0 where the first point is the panel or lies beyond it). Those points are no
    // fibre: whatever level they hold, the signal cannot end among them.
    int32_t frontPanelPoint = 0;
    // out: the levelling of the run (TraceLevels.h). `levelShift` was added to the working
    // copies of the trace; `noiseShift` moves the noise levels of the rules that tell noise
    // from fibre (NoiseLower/NoiseUpper), where the run found the trace's noise elsewhere.
    float levelShift = 0;
    float noiseShift = 0;
};

// The noise levels as the rules that tell noise from fibre use them.
inline float NoiseLower(const AnalysisContext& c) { return c.lowerNoiseLevel + c.noiseShift; }
inline float NoiseUpper(const AnalysisContext& c) { return c.upperNoiseLevel + c.noiseShift; }

// The thresholds of a trace file as the detector takes them: a loss threshold between
// 0.005 and 2 dB and a reflectance threshold between -80 and -20 dB (given either sign) are
// used; anything else (0, a file's placeholder) gives 0, the detector's own rules.
float usableLossThreshold(float db);
float usableReflectanceThreshold(float db);

// The two noise levels, in single precision as the instruments compute them.
float UpperNoiseLevel();  // 5 log10(0.002) - 35
float LowerNoiseLevel();  // 5 log10(0.00005) - 35

// Set by every run: the height above the lower noise level below which the trace counts
// as noise at the fibre end.
extern float endLevelOffset;

inline constexpr int kMaxReflectiveCandidates = 50;
inline constexpr int kReflectiveRoom = 60;  // the 50, the launch entry and the sentinel
inline constexpr int kMaxStepRuns = 146;
inline constexpr int kStepRunRoom = 150;

struct ReflectiveCandidate {
    int32_t start = 0;  // first point of the rise
    int32_t peak = 0;   // highest point of the rise
    int32_t end = 0;    // last point of the dead zone
};

struct StepRun {
    int32_t start = 0;
    int32_t extremePoint = 0;  // set for runs closed at the gap end
    int32_t end = 0;
    int32_t window = 0;        // c
    int32_t gap = 0;           // L
    int32_t gapStart = 0;      // H
    int32_t gapEnd = 0;        // G
    float threshold = 0;
    float reserve = 0;
    float extremeValue = 0;    // minimum of the derivative for a drop, maximum for a rise
};

struct StepRunList {
    StepRun runs[kStepRunRoom];
    int32_t state = 0;  // 0 idle, 1 inside a drop, 2 inside a rise
    int32_t count = 0;
    int32_t settle = 0;
};

struct StepCandidate {
    int32_t position = 0;
    int32_t reserved = 0;
    int32_t end = 0;
    float distanceKm = 0;
    int32_t runStart = 0, runEnd = 0;
    float extremeValue = 0;
    int32_t window = 0;
    int32_t gap = 0;
    float threshold = 0;  // of the run it came from
};

// Receives (total, done); may be empty.
using ProgressFn = std::function<void(int total, int done)>;

// Where the step search writes its diagnostic lines ("\n\r..fThre = ..."); none by default.
// The desktop program routes them to its debug log.
extern void (*detectorDebugLine)(const char* line);

// ---- driver (DetectEvents.cpp) ----

// Turns `levelCopy` (smoothed in parts as the run goes) into a fresh event list in
// `events` (room for kMaxEvents) and returns the count. `derivative` and `detrended` have
// room for the trace; `windowLog` may be null.
int DetectEvents(float* levelCopy, TraceEvent* events, AnalysisContext& context, const ProgressFn& progress,
                 float* derivative, float* detrended, float* slopeOut, float* interceptOut,
                 int32_t* detrendedFixed, int32_t* windowLog);

struct WindowSlopeResult {
    float slope = 0;      // dB/km, before clamping
    float intercept = 0;  // of the last window
    int windows = 0;
};
// Fibre slope by a windowed Hough vote over 0..endOfSignal.
WindowSlopeResult WindowSlope(const float* level, const float* distance, int pointCount, int endOfSignal,
                              float upperNoiseLevel, const ProgressFn& progress = {});
// The fibre slope kept within what the wavelength's fibre can have.
float ClampFibreSlope(float k, int wavelengthNm);
// Gap length parameter L: about three quarters of the pulse width, in points.
int GapLength(int pulseWidthNs, int dataSpacing);
// Merges reflective candidates (candidateCount of them plus the sentinel after them) and
// step candidates into events; returns the count.
int AssembleEvents(const float* distance, int pointCount, const ReflectiveCandidate* candidates,
                   int candidateCount, const StepCandidate* steps, int stepCount, TraceEvent* events);

// ---- reflective candidates (ReflectiveCandidates.cpp) ----

struct NoiseResult {
    int status = -1;  // 1 ok, -1 too few points
    double noise = -1;
};
NoiseResult NoiseEstimate(const float* x, int a, int b, int lag);
float MeanDeviation(const float* x, const float* smooth, int from, int to, int count);
void SmoothRepeated(float* x, int first, int last, int passes, int width);
float MinReflectionHeight(const float* level, const AnalysisContext& context, int i);
int FindReflectiveCandidates(float* levelCopy, float* plainCopy, float* slopeWork, const float* distance,
                             ReflectiveCandidate* candidates, const AnalysisContext& context,
                             const ProgressFn& progress);
void SmoothBetweenCandidates(float* x, const float* distance, int first, int last, float* slopeOut, int passes,
                             const ReflectiveCandidate* candidates, int count);
void FindCandidateEnds(const float* levelCopy, const float* distance, ReflectiveCandidate* candidates, int count,
                       const float* plainCopy, const AnalysisContext& context);
int MergeCandidates(ReflectiveCandidate* candidates, int count, const float* levelCopy, const float* distance,
                    const float* plainCopy, const AnalysisContext& context);

// ---- non-reflective steps (StepDetection.cpp) ----

int SubWindowLength(float dx);
int NoiseLag(float dx, const AnalysisContext& context);
struct StepThresholdResult {
    float threshold = 0;  // T
    int window = 10;      // c, points
    int medianHalfWidth = 10;
    float reserve = 30.0f;
};
StepThresholdResult StepThresholds(double noise, float dx, float segmentMetres, const AnalysisContext& context);
// Running median of fixed[] (x 100000) into out[] over a..b widened by m on each side.
void MedianFilter(const int32_t* fixed, float* out, int n, int a, int b, int m);
// Two-window difference of x into D over [V, R]; mode 1 whole gap, 2 starts at the gap
// start, 3 ends at the gap end, 4 neither.
void DifferenceTrace(int mode, int n, const float* x, float* D, int V, int R, int c, int L);

void DetectSteps(const float* detrendedCopy, const AnalysisContext& context, StepRunList& runs, int L,
                 float* detrended, const float* distance, float* derivative, int H, int G,
                 const int32_t* detrendedFixed, int32_t* windowLog);
struct SubRuns {
    int count = 0;
    int start[2] = {};
    int end[2] = {};
};
SubRuns CountSubRuns(const float* D, float t, int start, int end);
// Records the open drop of `runs` (start in runs.runs[runs.count]) ending before w.
void CloseFallingRun(StepRunList& runs, const float* D, float m1, int w, const StepRun& proto);
// A falling run wider than one step makes (2c + 2L) may hold steps closer than the window c.
// The median-filtered levelled trace x (gap H..G) is differenced again with a window short
// enough to part them; when that shows two or more drops, each becomes a run of its own and
// the short difference replaces D over the run. Steps closer still are parted on the
// unfiltered levelled trace `raw` where it levels off between two falls; each fall becomes a
// short run at its start, D there holding its size. Returns whether it split.
bool SplitCloseSteps(StepRunList& runs, float* D, const float* x, const float* raw, int H, int G, int start,
                     int last, const StepRun& proto);
int RefineSteps(const StepRunList& runs, const float* derivative, const float* distance,
                const AnalysisContext& context, StepCandidate* out);

// ---- clean-up and end of fibre (EventCleanup.cpp) ----

struct CleanupInputs {
    const AnalysisContext* context = nullptr;
    float slopeK = 0;
    float lastIntercept = 0;
    const float* plainCopy = nullptr;
    const float* levelCopy = nullptr;
    const float* detrended = nullptr;
    int signalLost = 0;
    const ProgressFn* progress = nullptr;
};
// events has room for kMaxEvents; count is the assembled count. Returns the final count.
int CleanUpEvents(TraceEvent* events, int count, const CleanupInputs& in);

void AssignEventMarkers(TraceEvent* events, int count, int pointCount, const float* level);
int DropWeakSteps(TraceEvent* events, int count);
int SuppressStepAt(TraceEvent* events, int count, int point);
int MarkFibreEnd(TraceEvent* events, int count, const float* level, const float* distance,
                 const AnalysisContext& context, float slopeK);
int DropSmallSteps(TraceEvent* events, int count, const float* level, const AnalysisContext& context);
int DropInconsistentSteps(TraceEvent* events, int count, const AnalysisContext& context);
// A step is a level offset the trace shows beyond what its fibre shows on its own. On each
// side of a step, the stretch its loss was fitted over is split in two at points through
// its middle half, a line is fitted to each part and their offset at the split taken; the
// root mean square of these offsets is how far two fitted lines stand apart on that stretch
// where no event lies (a wobble of the trace, the noise left after averaging). A step whose
// loss is not kWobbleMultiple times the larger of the two sides' spreads is no event. A side
// shorter than kWobbleMinPoints tells nothing and is left out; a step with neither side long
// enough is kept.
inline constexpr float kWobbleMultiple = 2.5f;
inline constexpr int kWobbleMinPoints = 20;
// The spread of the offsets between two lines fitted to first..last split at its middle
// half; 0 when the stretch is shorter than kWobbleMinPoints.
float SplitOffsetSpread(const float* level, const float* distance, int first, int last);
int DropStepsWithinWobble(TraceEvent* events, int count, const float* level, const AnalysisContext& context);
// Reflections fainter than the trace's own reflectance threshold are no events of it.
int DropFaintReflections(TraceEvent* events, int count, const AnalysisContext& context);
void PlaceGainSteps(TraceEvent* events, int count, const float* level, const float* distance, float slopeK,
                    int pointCount);
void PlaceLossSteps(TraceEvent* events, int count, const float* level, const float* detrended,
                    const float* distance, const AnalysisContext& context);
int MergeReflections(TraceEvent* events, int count, const float* level, const float* distance,
                     const AnalysisContext& context);
// Returns 1 when an attempt moved or set the end mark.
int RelocateFibreEnd(TraceEvent* events, int count, const float* levelCopy, const float* distance,
                     const AnalysisContext& context);
// A fibre that ends on a strong reflection does not drop into the noise at once: the receiver
// recovers from the reflection over a tail far steeper than any fibre, and reaches the noise
// only at the tail's end. When the end was marked where the tail meets the noise, right after
// a reflection, and the trace falls steeper than kTailFallDbPerKm all the way from the
// reflection's dead zone to there, the reflection is the end. Returns the end event's index
// (-1 for none).
inline constexpr float kTailFallDbPerKm = 2.0f;  // no fibre loses this much per km
inline constexpr int kTailFitPoints = 10;
int EndAtTailingReflection(TraceEvent* events, int count, const float* level, const float* distance,
                           const AnalysisContext& context);
// Nothing after the fibre end is an event: what rises out of the noise there is noise, or a
// ghost of an earlier reflection.
int TrimAfterEnd(TraceEvent* events, int count, int endEvent);

}  // namespace fv
