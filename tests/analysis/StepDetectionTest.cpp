// Non-reflective steps: the tables, the running median and difference, and the run
// state machine on small crafted arrays.

#include "analysis/AnalysisContext.h"
#include "support/FibreLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace fv;

namespace {

AnalysisContext Context(int moduleCode, int pulseNs, int n, const float* distance)
{
    AnalysisContext c;
    c.moduleCode = moduleCode;
    c.pulseWidthNs = pulseNs;
    c.pointCount = n;
    c.distance = distance;
    c.endOfSignal = n - 1;
    c.upperNoiseLevel = UpperNoiseLevel();
    c.lowerNoiseLevel = LowerNoiseLevel();
    return c;
}

}  // namespace

TEST(StepTables, SubWindowAndLagBySpacing)
{
    struct Case {
        float dx;
        int window, lag, lagQ;
    } cases[] = {{0.0001f, 10000, 8, 16}, {0.00012f, 5000, 8, 16}, {0.00015f, 4000, 8, 16}, {0.0002f, 2500, 8, 16},
                 {0.0003f, 2000, 4, 16},  {0.0005f, 1000, 4, 16},  {0.001f, 500, 4, 16},     {0.005f, 1000, 4, 4},
                 {0.02f, 1000, 1, 4},     {0.00005f, 10000, 16, 16}};
    AnalysisContext plain, q;
    q.moduleVariant = '?';
    for (const Case& c : cases) {
        EXPECT_EQ(SubWindowLength(c.dx), c.window) << c.dx;
        EXPECT_EQ(NoiseLag(c.dx, plain), c.lag) << c.dx;
        EXPECT_EQ(NoiseLag(c.dx, q), c.lagQ) << c.dx;
    }
}

TEST(StepTables, ThresholdsByModuleNoiseAndSpacing)
{
    struct Case {
        int code, variant, pulse;
        double noise;
        float dx, segment;
        float T;
        int c, m;
        float reserve;
    } cases[] = {
        {'+', 0, 1000, 0.005, 0.01f, 5000, 0.04f, 15, 10, 30},      // coarse, quiet
        {'+', 0, 20000, 0.005, 0.01f, 5000, 0.08f, 15, 10, 30},     // coarse, very long pulse
        {'+', 0, 1000, -1, 0.01f, 5000, 0.04f, 15, 10, 30},         // a failed estimate: first row
        {'+', 0, 1000, 0.3, 0.01f, 5000, 0.7f, 50, 40, 30},
        // fine spacing: c = int(metres / 1.2), truncated
        {'+', '?', 1000, 0.05, 0.0012f, 5000, 0.3f, 83, 40, 30},   // variant '?'
        {'+', 0, 1000, 0.01, 0.0012f, 80, 0.06f, 16, 40, 500},     // short segment
        {'+', 0, 1000, 0.01, 0.0012f, 800, 0.03f, 58, 40, 500},    // long segment
        {'+', 0, 5000, 0.01, 0.0012f, 2000, 0.03f, 83, 40, 500},   // long segment and pulse: 100 m
        {'+', 0, 1000, 0.22, 0.0012f, 80, 0.15f, 16, 40, 500},
        {'+', 0, 1000, 0.22, 0.0012f, 800, 0.12f, 58, 40, 500},
        {'+', 0, 1000, 0.9, 0.0012f, 800, 1.0f, 8, 40, 500},
        {'1', 0, 1000, 0.005, 0.0012f, 800, 0.018f, 83, 40, 30},
        {'1', 0, 1000, 0.005, 0.001f, 800, 0.018f, 100, 40, 30},    // 1 m points: 100 m is 100
        {'7', 0, 1000, 0.1, 0.002f, 800, 0.08f, 100, 40, 30},       // 2 m points: 200 m is 100
        {'1', 0, 1000, 0.1, 0.0012f, 800, 0.15f, 41, 40, 30},
        {'7', 0, 1000, 0.003, 0.0012f, 800, 0.025f, 83, 40, 30},
        {'7', 0, 1000, 0.6, 0.0012f, 800, 0.3f, 166, 40, 30},
        {'7', 0, 1000, 2.0, 0.0012f, 800, 1.0f, 166, 40, 30},
    };
    for (const Case& k : cases) {
        AnalysisContext ctx;
        ctx.moduleCode = k.code;
        ctx.moduleVariant = k.variant;
        ctx.pulseWidthNs = k.pulse;
        const StepThresholdResult r = StepThresholds(k.noise, k.dx, k.segment, ctx);
        SCOPED_TRACE(::testing::Message() << char(k.code) << " noise " << k.noise << " dx " << k.dx);
        EXPECT_FLOAT_EQ(r.threshold, k.T);
        EXPECT_EQ(r.window, k.c);
        EXPECT_EQ(r.medianHalfWidth, k.m);
        EXPECT_FLOAT_EQ(r.reserve, k.reserve);
    }
}

TEST(StepTables, OtherModulesUseTheFallbackTable)
{
    AnalysisContext other;
    other.moduleCode = 'Q';
    AnalysisContext plus;
    plus.moduleCode = '+';
    const StepThresholdResult a = StepThresholds(0.03, 0.001f, 800, other);
    const StepThresholdResult b = StepThresholds(0.03, 0.001f, 800, plus);
    EXPECT_FLOAT_EQ(a.threshold, b.threshold);
    EXPECT_EQ(a.window, b.window);
    other.fallbackModuleCode = '7';
    EXPECT_FLOAT_EQ(StepThresholds(0.03, 0.001f, 800, other).threshold, 0.04f);
}

TEST(MedianFilter, MatchesASortedWindowAtEveryPoint)
{
    const int n = 300, m = 7;
    std::vector<int32_t> fixed(n);
    uint32_t h = 12345;
    for (int32_t& v : fixed) {
        h = h * 1103515245u + 12345u;
        v = static_cast<int32_t>(h >> 16) % 2000 - 1000;
    }
    std::vector<float> out(n, 99.0f);
    MedianFilter(fixed.data(), out.data(), n, 50, 200, m);
    for (int i = 0; i < n; ++i) {
        if (i < 50 || i > 200) {
            EXPECT_EQ(out[static_cast<size_t>(i)], 99.0f) << i;  // outside a..b: untouched
            continue;
        }
        std::vector<int32_t> w(fixed.begin() + (i - m), fixed.begin() + (i + m + 1));
        std::nth_element(w.begin(), w.begin() + m, w.end());
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], static_cast<float>(w[static_cast<size_t>(m)]) / 100000.0f) << i;
    }
}

TEST(MedianFilter, TheLastPointsRepeatWhenTheWindowReachesTheEnd)
{
    const int n = 100, m = 5;
    std::vector<int32_t> fixed(n);
    for (int i = 0; i < n; ++i) fixed[static_cast<size_t>(i)] = i * 100000;
    std::vector<float> out(n, -1.0f);
    MedianFilter(fixed.data(), out.data(), n, 60, 99, m);
    EXPECT_FLOAT_EQ(out[60], 60.0f);
    EXPECT_FLOAT_EQ(out[n - 2 - m], static_cast<float>(n - 2 - m));
    for (int i = n - 1 - m; i < n; ++i) EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], static_cast<float>(n - 2 - m)) << i;
    // too short for the window: nothing happens
    std::vector<float> small(8, -1.0f);
    MedianFilter(fixed.data(), small.data(), 8, 0, 7, 5);
    EXPECT_EQ(small, std::vector<float>(8, -1.0f));
}

TEST(DifferenceTrace, MeanAfterMinusMeanBefore)
{
    const int n = 200, c = 5, L = 3;
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = i < 100 ? 0.0f : -1.0f;  // a 1 dB drop after 99
    std::vector<float> D(n, 0.0f);
    DifferenceTrace(4, n, x.data(), D.data(), 20, 180, c, L);
    for (int i = 20; i <= 180; ++i) {
        double after = 0, before = 0;
        for (int j = i + L + 1; j <= i + L + c; ++j) after += x[static_cast<size_t>(j)];
        for (int j = i - c + 1; j <= i; ++j) before += x[static_cast<size_t>(j)];
        EXPECT_NEAR(D[static_cast<size_t>(i)], (after - before) / c, 1e-5) << i;
    }
    EXPECT_FLOAT_EQ(D[99 - L], -1.0f);
    EXPECT_FLOAT_EQ(D[50], 0.0f);
    // At a gap boundary the sub-window repeats its edge point instead of looking past it.
    std::vector<float> E(n, 0.0f);
    DifferenceTrace(3, n, x.data(), E.data(), 20, 97, c, L);
    EXPECT_FLOAT_EQ(E[97], 0.0f);  // x[98..] is not read past R = 97
    DifferenceTrace(4, n, x.data(), E.data(), 20, 97, c, L);
    EXPECT_LT(E[97], 0.0f);
}

TEST(StepRuns, TwoDipsSplitOneDrop)
{
    // A drop whose minimum is -1.3 with two dips deeper than 3T = 0.3 becomes two runs.
    std::vector<float> D(60, 0.0f);
    for (int i = 10; i < 40; ++i) D[static_cast<size_t>(i)] = -0.15f;
    for (int i = 14; i < 19; ++i) D[static_cast<size_t>(i)] = -1.3f;
    for (int i = 28; i < 33; ++i) D[static_cast<size_t>(i)] = -0.8f;
    const SubRuns s = CountSubRuns(D.data(), 0.3f, 10, 40);
    ASSERT_EQ(s.count, 2);
    EXPECT_EQ(s.start[0], 14);
    EXPECT_EQ(s.end[0], 18);
    EXPECT_EQ(s.start[1], 28);

    auto runs = std::make_unique<StepRunList>();
    runs->runs[0].start = 10;
    StepRun proto;
    proto.threshold = 0.1f;
    CloseFallingRun(*runs, D.data(), -1.3f, 40, proto);
    ASSERT_EQ(runs->count, 2);
    EXPECT_EQ(runs->runs[0].start, 10);
    EXPECT_EQ(runs->runs[0].end, 18);
    EXPECT_FLOAT_EQ(runs->runs[0].extremeValue, -1.3f);
    EXPECT_EQ(runs->runs[1].start, 28);
    EXPECT_EQ(runs->runs[1].end, 39);
    EXPECT_FLOAT_EQ(runs->runs[1].extremeValue, -0.8f);

    // A shallow drop (|m1| <= 1) stays one run.
    auto one = std::make_unique<StepRunList>();
    one->runs[0].start = 10;
    CloseFallingRun(*one, D.data(), -0.8f, 40, proto);
    EXPECT_EQ(one->count, 1);
    // An open sub-run at the end is not counted.
    EXPECT_EQ(CountSubRuns(D.data(), 0.3f, 10, 30).count, 1);

    // The run's last point counts: a second dip that climbs back above -3T only at w - 1
    // still splits the drop.
    std::vector<float> late(D);
    for (int i = 28; i < 39; ++i) late[static_cast<size_t>(i)] = -0.8f;
    auto split = std::make_unique<StepRunList>();
    split->runs[0].start = 10;
    CloseFallingRun(*split, late.data(), -1.3f, 40, proto);
    ASSERT_EQ(split->count, 2);
    EXPECT_EQ(split->runs[1].start, 28);
    EXPECT_EQ(split->runs[1].end, 39);
}

namespace {

struct Gap {
    fv::test::Trace t;
    std::vector<float> detrended, derivative;
    std::vector<int32_t> fixed;
    std::unique_ptr<StepRunList> runs = std::make_unique<StepRunList>();
    int32_t log[kWindowLogSize] = {};

    // A levelled fibre (flat) with steps of the given size at the given points.
    Gap(int n, float dx, std::vector<std::pair<int, float>> steps, float wobble = 0.001f)
        : t(fv::test::Fibre(n, dx, -20.0f, 0.0f))
    {
        for (int i = 0; i < n; ++i) {
            float v = -20.0f + (i % 2 ? wobble : -wobble);
            for (auto [at, size] : steps)
                if (i > at) v -= size;
            t.level[static_cast<size_t>(i)] = v;
        }
        detrended = t.level;
        derivative.assign(static_cast<size_t>(n), 0.0f);
        for (float v : t.level) fixed.push_back(static_cast<int32_t>(v * 100000));
    }
    void run(const AnalysisContext& ctx, int L, int H, int G)
    {
        DetectSteps(t.L(), ctx, *runs, L, detrended.data(), t.D(), derivative.data(), H, G, fixed.data(), log);
    }
};

}  // namespace

TEST(DetectSteps, AShortGapHasNoRun)
{
    Gap g(400, 0.001f, {{200, 0.5f}});
    const AnalysisContext ctx = Context('+', 100, g.t.n(), g.t.D());
    g.run(ctx, 5, 195, 204);
    EXPECT_EQ(g.runs->count, 0);
    EXPECT_EQ(g.log[0], 0);
}

TEST(DetectSteps, DropsAndRisesInTheMiddleOfAGap)
{
    struct Case {
        float size;
        int runs;
        bool drop;
    } cases[] = {{0.3f, 1, true}, {-0.3f, 1, false}, {0.01f, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Gap g(3000, 0.001f, {{1500, c.size}});
        const AnalysisContext ctx = Context('+', 100, g.t.n(), g.t.D());
        g.run(ctx, 8, 0, 2999);
        ASSERT_EQ(g.runs->count, c.runs);
        if (c.runs == 0) continue;
        const StepRun& r = g.runs->runs[0];
        // the 70-point windows (70 m at 1 m points) see the step from about 70 points before it to 70 after
        EXPECT_LE(r.start, 1500);
        EXPECT_GE(r.start, 1400);
        EXPECT_GE(r.end, 1500);
        EXPECT_LE(r.end, 1580);
        EXPECT_EQ(r.extremeValue < 0, c.drop);
        EXPECT_EQ(r.gap, 8);
        EXPECT_EQ(r.gapStart, 0);
        // five logged sub-windows of 500 points, the last one stretched to the gap end:
        // first and last point, window, L, median half-width
        EXPECT_EQ(g.log[0], 5);
        const int first[] = {g.log[1], g.log[2], g.log[3], g.log[4], g.log[5]};
        EXPECT_EQ(std::vector<int>(first, first + 5), (std::vector<int>{0, 499, 70, 8, 40}));
        EXPECT_EQ(g.log[1 + 5 * 4], 2000);
        EXPECT_EQ(g.log[2 + 5 * 4], 2999);
        StepCandidate cand[kStepRunRoom];
        ASSERT_EQ(RefineSteps(*g.runs, g.derivative.data(), g.t.D(), ctx, cand), 1);
        EXPECT_NEAR(cand[0].position, 1499, 2);
        EXPECT_EQ(cand[0].end, cand[0].position + 8);
    }
}

TEST(DetectSteps, StepsCloserThanTheWindowArePartedWhenTheTraceShowsTwo)
{
    // 1 m points: the windows are 70 points long, L is 8. Steps closer than the window make
    // one long drop of the difference; the trace itself shows them apart.
    struct Case {
        const char* what;
        std::vector<std::pair<int, float>> steps;
    } cases[] = {
        {"one step", {{1500, 0.3f}}},
        {"two steps 60 m apart", {{1500, 0.3f}, {1560, 0.3f}}},
        {"two steps 90 m apart, the second smaller", {{1500, 0.5f}, {1590, 0.2f}}},
        {"three steps 65 m apart", {{1400, 0.4f}, {1465, 0.3f}, {1530, 0.3f}}},
        // closer than the short difference parts: the trace levels off between the falls
        {"two steps 30 m apart", {{1500, 0.4f}, {1530, 0.2f}}},
        {"three steps 25 m apart", {{1500, 0.3f}, {1525, 0.3f}, {1550, 0.3f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gap g(3000, 0.001f, c.steps);
        const AnalysisContext ctx = Context('+', 100, g.t.n(), g.t.D());
        g.run(ctx, 8, 0, 2999);
        ASSERT_EQ(g.runs->count, static_cast<int>(c.steps.size()));
        StepCandidate cand[kStepRunRoom];
        ASSERT_EQ(RefineSteps(*g.runs, g.derivative.data(), g.t.D(), ctx, cand), g.runs->count);
        for (size_t k = 0; k < c.steps.size(); ++k) {
            EXPECT_NEAR(cand[k].position, c.steps[k].first, 4) << k;
            // the short difference measures the step itself
            EXPECT_NEAR(cand[k].extremeValue, -c.steps[k].second, 0.05f) << k;
        }
    }
}

TEST(DetectSteps, ASmallRiseNearBothEndsIsDropped)
{
    // A rise of 0.08 close to the gap start (within 2(c + L)) and to its end (within c).
    Gap g(600, 0.001f, {{580, -0.08f}}, 0.0f);
    const AnalysisContext ctx = Context('+', 100, g.t.n(), g.t.D());
    g.run(ctx, 2, 550, 599);
    EXPECT_EQ(g.runs->count, 0);
    // The same rise well inside a long gap is kept.
    Gap far(3000, 0.001f, {{1500, -0.08f}}, 0.0f);
    far.run(Context('+', 100, far.t.n(), far.t.D()), 2, 0, 2999);
    EXPECT_EQ(far.runs->count, 1);
}

TEST(DetectSteps, TheRunLimitHoldsOverTheWholeAnalysis)
{
    std::vector<std::pair<int, float>> steps;
    for (int i = 1; i < 400; ++i) steps.push_back({i * 100, i % 2 ? 0.5f : -0.5f});
    Gap g(40100, 0.001f, steps);
    const AnalysisContext ctx = Context('+', 100, g.t.n(), g.t.D());
    g.run(ctx, 8, 0, 40099);
    EXPECT_GE(g.runs->count, kMaxStepRuns);
    EXPECT_LE(g.runs->count, kMaxStepRuns + 1);
    EXPECT_LE(g.log[0], 200);
    const int before = g.runs->count;
    g.run(ctx, 8, 0, 40099);  // a further gap records nothing
    EXPECT_EQ(g.runs->count, before);
}

TEST(DetectSteps, TheSettlePhaseDropsAReflectionTailAtTheGapStart)
{
    // The levelled trace falls gently (-0.3 dB/km), then at -1.5 dB/km over 200 points, as
    // the tail of a reflection does. The derivative's minimum stays above -0.5.
    struct Case {
        int rampStart;
        int runs;
    } cases[] = {{10, 0}, {300, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rampStart);
        Gap g(3000, 0.001f, {}, 0.0f);
        for (int i = 0; i < g.t.n(); ++i) {
            const float km = g.t.distance[static_cast<size_t>(i)];
            const int inRamp = std::clamp(i - c.rampStart, 0, 200);
            const float v = -20.0f - 0.3f * km - 1.2f * static_cast<float>(inRamp) * 0.001f;
            g.t.level[static_cast<size_t>(i)] = g.detrended[static_cast<size_t>(i)] = v;
            g.fixed[static_cast<size_t>(i)] = static_cast<int32_t>(v * 100000);
        }
        const AnalysisContext ctx = Context('+', 100, g.t.n(), g.t.D());
        g.run(ctx, 8, 0, 2999);
        EXPECT_EQ(g.runs->count, c.runs);
        if (c.runs == 1) {
            EXPECT_GE(g.runs->runs[0].start, 69);  // c or more points into the gap
            EXPECT_GT(g.runs->runs[0].extremeValue, -0.5f);
        }
    }
}

TEST(DetectSteps, AStepAfterASteepReflectionTailInTheSameSubWindowIsFound)
{
    // The gap starts on a reflection's tail falling at 10 dB/km for 60 points, steeper than
    // any fibre; a 0.3 dB step follows at point 300, inside the first 500-point sub-window.
    // The settle phase waits out the tail and the step is still a run.
    Gap g(3000, 0.001f, {{300, 0.3f}}, 0.0f);
    for (int i = 0; i < g.t.n(); ++i) {
        const float v = g.t.level[static_cast<size_t>(i)] - 0.01f * static_cast<float>(std::min(i, 60));
        g.t.level[static_cast<size_t>(i)] = g.detrended[static_cast<size_t>(i)] = v;
        g.fixed[static_cast<size_t>(i)] = static_cast<int32_t>(v * 100000);
    }
    const AnalysisContext ctx = Context('+', 100, g.t.n(), g.t.D());
    g.run(ctx, 8, 0, 2999);
    bool step = false;
    for (int r = 0; r < g.runs->count; ++r)
        step = step || (g.runs->runs[r].start <= 300 && g.runs->runs[r].end >= 300 && g.runs->runs[r].extremeValue < 0);
    EXPECT_TRUE(step);
}

namespace {
std::vector<std::string> debugLines;
}  // namespace

TEST(DetectSteps, EverySubWindowWritesItsThresholdLine)
{
    Gap g(3000, 0.001f, {{1500, 0.3f}});
    detectorDebugLine = [](const char* line) { debugLines.emplace_back(line); };
    debugLines.clear();
    g.run(Context('+', 100, g.t.n(), g.t.D()), 8, 0, 2999);
    detectorDebugLine = nullptr;
    ASSERT_EQ(debugLines.size(), 5u);
    EXPECT_EQ(debugLines[0], "\n\r..fThre = 0.030000 [0--499]");
    EXPECT_EQ(debugLines[4], "\n\r..fThre = 0.030000 [2000--2999]");
}
