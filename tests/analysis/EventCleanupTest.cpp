// Clean-up of the assembled events and the end of the fibre, on small crafted lists.

#include "analysis/AnalysisContext.h"
#include "support/FibreLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace fv;
using fv::test::Fibre;

namespace {

AnalysisContext Context(const fv::test::Trace& t, int pulseNs = 100)
{
    AnalysisContext c;
    c.pointCount = t.n();
    c.distance = t.D();
    c.pulseWidthNs = pulseNs;
    c.wavelengthNm = 1550;
    c.rangeKm = 20;
    c.endThresholdDb = 3;
    c.upperNoiseLevel = UpperNoiseLevel();
    c.lowerNoiseLevel = LowerNoiseLevel();
    c.endOfSignal = t.n() - 1;
    endLevelOffset = 7.0f + (c.upperNoiseLevel - c.lowerNoiseLevel);
    return c;
}

TraceEvent Event(int type, int point, int end, float loss = 0)
{
    TraceEvent e;
    e.type = type;
    e.pointIndex = point;
    e.endIndex = end;
    e.loss = loss;
    return e;
}

}  // namespace

TEST(AssignEventMarkers, FitWindowsBetweenNeighbours)
{
    const auto t = Fibre(5000, 0.001f, -10, -0.2f);
    TraceEvent ev[kMaxEvents];
    ev[0] = Event(kEventStart, 0, 10);
    ev[1] = Event(kEventNonReflective, 1000, 1020);
    ev[1].runGap = 20;
    ev[2] = Event(kEventReflective, 1030, 1040);
    ev[2].markers[4] = 1035;
    AssignEventMarkers(ev, 3, t.n(), t.L());
    // bound after the last event: its end + 2000
    EXPECT_EQ(ev[3].pointIndex, 3040);
    // start: m3 = e + 3, m4 = halfway to the next event, at most e + 403
    EXPECT_EQ(std::vector<int>(ev[0].markers, ev[0].markers + 5), (std::vector<int>{0, 0, 13, 413, 0}));
    // a step far from its neighbour: m1 halfway (raised to g - 403), m2 = g - L
    EXPECT_EQ(std::vector<int>(ev[1].markers, ev[1].markers + 4), (std::vector<int>{597, 980, 1020, 1030}));
    // a reflection close to the step: the whole span on each side; peak marker halfway up
    // its last flat stretch (the fibre falls, so the point before it differs)
    EXPECT_EQ(ev[2].markers[0], 1020);
    EXPECT_EQ(ev[2].markers[1], 1030);
    EXPECT_EQ(ev[2].markers[2], 1043);
    EXPECT_EQ(ev[2].markers[3], 2039);
    EXPECT_EQ(ev[2].markers[4], 1035);
    EXPECT_EQ(ev[1].markers[4], 0);
}

TEST(AssignEventMarkers, OnlyTheStartEvent)
{
    const auto t = Fibre(1000, 0.001f, -10, -0.2f);
    TraceEvent ev[kMaxEvents];
    ev[0] = Event(kEventStart, 0, 12);
    AssignEventMarkers(ev, 1, t.n(), t.L());
    EXPECT_EQ(ev[1].pointIndex, 980);  // n - 20, past which + 2000 would reach
    EXPECT_EQ(ev[0].markers[0], 0);
    EXPECT_EQ(ev[0].markers[1], 0);
    EXPECT_EQ(ev[0].markers[2], 15);
    EXPECT_EQ(ev[0].markers[3], 415);
}

TEST(DropSmallSteps, ByLossLevelAndRange)
{
    const float U = UpperNoiseLevel();
    struct Case {
        float loss, level, range;
        bool kept;
        float fileThreshold = 0;
    } cases[] = {
        {0.005f, -30, 20, false},     // always too small
        {0.5f, -45, 20, false},       // near the noise and below 1.2 dB
        {0.5f, -30, 20, true},
        {1.5f, -45, 20, true},
        {0.5f, -45, 161, true},       // the one range that keeps them
        {0.5f, -45, 161.01f, false},
        {-0.5f, -30, 20, true},       // gainers too
        {0.03f, -30, 20, true},
        {0.03f, -30, 20, false, 0.05f},  // below the trace's own loss threshold
        {0.06f, -30, 20, true, 0.05f},
        {-0.03f, -30, 20, false, 0.05f},
    };
    for (const Case& c : cases) {
        std::vector<float> level(100, c.level), dist(100);
        for (int i = 0; i < 100; ++i) dist[static_cast<size_t>(i)] = 0.001f * static_cast<float>(i);
        AnalysisContext ctx;
        ctx.pointCount = 100;
        ctx.upperNoiseLevel = U;
        ctx.rangeKm = c.range;
        ctx.lossThresholdDb = c.fileThreshold;
        TraceEvent ev[3] = {Event(kEventStart, 0, 0), Event(kEventNonReflective, 50, 60, c.loss)};
        EXPECT_EQ(DropSmallSteps(ev, 2, level.data(), ctx), c.kept ? 2 : 1) << c.loss << " at " << c.level;
    }
}

TEST(DropSteps, AStepIsWeakAgainstThePartOfItsDifferenceAboveTheRunsThreshold)
{
    // The extreme of the difference over a run is deepened by the noise, by about the
    // threshold the run passed; the measured loss is held against the rest.
    struct Case {
        const char* what;
        float loss, runPeak, runThreshold;
        bool kept;
    } cases[] = {
        {"a loss three quarters of the peak, no threshold recorded", 0.075f, -0.1f, 0.0f, true},
        {"a loss under three quarters of the peak, no threshold recorded", 0.07f, -0.1f, 0.0f, false},
        {"a small splice whose difference the noise deepened", 0.069f, -0.094f, 0.03f, true},
        {"a loss far below the difference above the threshold", 0.03f, -0.1f, 0.03f, false},
        {"a gain against a rise above the threshold", -0.05f, 0.076f, 0.03f, true},
        {"a difference no deeper than the threshold", 0.001f, -0.03f, 0.03f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceEvent ev[2] = {Event(kEventStart, 0, 5), Event(kEventNonReflective, 100, 110, c.loss)};
        ev[1].runPeak = c.runPeak;
        ev[1].runThreshold = c.runThreshold;
        EXPECT_EQ(DropWeakSteps(ev, 2), c.kept ? 2 : 1);
    }
}

TEST(DropSteps, WeakSuppressedAndInconsistent)
{
    TraceEvent ev[8] = {Event(kEventStart, 0, 5),
                        Event(kEventNonReflective, 100, 110, 0.05f),   // weak: |loss| < 0.75 |peak|
                        Event(kEventNonReflective, 200, 210, 0.2f),    // a drop with a drop: kept
                        Event(kEventNonReflective, 300, 310, 0.2f),    // a loss with a rise: dropped
                        Event(kEventNonReflective, 400, 410, -0.2f)};  // a gain with a rise: kept
    ev[1].runPeak = -0.1f;
    ev[2].runPeak = -0.2f;
    ev[3].runPeak = 0.2f;
    ev[4].runPeak = 0.2f;
    int count = DropWeakSteps(ev, 5);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(ev[1].pointIndex, 200);
    AnalysisContext ctx;
    ctx.moduleCode = '7';
    count = DropInconsistentSteps(ev, count, ctx);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(ev[1].pointIndex, 200);
    EXPECT_EQ(ev[2].pointIndex, 400);
    // the sign test spares no end mark: a loss with a rise goes even when marked as end,
    // while the '+' rule for short pulses leaves the end mark alone
    {
        TraceEvent e2[4] = {Event(kEventStart, 0, 5), Event(kEventReflective, 100, 110),
                            Event(kEventNonReflective, 300, 310, 4.0f)};
        e2[1].reflectance = -50;
        e2[2].runPeak = 0.2f;
        e2[2].endFlag = kEndFlagFibreEnd;
        AnalysisContext plus;
        plus.moduleCode = '+';
        plus.pulseWidthNs = 100;
        EXPECT_EQ(DropInconsistentSteps(e2, 3, plus), 2);
        EXPECT_EQ(e2[1].type, kEventReflective);
    }
    // a step whose markers straddle the suppressed point goes when below 0.2 dB
    ev[1].loss = 0.15f;
    ev[1].markers[1] = 190;
    ev[1].markers[2] = 215;
    EXPECT_EQ(SuppressStepAt(ev, count, 205), 2);
    EXPECT_EQ(ev[1].pointIndex, 400);
}

TEST(MarkFibreEnd, TheFirstLossOverTheThresholdIsTheEnd)
{
    auto t = Fibre(3000, 0.005f, -10, -0.2f);
    const AnalysisContext ctx = Context(t);
    TraceEvent ev[kMaxEvents] = {Event(kEventStart, 0, 5), Event(kEventNonReflective, 1000, 1010, 0.5f),
                                 Event(kEventReflective, 2000, 2020, 4.0f), Event(kEventReflective, 2500, 2520, 5.0f)};
    for (int i = 0; i < 4; ++i) {
        ev[i].markers[2] = ev[i].endIndex;
        ev[i].markers[3] = ev[i].endIndex + 50;
    }
    ev[0].endFlag = kEndFlagFibreEnd;  // cleared first
    EXPECT_EQ(MarkFibreEnd(ev, 4, t.L(), t.D(), ctx, -0.2f), 4);
    EXPECT_EQ(ev[0].endFlag, 0);
    EXPECT_EQ(ev[2].endFlag, kEndFlagFibreEnd);
    EXPECT_EQ(ev[3].endFlag, 0);
}

TEST(MarkFibreEnd, ATraceThatNeverReachesTheNoiseHasNoEnd)
{
    const auto t = Fibre(3000, 0.005f, -10, -0.2f);
    const AnalysisContext ctx = Context(t);
    TraceEvent ev[kMaxEvents] = {Event(kEventStart, 0, 5), Event(kEventNonReflective, 1000, 1010, 0.5f)};
    ev[1].markers[2] = 1010;
    ev[1].markers[3] = 1060;
    EXPECT_EQ(MarkFibreEnd(ev, 2, t.L(), t.D(), ctx, -0.2f), 2);
    EXPECT_EQ(ev[0].endFlag + ev[1].endFlag, 0);
}

TEST(MarkFibreEnd, WhereTheTraceSettlesInTheNoiseANewEndIsInserted)
{
    // The fibre falls into the noise at point 2000 (below N + endLevelOffset = -41.5 dB).
    auto t = Fibre(3000, 0.005f, -10, -0.2f);
    for (int i = 2000; i < 3000; ++i) t.level[static_cast<size_t>(i)] = -50.0f;
    AnalysisContext ctx = Context(t);
    ctx.endOfSignal = 2500;
    TraceEvent ev[kMaxEvents] = {Event(kEventStart, 0, 5), Event(kEventNonReflective, 500, 510, 0.5f)};
    ev[1].markers[2] = 510;
    ev[1].markers[3] = 560;
    ASSERT_EQ(MarkFibreEnd(ev, 2, t.L(), t.D(), ctx, -0.2f), 3);
    EXPECT_EQ(ev[2].pointIndex, 2000);
    EXPECT_EQ(ev[2].type, kEventNonReflective);
    EXPECT_EQ(ev[2].endFlag, kEndFlagFibreEnd);
    EXPECT_FLOAT_EQ(ev[2].distanceKm, t.distance[2000]);
    EXPECT_EQ(ev[2].markers[4], 2000);
    // An event whose window after it lies in the noise is the end instead.
    ev[2] = TraceEvent{};
    ev[1].markers[3] = 2100;
    EXPECT_EQ(MarkFibreEnd(ev, 2, t.L(), t.D(), ctx, -0.2f), 2);
    EXPECT_EQ(ev[1].endFlag, kEndFlagFibreEnd);
}

TEST(MergeReflections, AWeakEchoInsideThePulseJoinsTheReflection)
{
    const auto t = Fibre(3000, 0.001f, -10, -0.2f);
    const AnalysisContext ctx = Context(t, 100);  // 100 ns: 10 points
    TraceEvent ev[kMaxEvents] = {Event(kEventStart, 0, 5), Event(kEventReflective, 1000, 1010),
                                 Event(kEventReflective, 1015, 1030), Event(kEventReflective, 2000, 2010)};
    ev[1].reflectance = -30;
    ev[1].markers[0] = 990;
    ev[1].markers[3] = 1012;
    ev[2].reflectance = -60;  // 30 dB weaker
    ev[2].markers[0] = 1014;  // within a pulse of the first's window
    ev[2].markers[2] = 1033;
    ev[2].markers[3] = 1500;
    ev[2].markers[4] = 1016;
    ev[2].endFlag = kEndFlagFibreEnd;
    ev[3].reflectance = -30;
    ASSERT_EQ(MergeReflections(ev, 4, t.L(), t.D(), ctx), 3);
    EXPECT_EQ(ev[1].markers[2], 1033);
    EXPECT_EQ(ev[1].markers[3], 1500);
    EXPECT_EQ(ev[1].endFlag, kEndFlagFibreEnd);
    EXPECT_EQ(ev[2].pointIndex, 2000);

    // 100 ns at 1 m points is 10 points: a weak echo 9 points after the window still joins,
    // one 10 points after it does not.
    for (const int gap : {9, 10}) {
        TraceEvent pair[kMaxEvents] = {Event(kEventStart, 0, 5), Event(kEventReflective, 1000, 1010),
                                       Event(kEventReflective, 1030, 1040)};
        pair[1].reflectance = -30;
        pair[1].markers[0] = 990;
        pair[1].markers[3] = 1012;
        pair[2].reflectance = -60;
        pair[2].markers[0] = 1012 + gap;
        pair[2].markers[4] = 1032;
        EXPECT_EQ(MergeReflections(pair, 3, t.L(), t.D(), ctx), gap < 10 ? 2 : 3) << gap;
    }
}

TEST(RelocateFibreEnd, TheSecondAttemptNeedsAWideReflection)
{
    // A reflection at 1000: 4 dB for 10 points, then 1 dB up to 0.1 km. The first attempt
    // (3 dB) sees it 0.011 km wide, the second (0.5 dB) 0.101 km.
    auto t = Fibre(3000, 0.001f, -10, -0.2f);
    for (int i = 1001; i <= 1100; ++i) t.level[static_cast<size_t>(i)] += i <= 1010 ? 4.0f : 1.0f;
    struct Case {
        int pulse;
        int moved;
    } cases[] = {{100, 1}, {20, 0}};  // 0.101 km beats 0.055 km; at 20 ns 0.45 km is needed
    for (const Case& c : cases) {
        AnalysisContext ctx = Context(t, c.pulse);
        TraceEvent ev[kMaxEvents] = {Event(kEventStart, 0, 5), Event(kEventReflective, 1000, 1105),
                                     Event(kEventReflective, 2000, 2005)};
        ev[1].markers[1] = 1000;
        ev[1].markers[2] = 1105;
        ev[1].markers[4] = 1005;
        ev[2].endFlag = kEndFlagFibreEnd;
        EXPECT_EQ(RelocateFibreEnd(ev, 3, t.L(), t.D(), ctx), c.moved) << c.pulse;
        EXPECT_EQ(ev[1].endFlag == kEndFlagFibreEnd, c.moved == 1);
        EXPECT_EQ(ev[2].endFlag == kEndFlagFibreEnd, c.moved == 0);
    }
}

TEST(TrimAfterEnd, NothingAfterTheEndStays)
{
    // Noise spikes and ghosts after the end rise like reflections: they go with the steps.
    TraceEvent ev[8] = {Event(kEventStart, 0, 5), Event(kEventReflective, 100, 110), Event(kEventNonReflective, 200, 210),
                        Event(kEventReflective, 300, 310), Event(kEventNonReflective, 400, 410)};
    EXPECT_EQ(TrimAfterEnd(ev, 5, 4), 5);  // the end is the last event
    EXPECT_EQ(TrimAfterEnd(ev, 5, -1), 5);  // no end
    EXPECT_EQ(TrimAfterEnd(ev, 5, 0), 5);   // an end at the launch trims nothing
    ASSERT_EQ(TrimAfterEnd(ev, 5, 1), 2);
    EXPECT_EQ(ev[1].pointIndex, 100);
}

TEST(FileThresholds, OnlyUsableOnesAreTaken)
{
    struct Case {
        float given, loss, reflectance;
    } cases[] = {
        {0, 0, 0},           {0.05f, 0.05f, 0},  {0.004f, 0, 0},      {2.5f, 0, 0},
        {65.53f, 0, -65.53f}, {-40, 0, -40},     {15, 0, 0},          {85, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(usableLossThreshold(c.given), c.loss) << c.given;
        EXPECT_EQ(usableReflectanceThreshold(c.given), c.reflectance) << c.given;
    }
}

TEST(DropFaintReflections, BelowTheTracesOwnThresholdExceptTheLaunchAndTheEnd)
{
    TraceEvent ev[6] = {Event(kEventStart, 0, 5), Event(kEventReflective, 100, 110),
                        Event(kEventReflective, 200, 210), Event(kEventNonReflective, 300, 310),
                        Event(kEventReflective, 400, 410)};
    const float reflectances[] = {-70, -62, -41, 0, -66};
    for (int i = 0; i < 5; ++i) ev[i].reflectance = reflectances[i];
    ev[4].endFlag = kEndFlagFibreEnd;
    AnalysisContext ctx;
    EXPECT_EQ(DropFaintReflections(ev, 5, ctx), 5);  // no threshold of its own: the detector's rules
    ctx.reflThresholdDb = -60;
    ASSERT_EQ(DropFaintReflections(ev, 5, ctx), 4);
    EXPECT_EQ(ev[1].pointIndex, 200);
    EXPECT_EQ(ev[3].pointIndex, 400);
}

TEST(MarkFibreEnd, TheLastRulesLookAtTheEndOfTheSignal)
{
    // The noise starts at -41.49 dB (N + endLevelOffset). Rule 5: an event whose window
    // reaches the end of the signal, sitting within 1 dB above that level there. Rule 7: the
    // end of the signal alone below it, appended as the end mark.
    struct Case {
        float levelAtEnd;
        bool windowReachesEnd;
        int count, endAt;
    } cases[] = {{-41.0f, true, 2, 500}, {-41.0f, false, 2, -1}, {-45.0f, false, 3, 2500}};
    for (const Case& c : cases) {
        auto t = Fibre(3000, 0.005f, -10, -0.2f);
        t.level[2500] = c.levelAtEnd;
        AnalysisContext ctx = Context(t);
        ctx.endOfSignal = 2500;
        TraceEvent ev[kMaxEvents] = {Event(kEventStart, 0, 5), Event(kEventNonReflective, 500, 510, 0.5f)};
        ev[1].markers[2] = 510;
        ev[1].markers[3] = c.windowReachesEnd ? 2500 : 600;
        ASSERT_EQ(MarkFibreEnd(ev, 2, t.L(), t.D(), ctx, -0.2f), c.count) << c.levelAtEnd;
        int end = -1;
        for (int i = 0; i < c.count; ++i)
            if (ev[i].endFlag == kEndFlagFibreEnd) end = ev[i].pointIndex;
        EXPECT_EQ(end, c.endAt) << c.levelAtEnd;
    }
}

// After a strong reflection the receiver recovers over a tail; where the end was marked at
// the tail's meeting with the noise, the reflection is the end, but only when the trace falls
// steeper than a fibre all the way and by more than the end threshold.
struct TailCase {
    const char* name;
    float fallAfterDbPerKm;  // from the reflection's dead zone to the marked end
    float endThresholdDb;
    int endType;             // of the marked end
    int wantEnd;             // index of the end afterwards
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class EndAtTailingReflectionCases : public ::testing::TestWithParam<TailCase> {};

TEST_P(EndAtTailingReflectionCases, MovesTheEndOnlyOntoAReflectionWithATail)
{
    const TailCase& c = GetParam();
    // 5 m a point: a fibre at 0.3 dB/km to the reflection at point 1000 (dead zone to 1010),
    // then the given fall to the marked end at point 1300 (1.5 km later).
    auto t = Fibre(2000, 0.005f, -10, -0.3f);
    for (int i = 1001; i < 2000; ++i) {
        const float km = static_cast<float>(std::min(i, 1300) - 1000) * 0.005f;
        t.level[static_cast<size_t>(i)] = (i <= 1010 ? -6.0f : -13.5f - c.fallAfterDbPerKm * km);
    }
    AnalysisContext ctx = Context(t);
    ctx.endThresholdDb = c.endThresholdDb;
    TraceEvent ev[kMaxEvents];
    ev[0] = Event(kEventStart, 0, 5);
    ev[1] = Event(kEventReflective, 1000, 1010);
    ev[1].markers[4] = 1002;
    ev[2] = Event(c.endType, 1300, 1310);
    ev[2].endFlag = kEndFlagFibreEnd;
    EXPECT_EQ(EndAtTailingReflection(ev, 3, t.L(), t.D(), ctx), c.wantEnd);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ev[i].endFlag == kEndFlagFibreEnd, i == c.wantEnd) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndAtTailingReflectionCases,
                         ::testing::Values(TailCase{"receiver_tail_to_the_noise", 10, 3, kEventNonReflective, 1},
                                           TailCase{"fibre_after_the_reflection", 0.3f, 3, kEventNonReflective, 2},
                                           TailCase{"tail_smaller_than_the_end_threshold", 3, 20, kEventNonReflective, 2},
                                           TailCase{"end_already_on_a_reflection", 10, 3, kEventReflective, 2}),
                         [](const ::testing::TestParamInfo<TailCase>& info) { return std::string(info.param.name); });

namespace {

// A step's neighbourhood: 1200 points of fibre 1 m apart, a wobble of `wobble` dB (peak)
// over 150 m on both sides, and the step's fit stretches of 400 points before and after it.
struct WobbleCase {
    const char* what;
    float loss;       // the step's measured loss
    float wobble;     // peak of the trace's wobble
    int sidePoints;   // length of each fit stretch
    bool endEvent;
    bool kept;
};

void PrintTo(const WobbleCase& c, std::ostream* os) { *os << c.what; }

class DropStepsWithinWobbleTest : public ::testing::TestWithParam<WobbleCase> {};

}  // namespace

TEST_P(DropStepsWithinWobbleTest, AStepMustStandOutOfTheOffsetsItsFibreShows)
{
    const WobbleCase& c = GetParam();
    auto t = Fibre(1200, 0.001f, -20, -0.2f);
    constexpr int kStep = 600;
    for (int i = 0; i < t.n(); ++i) {
        const float d = t.distance[static_cast<size_t>(i)];
        t.level[static_cast<size_t>(i)] += c.wobble * std::sin(2 * 3.14159265f * d / 0.15f);
        if (i >= kStep) t.level[static_cast<size_t>(i)] -= c.loss;
    }
    AnalysisContext ctx = Context(t);
    TraceEvent ev[3] = {Event(kEventStart, 0, 5), Event(kEventNonReflective, kStep, kStep, c.loss)};
    ev[1].markers[0] = kStep - c.sidePoints;
    ev[1].markers[1] = kStep - 1;
    ev[1].markers[2] = kStep;
    ev[1].markers[3] = kStep + c.sidePoints - 1;
    if (c.endEvent) ev[1].endFlag = kEndFlagFibreEnd;
    EXPECT_EQ(DropStepsWithinWobble(ev, 2, t.L(), ctx), c.kept ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DropStepsWithinWobbleTest,
    ::testing::Values(WobbleCase{"a small splice on a smooth fibre", 0.03f, 0.0f, 400, false, true},
                      WobbleCase{"a splice far above the wobble", 0.3f, 0.02f, 400, false, true},
                      WobbleCase{"a loss no larger than the wobble", 0.04f, 0.02f, 400, false, false},
                      WobbleCase{"a gain no larger than the wobble", -0.04f, 0.02f, 400, false, false},
                      WobbleCase{"the same loss on a quieter stretch", 0.04f, 0.003f, 400, false, true},
                      WobbleCase{"stretches too short to tell the wobble", 0.04f, 0.02f, 15, false, true},
                      WobbleCase{"the fibre end is no step to judge", 0.04f, 0.02f, 400, true, true}),
    [](const ::testing::TestParamInfo<WobbleCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(SplitOffsetSpread, NoneOnAStraightFibreSomeWhereTheStretchHoldsAStep)
{
    auto t = Fibre(400, 0.001f, -20, -0.2f);
    EXPECT_NEAR(SplitOffsetSpread(t.L(), t.D(), 0, 399), 0.0f, 1e-4f);
    EXPECT_EQ(SplitOffsetSpread(t.L(), t.D(), 0, kWobbleMinPoints - 2), 0.0f);  // too short
    for (int i = 200; i < 400; ++i) t.level[static_cast<size_t>(i)] -= 0.1f;
    // The splits beside the step see part of it: the spread is a good part of it, not all.
    const float spread = SplitOffsetSpread(t.L(), t.D(), 0, 399);
    EXPECT_GT(spread, 0.03f);
    EXPECT_LT(spread, 0.1f);
}
