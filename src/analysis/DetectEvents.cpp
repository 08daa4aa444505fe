// The detector's driver: end of signal, fibre slope, reflective candidates, levelling, the
// step search in the gaps between reflections, assembly of the event list and clean-up.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analysis/AnalysisContext.h"
#include "analysis/DetectorMath.h"
#include "analysis/EventValues.h"
#include "analysis/TraceLevels.h"
#include "analysis/VoteGrid.h"

namespace fv {

using detail::clampIndex;
using detail::truncInt;

float endLevelOffset = 7.0f;

float UpperNoiseLevel() { return 5 * std::log10(0.002f) - 35; }
float LowerNoiseLevel() { return 5 * std::log10(0.00005f) - 35; }

WindowSlopeResult WindowSlope(const float* level, const float* distance, int pointCount, int endOfSignal,
                              float upperNoiseLevel, const ProgressFn& progress)
{
    constexpr int kCols = VoteGrid::kCols;
    WindowSlopeResult r;
    const int E = std::min(endOfSignal, pointCount - 1);
    if (E <= 0)
        return r;
    int W, step;
    if (E <= 10000) { W = 2000; step = 2; }
    else if (E <= 30000) { W = 4000; step = 4; }
    else if (E <= 40000) { W = 6000; step = 6; }
    else { W = 8000; step = 8; }

    const double e0 = 400 - (static_cast<double>(upperNoiseLevel) + 37) * 10;
    const int e0i = truncInt(e0);
    // Only the even rows 0..198 get votes; each window clears what it voted.
    VoteGridLease acc;
    int histogram[200] = {};
    const int windows = (E + W - 1) / W;
    int done = 0;

    for (int start = 0; start < E; start += W) {
        int end = start + W - 1;
        const bool last = E - (start + W) < W / 2;
        if (last) end = E;
        acc->clear();
        for (int p = start; p < end; p += step) {
            const int a = truncInt(static_cast<double>(level[p]) * 10);
            const int64_t m = truncInt(static_cast<double>(distance[p]) * 1000);
            for (int j = -200; j <= -2; j += 2) {
                const int64_t column = a + e0i - (j * m) / 20000;
                if (column >= 0 && column < kCols)
                    acc->vote(j + 200, static_cast<int>(column));
            }
        }
        const GridPeak peak = acc->peak();
        const float slope = static_cast<float>(peak.row - 200) / 200;
        r.intercept = static_cast<float>(peak.col - e0i) / 10;
        const int bin = truncInt(std::floor(std::fabs(200 * slope) + 0.5f)) % 200;
        histogram[bin] += peak.votes;
        ++r.windows;
        if (progress)
            progress(100, 15 + 37 * std::min(++done, windows) / std::max(windows, 1));
        if (last) break;
    }
    int top = 0;
    for (int b = 1; b < 200; ++b)
        if (histogram[b] > histogram[top]) top = b;
    r.slope = -static_cast<float>(top) / 200;
    return r;
}

float ClampFibreSlope(float k, int wavelengthNm)
{
    const float lo = wavelengthNm == 1310 ? -0.33f : -0.22f;
    const float hi = wavelengthNm == 1310 ? -0.28f : -0.17f;
    return k < lo ? lo : (k > hi ? hi : k);
}

int GapLength(int pulseWidthNs, int dataSpacing)
{
    // A data spacing below 5000 would make the divisor 0: such a trace has points closer
    // than 0.05 m, so the pulse spans very many of them; the divisor is held at 1, and L
    // is bounded by the trace length in DetectEvents.
    const int64_t divisor = std::max<int64_t>(int64_t{dataSpacing} * 2 / 10000, 1);
    const int64_t numerator = int64_t{pulseWidthNs} * 15;
    // Only the spacing term is an integer division; the quotient keeps its fraction so
    // that L rounds to the nearest point.
    return truncInt(std::floor(static_cast<double>(numerator) / static_cast<double>(divisor) + 0.5));
}

int AssembleEvents(const float* distance, int pointCount, const ReflectiveCandidate* cand, int candidateCount,
                   const StepCandidate* steps, int stepCount, TraceEvent* events)
{
    // Room for the events and the bound entry after them.
    constexpr int kRoom = kMaxEvents - 1;
    int count = 0;
    int s = 0;
    auto fresh = [&]() -> TraceEvent& {
        events[count] = TraceEvent{};
        return events[count++];
    };
    for (int j = 0; j <= candidateCount && count < kRoom; ++j) {
        const ReflectiveCandidate& c = cand[j];
        for (; s < stepCount && steps[s].end <= c.start && count < kRoom; ++s) {
            const StepCandidate& st = steps[s];
            TraceEvent& e = fresh();
            e.type = kEventNonReflective;
            e.pointIndex = st.position;
            e.endIndex = st.end;
            e.runStart = st.runStart;
            e.runEnd = st.runEnd;
            e.distanceKm = st.distanceKm;
            e.reflectance = 0;
            e.runPeak = st.extremeValue;
            e.runGap = st.gap;
            e.runWindow = st.window;
            e.runThreshold = st.threshold;
            e.markers[1] = st.position;
            e.markers[2] = st.end;
        }
        if (j == candidateCount || count >= kRoom)
            break;
        TraceEvent& e = fresh();
        e.type = kEventReflective;
        e.pointIndex = c.start;
        e.distanceKm = distance[clampIndex(c.start, pointCount)];
        e.endIndex = c.end;
        e.markers[1] = c.start;
        e.markers[2] = c.end;
        e.markers[4] = c.peak;
    }
    if (count > 0)
        events[0].type = kEventStart;
    events[count] = TraceEvent{};
    events[count].pointIndex = pointCount - 1;
    return count;
}

int DetectEvents(float* levelCopy, TraceEvent* events, AnalysisContext& ctx, const ProgressFn& progress,
                 float* derivative, float* detrended, float* slopeOut, float* interceptOut,
                 int32_t* detrendedFixed, int32_t* windowLog)
{
    const int n = std::min(ctx.pointCount, kMaxPoints);
    ctx.pointCount = n;
    // 1.
    if (windowLog)
        std::fill(windowLog, windowLog + kWindowLogSize, 0);
    if (n < 2 || !ctx.distance)
        return 0;
    const float* distance = ctx.distance;
    std::copy(levelCopy, levelCopy + n, detrended);
    std::fill(derivative, derivative + n, 0.0f);

    // 2.
    endLevelOffset = ctx.pulseWidthNs == 5 ? 6.4f : 7.0f;
    ctx.upperNoiseLevel = UpperNoiseLevel();
    ctx.lowerNoiseLevel = LowerNoiseLevel();
    endLevelOffset += ctx.upperNoiseLevel - ctx.lowerNoiseLevel;

    // Levelling into the range the rules assume (TraceLevels.cpp says why); a trace already
    // in that range is left exactly as it is.
    const Levelling levelling =
        PlanLevelling(MeasureTraceLevels(levelCopy, distance, n, ctx.pulseWidthNs), ctx.lowerNoiseLevel + endLevelOffset);
    ctx.levelShift = levelling.shift;
    ctx.noiseShift = levelling.noiseShift;
    if (levelling.shift != 0)
        for (int i = 0; i < n; ++i) levelCopy[i] += levelling.shift;

    // 3.
    const float signalEnd = NoiseLower(ctx) + 0.2f;
    // The search starts at the front panel: points recorded ahead of it lie in the noise
    // without the fibre having ended.
    const int panel = std::clamp(ctx.frontPanelPoint, 0, n - 2);
    SignalEnd se = FindEndOfSignal(levelCopy + panel, distance + panel, n - panel,
                                   levelling.signalEndLevel != 0 ? std::max(signalEnd, levelling.signalEndLevel) : signalEnd);
    se.endPoint += panel;
    ctx.endOfSignal = se.endPoint;
    // The reflective search starts there too: the panel's reflection is the launch.
    ctx.searchStart = std::max(ctx.searchStart, panel);
    if (progress) progress(100, 15);

    // 4.
    const WindowSlopeResult ws = WindowSlope(levelCopy, distance, n, ctx.endOfSignal, ctx.upperNoiseLevel, progress);

    // 5.
    std::vector<float> plainCopy(static_cast<size_t>(n)), slopeWork(static_cast<size_t>(n));
    ReflectiveCandidate cand[kReflectiveRoom];
    int candCount = FindReflectiveCandidates(levelCopy, plainCopy.data(), slopeWork.data(), distance, cand, ctx, progress);
    if (progress) progress(100, 60);
    FindCandidateEnds(levelCopy, distance, cand, candCount, plainCopy.data(), ctx);
    candCount = MergeCandidates(cand, candCount, levelCopy, distance, plainCopy.data(), ctx);
    cand[candCount] = {ctx.endOfSignal, ctx.endOfSignal, ctx.endOfSignal};
    if (progress) progress(100, 80);

    // 6.
    const float K = ClampFibreSlope(ws.slope, ctx.wavelengthNm);

    // 7. Levelling.
    std::vector<float> detrendedCopy(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float v = levelCopy[i] - (distance[i] - distance[0]) * K;
        detrended[i] = v;
        detrendedCopy[static_cast<size_t>(i)] = v;
        detrendedFixed[i] = truncInt(static_cast<double>(v) * 100000);
    }
    if (slopeOut) *slopeOut = K;
    if (interceptOut) *interceptOut = ws.intercept;

    // 8. Steps in the gaps between reflections.
    const int L = std::clamp(GapLength(ctx.pulseWidthNs, ctx.dataSpacing), 0, n);
    auto runs = std::make_unique<StepRunList>();
    for (int w = 0; w < candCount && cand[w].end < ctx.endOfSignal; ++w) {
        const int gapStart = cand[w].end;
        const int nextStart = cand[w + 1].start;
        const int gapEnd = nextStart > gapStart + 11 ? nextStart - 10 : nextStart;
        DetectSteps(detrendedCopy.data(), ctx, *runs, L, detrended, distance, derivative, gapStart, gapEnd,
                    detrendedFixed, windowLog);
    }

    // 9.
    StepCandidate steps[kStepRunRoom];
    const int stepCount = RefineSteps(*runs, derivative, distance, ctx, steps);

    // 10.
    const int assembled = AssembleEvents(distance, n, cand, candCount, steps, stepCount, events);
    CleanupInputs in;
    in.context = &ctx;
    in.slopeK = K;
    in.lastIntercept = ws.intercept;
    in.plainCopy = plainCopy.data();
    in.levelCopy = levelCopy;
    in.detrended = detrended;
    in.signalLost = se.signalLost;
    in.progress = &progress;
    const int count = CleanUpEvents(events, assembled, in);

    // Back to the trace's own levels: losses, reflectances and attenuations are differences
    // of levels and stand as found; what is a level moves back.
    if (levelling.shift != 0) {
        for (int i = 0; i < count; ++i) events[i].level -= levelling.shift;
        for (int i = 0; i < n; ++i) {
            levelCopy[i] -= levelling.shift;
            detrended[i] -= levelling.shift;
        }
        if (interceptOut) *interceptOut -= levelling.shift;
    }
    return count;
}

}  // namespace fv
