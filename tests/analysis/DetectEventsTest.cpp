// The whole detector: events found on synthetic traces with known events, and traces that
// are too short, flat, noisy, crowded or badly parameterised.

#include "analysis/AnalysisContext.h"
#include "document/ScanCommand.h"
#include "sorfile/bellcorefile.h"
#include "synth/SynthCases.h"
#include "synth/TraceSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace fv;

namespace {

std::unique_ptr<TraceSlot> NewSlot() { return std::make_unique<TraceSlot>(); }

// Whether one of the events from `first` on stands within 20 points of `point`.
bool HasEventNear(const TraceSlot& s, int count, int point, int first = 0)
{
    for (int i = first; i < count; ++i)
        if (std::abs(s.events[i].pointIndex - point) <= 20) return true;
    return false;
}

// The listed invariants of every result, whatever the input.
void ExpectSound(const TraceSlot& s, int count)
{
    ASSERT_GE(count, 0);
    ASSERT_LE(count, kMaxEvents);
    EXPECT_EQ(s.eventCount, count);
    const int n = s.pointCount;
    int ends = 0;
    for (int i = 0; i < count; ++i) {
        const TraceEvent& e = s.events[i];
        EXPECT_EQ(e.number, i + 1);
        EXPECT_GE(e.pointIndex, 0) << i;
        EXPECT_LT(e.pointIndex, n) << i;
        for (int m : e.markers) {
            EXPECT_GE(m, 0) << i;
            EXPECT_LT(m, n) << i;
        }
        if (i > 0) {
            EXPECT_LE(s.events[i - 1].pointIndex, e.pointIndex) << i;
        }
        if (e.endFlag == kEndFlagFibreEnd) ++ends;
    }
    EXPECT_LE(ends, 1);
}

struct Made {
    int points;
    int dataSpacing;
    float dxKm;
    int pulseNs;
    std::function<float(int i, float km)> level;
};

void Fill(TraceSlot& s, const Made& m)
{
    s.pointCount = m.points;
    s.params = TraceParams{};
    s.params.pointCount = m.points;
    s.params.dataSpacing = m.dataSpacing;
    s.params.pulseWidthNs = m.pulseNs;
    s.params.wavelength = 15500;
    s.params.rangeKm = 40;
    s.params.backscatterDb = 80;
    s.params.endThresholdDb = 3;
    for (int i = 0; i < m.points; ++i) {
        s.distance[i] = static_cast<float>(i) * m.dxKm;
        s.level[i] = m.level(i, s.distance[i]);
    }
    s.eventCount = 0;
}

// A deterministic small wobble, as detector noise would give.
float Wobble(int i, float amplitude)
{
    const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    return amplitude * (static_cast<float>(h >> 8) / 16777216.0f - 0.5f);
}

float Fibre(float km) { return -10.0f - 0.2f * km; }

}  // namespace

TEST(DetectEvents, FindsTheSynthesisedEventsOnEveryPreset)
{
    for (const std::string preset : {"short", "demo", "longhaul"}) {
        for (uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(preset + " seed " + std::to_string(seed));
            auto slot = NewSlot();
            SynthOptions o;
            o.preset = preset;
            o.seed = seed;
            const SynthResult truth = synthesizeTrace(o, *slot);
            ASSERT_TRUE(truth.ok);
            const int count = scanSlot(*slot);
            ExpectSound(*slot, count);
            const float dx = slot->distance[1];
            // Within a pulse width in distance, or 10 m, whichever is more.
            const float tolerance = std::max(0.010f, slot->params.pulseWidthNs / 10000.0f);
            int matched = 0;
            const int known = static_cast<int>(truth.truth.size());
            for (const SynthEvent& t : truth.truth) {
                bool found = false;
                for (int i = 0; i < count && !found; ++i)
                    found = std::fabs(slot->events[i].pointIndex * dx - t.pointIndex * dx) <= tolerance &&
                            (t.type == kEventNonReflective) == (slot->events[i].type == kEventNonReflective);
                // Steps below 0.08 dB may be lost in the noise of the far fibre.
                if (t.type != kEventNonReflective || std::fabs(t.lossDb) >= 0.08f) {
                    EXPECT_TRUE(found) << "event at " << t.distanceKm << " km, type " << t.type;
                }
                matched += found;
            }
            // Nearly all found, and nothing invented beyond one extra.
            EXPECT_GE(matched, known - 2);
            EXPECT_LE(count, known + 1);
            // The fibre end is marked on the far-end reflection.
            const SynthEvent& far = truth.truth.back();
            int end = -1;
            for (int i = 0; i < count; ++i)
                if (slot->events[i].endFlag == kEndFlagFibreEnd) end = i;
            ASSERT_GE(end, 0);
            EXPECT_NEAR(slot->events[end].pointIndex * dx, far.pointIndex * dx, tolerance);
        }
    }
}

TEST(DetectEvents, TheScanLeavesTheLevelsAndRecordsTheEndTime)
{
    auto slot = NewSlot();
    SynthOptions o;
    o.preset = "short";
    ASSERT_TRUE(synthesizeTrace(o, *slot).ok);
    std::vector<float> before(slot->level, slot->level + slot->pointCount);
    slot->params.endToEndEnd = -1;
    const int count = scanSlot(*slot);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), slot->level));
    int end = -1;
    for (int i = 0; i < count; ++i)
        if (slot->events[i].endFlag == kEndFlagFibreEnd) end = i;
    ASSERT_GE(end, 0);
    EXPECT_EQ(slot->params.endToEndEnd, slot->events[end].time);
    EXPECT_GT(slot->events[end].time, 0);
    // The clamped fibre slope of a 1310 nm trace.
    EXPECT_GE(slot->fitSlope, -0.33f);
    EXPECT_LE(slot->fitSlope, -0.28f);
}

TEST(DetectEvents, BadInputEndsWithinTheLimits)
{
    const Made cases[] = {
        {2, 50000, 0.005f, 100, [](int, float km) { return Fibre(km); }},
        {50, 50000, 0.005f, 100, [](int i, float km) { return Fibre(km) + Wobble(i, 0.01f); }},
        {100, 50000, 0.005f, 100, [](int i, float km) { return i == 50 ? -70.0f : Fibre(km); }},
        {101, 50000, 0.005f, 100, [](int i, float km) { return i < 3 ? -2.0f : Fibre(km); }},
        {128000, 12240, 0.00125f, 1000, [](int i, float km) { return Fibre(km) + Wobble(i, 0.05f); }},
        {5000, 50000, 0.005f, 100, [](int, float) { return -20.0f; }},                    // flat
        {5000, 50000, 0.005f, 100, [](int i, float) { return -60.0f + Wobble(i, 4); }},   // all noise
        {20000, 50000, 0.005f, 100, [](int i, float km) { return Fibre(km) + Wobble(i, 0.002f); }},  // never noise
        {5000, 0, 0.0f, 100, [](int i, float km) { return Fibre(km) + Wobble(i, 0.01f); }},          // spacing 0
        {5000, 1000, 0.0001f, 100, [](int i, float km) { return Fibre(km) + Wobble(i, 0.01f); }},    // spacing 1000
        {5000, 50000, 0.005f, 0, [](int i, float km) { return Fibre(km) + Wobble(i, 0.01f); }},      // pulse 0
        {5000, 50000, 0.005f, 30000, [](int i, float km) { return Fibre(km) + Wobble(i, 0.01f); }},  // huge pulse
        // 51 reflections, 4 dB high, every 90 points, on a fibre that ends in the noise
        {6000, 50000, 0.005f, 1000, [](int i, float km) {
             if (i > 4800) return -62.0f + Wobble(i, 2);
             return Fibre(km) + ((i % 90) >= 40 && (i % 90) < 60 && i / 90 < 52 ? 4.0f : 0.0f);
         }},
        // reflections every 1000 points on traces with a spacing of 0, and with a long pulse
        // over a fine spacing: the windows derived from them must stay bounded
        {5000, 0, 0.0f, 100, [](int i, float) { return -10.0f - 0.001f * static_cast<float>(i) + (i % 1000 < 30 ? 4.0f : 0.0f); }},
        {20000, 1000, 0.0001f, 30000, [](int i, float km) { return Fibre(km) + (i % 1000 > 900 ? 4.0f : 0.0f); }},
        {128000, 1000, 0.0001f, 20000, [](int i, float km) { return Fibre(km) + Wobble(i, 0.3f) + (i % 9000 > 8000 ? 6.0f : 0.0f); }},
        // a saw of steps and rises
        {8000, 50000, 0.005f, 100, [](int i, float km) { return Fibre(km) - 0.3f * static_cast<float>((i / 200) % 3); }},
    };
    int k = 0;
    for (const Made& m : cases) {
        SCOPED_TRACE("case " + std::to_string(k++));
        auto slot = NewSlot();
        Fill(*slot, m);
        ExpectSound(*slot, scanSlot(*slot));
    }
}

TEST(DetectEvents, ReflectionsAreCountedUpToFifty)
{
    // 60 strong reflections on a quiet fibre with a long pulse: the walk stops at fifty.
    auto slot = NewSlot();
    Fill(*slot, {8000, 50000, 0.005f, 1000, [](int i, float km) {
                     return Fibre(km) + ((i % 120) >= 60 && (i % 120) < 90 && i >= 120 ? 6.0f : 0.0f);
                 }});
    AnalysisContext ctx = analysisContextFor(*slot, slot->distance);
    std::vector<float> level(slot->level, slot->level + slot->pointCount), plain(level.size()), work(level.size());
    ctx.upperNoiseLevel = UpperNoiseLevel();
    ctx.lowerNoiseLevel = LowerNoiseLevel();
    ctx.endOfSignal = slot->pointCount - 1;
    ReflectiveCandidate cand[kReflectiveRoom];
    const int count = FindReflectiveCandidates(level.data(), plain.data(), work.data(), slot->distance, cand, ctx, {});
    // fifty found and the launch entry in front of them
    EXPECT_EQ(count, 51);
    EXPECT_EQ(cand[0].start, 0);
    EXPECT_EQ(cand[50].start, 120 * 50 + 60 - 1);
}

TEST(DetectEvents, ProgressArrivesInOrder)
{
    auto slot = NewSlot();
    SynthOptions o;
    o.preset = "demo";
    ASSERT_TRUE(synthesizeTrace(o, *slot).ok);
    std::vector<int> seen;
    scanSlot(*slot, [&](int total, int done) {
        EXPECT_EQ(total, 100);
        seen.push_back(done);
    });
    ASSERT_GE(seen.size(), 7u);
    EXPECT_EQ(seen.front(), 15);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    const std::vector<int> tail(seen.end() - 5, seen.end());
    EXPECT_EQ(tail, (std::vector<int>{52, 60, 80, 90, 100}));
}

// The synthetic cases: every synthesised event found, nothing that was not synthesised, the
// end on the far end, and levels reported as the trace holds them whatever the levelling.
// Two splices 100 m apart are not yet told apart; the accuracy report shows that case.
class SynthCaseScan : public ::testing::TestWithParam<SynthCase> {};

TEST_P(SynthCaseScan, FindsEveryEventAndNothingElse)
{
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto truthSlot = NewSlot();
        auto slot = NewSlot();
        const SynthOptions o = synthCaseOptions(GetParam(), seed);
        const SynthResult truth = synthesizeTrace(o, *truthSlot);
        ASSERT_TRUE(truth.ok);
        ASSERT_TRUE(synthesizeTrace(o, *slot).ok);
        const int count = scanSlot(*slot);
        ExpectSound(*slot, count);
        const float dx = slot->distance[1];
        const float tolerance = std::max(0.010f, slot->params.pulseWidthNs / 10000.0f);
        auto near = [&](int a, int b) { return std::fabs(static_cast<float>(a - b) * dx) <= tolerance; };
        for (size_t t = 0; t < truth.truth.size(); ++t) {
            const SynthEvent& e = truth.truth[t];
            int hit = -1;
            for (int i = 0; i < count && hit < 0; ++i)
                if (near(slot->events[i].pointIndex, e.pointIndex) &&
                    (e.type == kEventNonReflective) == (slot->events[i].type == kEventNonReflective))
                    hit = i;
            if (e.type != kEventNonReflective || std::fabs(e.lossDb) >= 0.08f) {
                EXPECT_GE(hit, 0) << "event at " << e.distanceKm << " km, type " << e.type;
            }
            // The level before the event as the trace shows it, not as the levelled copy did.
            if (hit > 0) {
                EXPECT_NEAR(slot->events[hit].level, truthSlot->events[t].level, 0.5f) << e.distanceKm << " km";
            }
        }
        for (int i = 0; i < count; ++i) {
            bool synthesised = false;
            for (const SynthEvent& e : truth.truth) synthesised = synthesised || near(slot->events[i].pointIndex, e.pointIndex);
            EXPECT_TRUE(synthesised) << "spurious event at " << slot->events[i].distanceKm << " km";
        }
        int end = -1;
        for (int i = 0; i < count; ++i)
            if (slot->events[i].endFlag == kEndFlagFibreEnd) end = i;
        ASSERT_GE(end, 0);
        EXPECT_TRUE(near(slot->events[end].pointIndex, truth.truth.back().pointIndex));
    }
}

std::vector<SynthCase> CasesTheDetectorMeets()
{
    std::vector<SynthCase> cases;
    for (const SynthCase& c : kSynthCases)
        if (std::string(c.preset) != "pairs") cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, SynthCaseScan, ::testing::ValuesIn(CasesTheDetectorMeets()),
                         [](const ::testing::TestParamInfo<SynthCase>& info) { return std::string(info.param.name); });

// Some instruments write a trace from the end of their launch dead zone on: it starts on the
// fibre with no launch rise at all, and a fibre whose end is not reflective has no rise
// anywhere. The steps along it are still found, from a start event on the first point.
struct LaunchlessCase {
    const char* name;
    float startDb;  // the fibre's level on the first point
};

class LaunchlessTrace : public ::testing::TestWithParam<LaunchlessCase> {};

// A fall over a pulse's length (20 points) starting at `from`.
float Ramp(int i, int from, float db) { return db * static_cast<float>(std::clamp(i - from, 0, 20)) / 20.0f; }

TEST_P(LaunchlessTrace, FindsTheStepsAlongTheFibre)
{
    constexpr int kStepA = 800, kStepB = 1600, kEnd = 2400;  // 4, 8 and 12 km at 5 m a point
    const float start = GetParam().startDb;
    auto slot = NewSlot();
    // 5 m a point is 48.96 ns of round trip; a 1 us pulse.
    Fill(*slot, {6000, 489600, 0.005f, 1000, [start](int i, float km) {
                     const float fibre = start - 0.2f * km - Ramp(i, kStepA, 0.5f) - Ramp(i, kStepB, 0.8f) +
                                         Wobble(i, 0.01f);
                     const float noise = start - 35 + Wobble(i, 3);
                     return std::max(fibre - Ramp(i, kEnd, 40), noise);
                 }});
    const int count = scanSlot(*slot);
    ExpectSound(*slot, count);
    ASSERT_GE(count, 1);
    EXPECT_EQ(slot->events[0].pointIndex, 0);
    for (int step : {kStepA, kStepB, kEnd}) EXPECT_TRUE(HasEventNear(*slot, count, step, 1)) << "event at point " << step;
    EXPECT_EQ(count, 4);
    EXPECT_EQ(slot->events[count - 1].endFlag, kEndFlagFibreEnd);
}

const LaunchlessCase kLaunchlessCases[] = {
    {"fibre_at_minus_15dB", -15},
    {"fibre_at_minus_38dB", -38},
};

INSTANTIATE_TEST_SUITE_P(Cases, LaunchlessTrace, ::testing::ValuesIn(kLaunchlessCases),
                         [](const ::testing::TestParamInfo<LaunchlessCase>& info) { return std::string(info.param.name); });

// Some instruments record points ahead of their front panel: the trace starts with a level
// below the noise after the fibre end, rises at the panel and runs along the fibre from
// there. Those points are no fibre: the signal does not end among them, the launch is the
// panel's reflection, and the steps along the fibre are found.
struct AheadOfPanelCase {
    const char* name;
    int panelPoint;  // 0: the first point is the panel
};

class AheadOfPanel : public ::testing::TestWithParam<AheadOfPanelCase> {};

TEST_P(AheadOfPanel, TheFibreBeyondThePanelIsSearched)
{
    const int panel = GetParam().panelPoint;
    const int stepA = panel + 800, stepB = panel + 1600, end = panel + 2400;
    auto slot = NewSlot();
    Fill(*slot, {6000, 489600, 0.005f, 1000, [&](int i, float km) {
                     if (i < panel) return -60.0f;  // what the instrument fills in ahead of the panel
                     const float noise = -45 + Wobble(i, 3);
                     const float along = km - static_cast<float>(panel) * 0.005f;
                     const float launch = i < panel + 30 ? 6.0f : 0.0f;
                     const float fibre = -15 - 0.2f * along + launch - Ramp(i, stepA, 0.5f) - Ramp(i, stepB, 0.8f) +
                                         Wobble(i, 0.01f);
                     return std::max(fibre - Ramp(i, end, 40), noise);
                 }});
    slot->originTime = timeOfPoint(*slot, panel);  // the events' times count from the panel
    const int count = scanSlot(*slot);
    ExpectSound(*slot, count);
    for (int step : {stepA, stepB, end}) EXPECT_TRUE(HasEventNear(*slot, count, step)) << "event at point " << step;
    ASSERT_GE(count, 1);
    EXPECT_EQ(slot->events[count - 1].endFlag, kEndFlagFibreEnd);
    EXPECT_NEAR(slot->events[count - 1].pointIndex, end, 20);
    // The panel's reflection is the launch: the start event sits on it, and it is no event
    // of its own.
    EXPECT_EQ(slot->events[0].type, kEventStart);
    EXPECT_NEAR(slot->events[0].pointIndex, panel, 3);
    EXPECT_FLOAT_EQ(slot->events[0].distanceKm, slot->distance[slot->events[0].pointIndex]);
    EXPECT_EQ(count, 4);
}

const AheadOfPanelCase kAheadOfPanelCases[] = {
    {"panel_on_the_first_point", 0},
    {"panel_300_points_in", 300},
};

INSTANTIATE_TEST_SUITE_P(Cases, AheadOfPanel, ::testing::ValuesIn(kAheadOfPanelCases),
                         [](const ::testing::TestParamInfo<AheadOfPanelCase>& info) { return std::string(info.param.name); });
