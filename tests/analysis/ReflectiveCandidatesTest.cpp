// The driver's own stages (noise levels, fibre slope, gap length, assembly) and the
// reflective candidate search, on small crafted arrays.

#include "analysis/AnalysisContext.h"
#include "support/FibreLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fv;
using fv::test::Fibre;

namespace {

AnalysisContext ContextFor(const fv::test::Trace& t, int pulseNs)
{
    AnalysisContext c;
    c.pointCount = t.n();
    c.distance = t.D();
    c.pulseWidthNs = pulseNs;
    c.dataSpacing = 50000;
    c.wavelengthNm = 1550;
    c.rangeKm = 20;
    c.upperNoiseLevel = UpperNoiseLevel();
    c.lowerNoiseLevel = LowerNoiseLevel();
    c.endOfSignal = t.n() - 1;
    return c;
}

}  // namespace

TEST(DetectorLevels, NoiseLevelsInSinglePrecision)
{
    EXPECT_NEAR(UpperNoiseLevel(), -48.494850f, 2e-5f);
    EXPECT_NEAR(LowerNoiseLevel(), -56.505150f, 2e-5f);
    EXPECT_NEAR(UpperNoiseLevel() - LowerNoiseLevel(), 8.010300f, 2e-5f);
}

TEST(DetectorLevels, FibreSlopeIsClampedPerWavelength)
{
    struct Case {
        int nm;
        float k, want;
    } cases[] = {{1310, -0.40f, -0.33f}, {1310, -0.10f, -0.28f}, {1310, -0.30f, -0.30f},
                 {1550, -0.10f, -0.17f}, {1550, -0.40f, -0.22f}, {1625, -0.20f, -0.20f}, {850, -3.0f, -0.22f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ClampFibreSlope(c.k, c.nm), c.want) << c.nm << " " << c.k;
}

// The table implies the rule: the result is 15 times the pulse, divided by the spacing over 5000
// taken in integers, with a zero divisor held at 1. For example, pulse 1000 and spacing 100000
// give 15000 / 20 = 750.
TEST(DetectorLevels, GapLengthDividesInIntegersFirst)
{
    struct Case {
        int pulse, spacing, want;
    } cases[] = {
        {100, 50000, 150},    // 1500 / 10
        {10, 70000, 11},      // divisor 14 in integers, then floor(150 / 14 + 0.5) = floor(11.21)
        {100, 1000000, 8},    // 1 m points: 1500 / 200 = 7.5 rounds up to 8
        {100, 1010000, 7},    // divisor 202: 7.43 rounds down
        {1000, 100000, 750},
        {0, 50000, 0},
        {100, 4999, 1500},  // divisor 0 is held at 1
        {100, 0, 1500},
    };
    // Each failure prints the pulse and spacing, so a bad row can be found among the eight.
    for (const Case& c : cases) EXPECT_EQ(GapLength(c.pulse, c.spacing), c.want) << c.pulse << " " << c.spacing;
}

TEST(WindowSlope, FindsTheFibreSlope)
{
    // The three slopes cover both steeper and gentler fibres. The slope must be recovered within
    // 0.0051 dB/km and the intercept within 0.15 dB of the -10 dB start.
    for (float s : {-0.20f, -0.35f, -0.18f}) {
        const auto t = Fibre(20000, 0.002f, -10.0f, s);
        const WindowSlopeResult r = WindowSlope(t.L(), t.D(), t.n(), t.n() - 1, UpperNoiseLevel());
        EXPECT_NEAR(r.slope, s, 0.0051f) << s;
        EXPECT_NEAR(r.intercept, -10.0f, 0.15f);
    }
}

TEST(WindowSlope, WindowSizeChangesAfterTenThousandPoints)
{
    // The trace is the same in both calls. Only the end index passed as the fourth argument
    // decides the window size, switching once it passes 10000.
    const auto t = Fibre(12000, 0.002f, -10.0f, -0.2f);
    // 2000-point windows: 0, 2000, ... 8000, the last one stretched to the end.
    EXPECT_EQ(WindowSlope(t.L(), t.D(), t.n(), 10000, UpperNoiseLevel()).windows, 5);
    // 4000-point windows: 0, 4000 and 8000 to the end.
    EXPECT_EQ(WindowSlope(t.L(), t.D(), t.n(), 10001, UpperNoiseLevel()).windows, 3);
}

TEST(WindowSlope, AnEmptyAccumulatorDoesNotMoveTheSlope)
{
    // Levels far above the grid give no vote at all in the first window.
    auto t = Fibre(8000, 0.002f, -10.0f, -0.3f);
    for (int i = 0; i < 2000; ++i) t.level[static_cast<size_t>(i)] = 200.0f;
    const WindowSlopeResult r = WindowSlope(t.L(), t.D(), t.n(), t.n() - 1, UpperNoiseLevel());
    EXPECT_NEAR(r.slope, -0.3f, 0.0051f);
    // A trace lying wholly at 200 dB gives no vote in any window, so the slope stays exactly at
    // its initial 0.
    const auto empty = Fibre(3000, 0.002f, 200.0f, 0);
    EXPECT_EQ(WindowSlope(empty.L(), empty.D(), empty.n(), empty.n() - 1, UpperNoiseLevel()).slope, 0.0f);
}

TEST(AssembleEvents, StepsGoBeforeTheReflectionTheyEndBefore)
{
    const auto t = Fibre(1000, 0.005f, -10, -0.2f);
    // The count passed below is 2, so the entry at 900 is not a reflection of its own. It only
    // marks the end, and the step at 905 lies beyond it.
    const ReflectiveCandidate cand[] = {{0, 2, 20}, {400, 402, 430}, {900, 900, 900}};
    StepCandidate steps[3];
    steps[0].position = 100;
    steps[0].end = 150;
    steps[1].position = 380;
    steps[1].end = 410;  // ends after the next reflection starts: placed after it
    steps[2].position = 905;
    steps[2].end = 950;  // beyond the sentinel: dropped
    TraceEvent events[kMaxEvents];
    // The expected order places each step among the reflections by where it ends. The step ending
    // at 150 comes before the reflection starting at 400, and the one ending at 410 goes after it.
    // That gives start, step, reflection, step: four events.
    const int n = AssembleEvents(t.D(), t.n(), cand, 2, steps, 3, events);
    ASSERT_EQ(n, 4);
    const int types[] = {kEventStart, kEventNonReflective, kEventReflective, kEventNonReflective};
    const int points[] = {0, 100, 400, 380};
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(events[i].type, types[i]) << i;
        EXPECT_EQ(events[i].pointIndex, points[i]) << i;
    }
    // The reflective event keeps the candidate's peak in markers[4] and the candidate's end in
    // endIndex.
    EXPECT_EQ(events[2].markers[4], 402);
    EXPECT_EQ(events[2].endIndex, 430);
    EXPECT_EQ(events[4].pointIndex, 999);  // the bound after the last event
}

TEST(AssembleEvents, WithoutReflectionsTheFirstStepIsTheStart)
{
    const auto t = Fibre(1000, 0.005f, -10, -0.2f);
    const ReflectiveCandidate sentinel[] = {{900, 900, 900}};
    StepCandidate step;
    step.position = 300;
    step.end = 320;
    TraceEvent events[kMaxEvents];
    // With zero reflections the lone step becomes the start event. With neither reflections nor
    // steps, as in the last call, no events are produced.
    ASSERT_EQ(AssembleEvents(t.D(), t.n(), sentinel, 0, &step, 1, events), 1);
    EXPECT_EQ(events[0].type, kEventStart);
    EXPECT_EQ(events[0].pointIndex, 300);
    EXPECT_EQ(AssembleEvents(t.D(), t.n(), sentinel, 0, nullptr, 0, events), 0);
}

TEST(NoiseEstimate, SecondDifferencesOverTheRange)
{
    const std::vector<float> x = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    // lag 1: |x[i-1] + x[i+1] - 2x[i]| = 2 at every inner point; 8 of them over 9 - 0 - 1 = 8.
    NoiseResult r = NoiseEstimate(x.data(), 0, 9, 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_NEAR(r.noise, 16.0 / 8.0, 1e-7);
    EXPECT_NEAR(NoiseEstimate(x.data(), 9, 0, 1).noise, r.noise, 1e-12);  // either order
    // A range of 0..4 with lag 4 leaves no inner point, so the call reports failure with status -1
    // and noise -1.
    r = NoiseEstimate(x.data(), 0, 4, 4);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.noise, -1);
}

TEST(MeanDeviation, MeanOfAbsoluteDifferencesClippedToTheTrace)
{
    const std::vector<float> x = {1, 2, 3, 4}, s = {1, 1, 1, 1};
    // The mean is (0 + 1 + 2 + 3) / 4 = 1.5. In the second call the end 100 is clipped to the last
    // point 3, so points 2..3 give (2 + 3) / 2 = 2.5.
    EXPECT_FLOAT_EQ(MeanDeviation(x.data(), s.data(), 0, 3, 4), 1.5f);
    EXPECT_FLOAT_EQ(MeanDeviation(x.data(), s.data(), 2, 100, 4), 2.5f);
}

TEST(SmoothRepeated, AveragesTheInnerPointsOnly)
{
    std::vector<float> shortTrace(42, -10.0f);
    shortTrace[20] = -5;
    const std::vector<float> before = shortTrace;
    // The 42-point trace is one short of 2 × 21 + 1, so neither the spike at 20 nor anything else
    // changes.
    SmoothRepeated(shortTrace.data(), 0, 41, 5, 21);
    EXPECT_EQ(shortTrace, before);  // fewer than 43 points: nothing to smooth

    std::vector<float> x(200, -10.0f);
    x[100] = -10 + 2.1f;
    // One pass with a 21-point window spreads the 2.1 dB spike as 2.1 / 21 = 0.1 over points
    // 90..110. Point 89's window of 79..99 misses the spike, and point 0 is never averaged.
    SmoothRepeated(x.data(), 0, 199, 1, 21);
    EXPECT_NEAR(x[100], -10 + 0.1f, 1e-5f);
    EXPECT_NEAR(x[90], -10 + 0.1f, 1e-5f);
    EXPECT_NEAR(x[89], -10.0f, 1e-6f);
    EXPECT_FLOAT_EQ(x[0], -10.0f);
}

TEST(MinReflectionHeight, ByLevelPulseAndRange)
{
    // The deep cases are written relative to the lower noise level, so they follow that level if
    // it changes.
    const float N = LowerNoiseLevel();
    struct Case {
        float level;
        int pulse;
        float range;
        float want;
    } cases[] = {
        {-20, 100, 20, 3.0f},        // 0.8 dB at -20 dB with 100 ns is not enough
        {-20, 300, 20, 1.0f},
        {-20, 1000, 20, 0.5f},
        {-20, 200, 40, 0.5f},
        {-20, 5, 20, 3.0f},
        {N + 20, 1000, 20, 1.5f},    // d = 1 held at 1.5
        {N + 10, 1000, 20, 11.0f},   // deep: N + 21 - c
        {N + 22, 1000, 20, 1.0f},    // above N + 21: d = 1
    };
    // Each case reads point 20 of a flat 40-point array at the case's level. The Fibre only
    // supplies the point count and distances for the context, and the range is overridden per
    // case.
    for (const Case& c : cases) {
        std::vector<float> level(40, c.level);
        auto t = Fibre(40, 0.005f, 0, 0);
        AnalysisContext ctx = ContextFor(t, c.pulse);
        ctx.rangeKm = c.range;
        EXPECT_NEAR(MinReflectionHeight(level.data(), ctx, 20), c.want, 1e-4f) << c.level << " " << c.pulse;
    }
}

namespace {

// A fibre with a block-shaped reflection of `height` dB starting after point `at`.
fv::test::Trace WithReflection(int n, float dx, int at, float height, int width)
{
    // The base starts at -20 dB with a -0.2 slope. The block lifts points at+1 through at+width,
    // and the i < n test keeps a block near the end inside the trace.
    auto t = Fibre(n, dx, -20.0f, -0.2f);
    for (int i = at + 1; i <= at + width && i < n; ++i) t.level[static_cast<size_t>(i)] += height;
    return t;
}

int Candidates(fv::test::Trace& t, int pulse, ReflectiveCandidate* cand)
{
    AnalysisContext ctx = ContextFor(t, pulse);
    std::vector<float> plain(t.level.size()), work(t.level.size());
    // plain and work are scratch buffers sized like the trace. The level array itself is passed
    // in, and the smoothing test below reads it back afterwards.
    return FindReflectiveCandidates(t.level.data(), plain.data(), work.data(), t.D(), cand, ctx, {});
}

}  // namespace

TEST(FindReflectiveCandidates, AFallingTraceHasOnlyTheLaunchEntry)
{
    auto t = Fibre(3000, 0.005f, -10, -0.2f);
    ReflectiveCandidate cand[kReflectiveRoom];
    // A steadily falling fibre yields only the launch entry, spanning 0..0.
    ASSERT_EQ(Candidates(t, 100, cand), 1);
    EXPECT_EQ(cand[0].start, 0);
    EXPECT_EQ(cand[0].end, 0);
}

TEST(FindReflectiveCandidates, RiseHeightAgainstThePulse)
{
    struct Case {
        float height;
        int pulse;
        int want;  // candidates, the launch entry included (there is one even without a rise)
    } cases[] = {{0.8f, 100, 1}, {3.5f, 100, 2}, {0.8f, 1000, 2}, {0.3f, 1000, 1}};
    for (const Case& c : cases) {
        auto t = WithReflection(3000, 0.005f, 1500, c.height, 30);
        ReflectiveCandidate cand[kReflectiveRoom];
        const int count = Candidates(t, c.pulse, cand);
        EXPECT_EQ(count, c.want) << c.height << " dB at " << c.pulse << " ns";
        ASSERT_GE(count, 1);
        EXPECT_EQ(cand[0].start, 0);
        if (count == 2) {
            EXPECT_EQ(cand[0].start, 0);
            // The start is the last point before the block, which begins at 1501, and the peak is
            // that first raised point.
            EXPECT_EQ(cand[1].start, 1500);
            EXPECT_EQ(cand[1].peak, 1501);
        }
    }
}

TEST(FindReflectiveCandidates, TheSmoothedFibreIsQuieterBetweenReflections)
{
    auto t = WithReflection(3000, 0.005f, 1500, 4, 30);
    // Alternating ±0.02 makes neighbours differ by 0.04. After the search, t.level holds the
    // smoothed trace.
    for (int i = 0; i < t.n(); ++i) t.level[static_cast<size_t>(i)] += (i % 2 ? 0.02f : -0.02f);
    const std::vector<float> noisy = t.level;
    ReflectiveCandidate cand[kReflectiveRoom];
    ASSERT_EQ(Candidates(t, 100, cand), 2);
    // between the launch and the reflection the alternation is averaged away
    EXPECT_LT(std::fabs(t.level[800] - t.level[801]), 0.01f);
    EXPECT_NEAR(std::fabs(noisy[800] - noisy[801]), 0.04f, 0.002f);
}

TEST(MergeCandidates, TwoReflectionsAMetreApartAtTheStartAreOne)
{
    auto t = Fibre(3000, 0.001f, -10, -0.2f);
    // Raising point 5 to -6 dB makes it the higher of the two peaks, so the merged candidate keeps
    // peak 5.
    t.level[5] = -6;
    AnalysisContext ctx = ContextFor(t, 10);
    ReflectiveCandidate cand[kReflectiveRoom] = {{0, 3, 8}, {1, 5, 12}, {2000, 2001, 2100}};
    const int count = MergeCandidates(cand, 3, t.L(), t.D(), t.L(), ctx);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(cand[0].peak, 5);  // the higher peak
    EXPECT_EQ(cand[0].end, 12);  // the second's end
    EXPECT_EQ(cand[1].start, 2000);
}

TEST(MergeCandidates, TheLaunchDeadZoneSwallowsWhatStartsInIt)
{
    auto t = Fibre(3000, 0.005f, -10, -0.2f);
    AnalysisContext ctx = ContextFor(t, 1000);  // 1000 ns: 0.12 km, 24 points
    ReflectiveCandidate cand[kReflectiveRoom] = {{0, 0, 10}, {20, 21, 30}, {30, 31, 40}, {500, 501, 520}};
    // 24 points cover the launch dead zone. The candidate at 20 starts inside it and is absorbed,
    // so the launch end becomes 30. The candidate at 30 starts outside and survives, leaving 4 - 1
    // = 3 entries.
    ASSERT_EQ(MergeCandidates(cand, 4, t.L(), t.D(), t.L(), ctx), 3);
    EXPECT_EQ(cand[0].end, 30);
    EXPECT_EQ(cand[1].start, 30);
}

TEST(FindCandidateEnds, TheDeadZoneEndsWhereTheFibreIsStraightAgain)
{
    auto t = WithReflection(3000, 0.005f, 1500, 4, 30);
    // the reflection's tail falls back over 20 points
    for (int i = 1531; i < 1551; ++i) t.level[static_cast<size_t>(i)] += 4.0f * static_cast<float>(1551 - i) / 21.0f;
    AnalysisContext ctx = ContextFor(t, 100);
    ReflectiveCandidate cand[kReflectiveRoom] = {{0, 0, 0}, {1500, 1501, 1501}, {2999, 2999, 2999}};
    FindCandidateEnds(t.L(), t.D(), cand, 2, t.L(), ctx);
    // The end must land after the tail, at 1551 or later, yet within 200 points. The launch
    // entry's end must move off 0 but stay before the reflection at 1500.
    EXPECT_GE(cand[1].end, 1551);
    EXPECT_LT(cand[1].end, 1700);
    EXPECT_GE(cand[0].end, 1);
    EXPECT_LT(cand[0].end, 1500);
}
