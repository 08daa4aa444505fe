// Zooming at the pointer: one table step per notch on either axis, the value under the
// pointer kept under it, the ends of the tables and of the trace, and the wheel's notches.

#include "display/GraphWindow.h"

#include "display/GraphInteraction.h"
#include "document/CQUARLODoc.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

using namespace fv;
using namespace fv::test;

namespace {

// Every zoom call gets this client size, and kmAt and dbAt use it too, so the expected values are
// computed for the same pixel grid the zoom works on.
constexpr int kW = 1000, kH = 500;

// Linear search that reports whether v is one of the table's entries; the round-trip test uses it
// to check that each step lands on the in or out table.
template <size_t N>
bool inTable(const std::array<int32_t, N>& table, int32_t v) {
    return std::find(table.begin(), table.end(), v) != table.end();
}

// Before each test, the document holds one 50 km trace in slot 0, shown whole. With ten divisions
// across, that is 5 km per division and 20 pixels per km on kW.
class GraphWheelTest : public testing::Test {
protected:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc;

    void SetUp() override {
        dir.enter();
        doc = CQUARLODoc::create(prompts);
        // 50 km: 1000 points 0.05 km apart, shown whole.
        TraceSlot& s = doc->slots[0];
        s.inUse = 1;
        s.pointCount = 1000;
        for (int i = 0; i < s.pointCount; ++i) {
            // Each point lies 0.05 km further along and the level falls 0.2 dB per km from 20 dB.
            // For example, point 999 sits at 49.95 km and reads about 10.01 dB.
            s.distance[i] = float(i * 0.05);
            s.level[i] = float(20.0 - 0.2 * i * 0.05);
        }
        s.spacingKm = 0.05;
        s.totalLengthKm = 50;
        doc->currentSlot = 0;
        doc->openCount = 1;
        // This stops the test if the whole-trace window cannot be set. Later expectations rely on
        // its result, such as dbPerDiv staying at 5 while the distance axis zooms.
        ASSERT_TRUE(showFullTrace(*doc).has_value());
    }
    // The fixed value is in centimetres per division, so kmPerDiv is fixed / 100000. For example,
    // 100000 is 1 km and 50 is 0.5 m per division. Setting zoomedH marks the window as zoomed, as
    // the wheel would leave it.
    void setDistanceWindow(int32_t fixed, float startKm) {
        doc->kmPerDivFixed = fixed;
        doc->kmPerDiv = float(fixed / 100000.0);
        doc->viewStartKm = startKm;
        doc->zoomedH = 1;
    }
    // The fixed value is in hundredths of a dB, so 400 is 4 dB per division. zoomedV is set only
    // when the step is finer than the full band's step.
    void setLevelWindow(int32_t fixed, float startDb) {
        doc->dbPerDivFixed = fixed;
        doc->dbPerDiv = float(fixed / 100.0);
        doc->viewStartDb = startDb;
        doc->zoomedV = fixed < kFullDbPerDivFixed;
    }
    // Distance under pixel x: ten divisions span kW pixels. For example, at 1 km per division from
    // 20 km, x = 700 reads 20 + 10 × 700 / 1000 = 27 km.
    double kmAt(double x) const { return doc->viewStartKm + 10.0 * doc->kmPerDiv * x / kW; }
    // Level under pixel y: y counts down from the top, so y = kH reads viewStartDb and y = 0 reads
    // the top of the ten-division band.
    double dbAt(double y) const { return doc->viewStartDb + 10.0 * doc->dbPerDiv * (kH - y) / kH; }
    // Pixels per km and per dB at the current scale. The tests use them to allow half a pixel of
    // error when checking that the pointer's value stays put.
    double pixelsPerKm() const { return kW / (10.0 * doc->kmPerDiv); }
    double pixelsPerDb() const { return kH / (10.0 * doc->dbPerDiv); }
};

TEST(WheelSteps, FinerStepsTakeTheNextSmallerEntryOfTheZoomInTables) {
    for (size_t i = 0; i + 1 < kKmStepsIn.size(); ++i) EXPECT_EQ(finerKmStep(kKmStepsIn[i]), kKmStepsIn[i + 1]);
    for (size_t i = 0; i + 1 < kDbStepsIn.size(); ++i) EXPECT_EQ(finerDbStep(kDbStepsIn[i]), kDbStepsIn[i + 1]);
    // Past the finest entry there is no finer step, and 0 is returned.
    EXPECT_EQ(finerKmStep(kKmStepsIn.back()), 0);
    EXPECT_EQ(finerDbStep(kDbStepsIn.back()), 0);
    // A whole trace's tenth is no entry: the next entry below it.
    EXPECT_EQ(finerKmStep(203470), 200000);
    // A value above every entry falls to the table's largest entry, 50 km per division.
    EXPECT_EQ(finerKmStep(99999999), 5000000);
}

struct DistanceCase {
    const char* name;
    // 0 leaves the whole-trace window from SetUp in place; other values go through
    // setDistanceWindow.
    int32_t fromFixed;  // 0: the whole trace
    float fromStartKm;
    int x;
    int notches;
    int32_t toFixed;
};
// Lets gtest print a failing case by its name rather than its bytes.
void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }

class WheelDistanceZoom : public GraphWheelTest, public testing::WithParamInterface<DistanceCase> {};

TEST_P(WheelDistanceZoom, StepsAlongTheTablesAndKeepsTheDistanceUnderThePointer) {
    const DistanceCase& c = GetParam();
    if (c.fromFixed != 0) setDistanceWindow(c.fromFixed, c.fromStartKm);
    const double before = kmAt(c.x);
    const auto bars = zoomAtPixel(*doc, ZoomAxis::Distance, c.notches, c.x, 200, kW, kH);
    ASSERT_TRUE(bars.has_value());
    EXPECT_EQ(doc->kmPerDivFixed, c.toFixed);
    EXPECT_EQ(doc->kmPerDiv, float(c.toFixed / 100000.0));  // the caption reads the step
    EXPECT_EQ(doc->zoomedH, 1);
    // Checks that the distance under the pointer moves by less than half a pixel at the new scale.
    EXPECT_NEAR(kmAt(c.x), before, 0.5 / pixelsPerKm());  // the same pixel
    // The bars returned by the zoom must equal a fresh sync of the new window.
    EXPECT_EQ(*bars, syncScrollBars(*doc).value());
    EXPECT_EQ(doc->dbPerDiv, 5.0f);  // the other axis stays
}

INSTANTIATE_TEST_SUITE_P(
    Notches, WheelDistanceZoom,
    testing::Values(DistanceCase{"InFromTheWholeTrace", 0, 0, 250, 1, 400000},
                    DistanceCase{"InNearTheLeftEdge", 0, 0, 3, 1, 400000},
                    DistanceCase{"InNearTheRightEdge", 0, 0, 997, 1, 400000},
                    DistanceCase{"InOneStep", 100000, 20, 700, 1, 90000},
                    DistanceCase{"InThreeSteps", 100000, 20, 100, 3, 70000},
                    DistanceCase{"InToTheFinestStep", 60, 25, 480, 1, 50},
                    DistanceCase{"OutAlongTheCoarseTable", 8000, 30, 600, -1, 10000},
                    DistanceCase{"OutTwoSteps", 9000, 30, 350, -2, 20000},
                    DistanceCase{"OutFromAStepOnlyTheFineTableHas", 2800000 / 100, 12, 500, -1, 50000}),
    [](const testing::TestParamInfo<DistanceCase>& i) { return std::string(i.param.name); });

// The first window is 0.1 km per division from 0.2 km. At x = 900 the pointer reads 1.1 km, and at
// 0.2 km per division keeping it would need a start of 1.1 − 1.8 = −0.7 km, so 0 is taken. The
// second window starts at 49 km: 49.1 − 0.2 = 48.9 km would end at 50.9 km, so the start is pulled
// back to 48 km.
TEST_F(GraphWheelTest, ZoomingOutNearTheStartHoldsTheWindowOnTheTrace) {
    setDistanceWindow(10000, 0.2f);
    ASSERT_TRUE(zoomAtPixel(*doc, ZoomAxis::Distance, -1, 900, 0, kW, kH));
    EXPECT_EQ(doc->kmPerDivFixed, 20000);
    EXPECT_EQ(doc->viewStartKm, 0.0f);  // would be negative around the pointer
    setDistanceWindow(10000, 49.0f);
    ASSERT_TRUE(zoomAtPixel(*doc, ZoomAxis::Distance, -1, 100, 0, kW, kH));
    EXPECT_FLOAT_EQ(doc->viewStartKm, 48.0f);  // the window ends at the trace's end
}

// 4 km per division steps out to 5 km, exactly a tenth of the 50 km trace, which stays a zoomed
// window. The next notch shows the whole trace and clears zoomedH.
TEST_F(GraphWheelTest, ZoomingOutPastATenthOfTheTraceShowsTheWholeTrace) {
    setDistanceWindow(400000, 5);
    ASSERT_TRUE(zoomAtPixel(*doc, ZoomAxis::Distance, -1, 500, 0, kW, kH));
    EXPECT_EQ(doc->kmPerDivFixed, 500000);  // exactly a tenth: still a zoomed window
    EXPECT_EQ(doc->zoomedH, 1);
    ASSERT_TRUE(zoomAtPixel(*doc, ZoomAxis::Distance, -1, 500, 0, kW, kH));
    EXPECT_EQ(doc->kmPerDiv, 5.0f);
    EXPECT_EQ(doc->viewStartKm, 0.0f);
    EXPECT_EQ(doc->zoomedH, 0);
    // Nothing beyond the whole trace.
    EXPECT_FALSE(zoomAtPixel(*doc, ZoomAxis::Distance, -1, 500, 0, kW, kH));
}

// A zoom that cannot move returns no value and leaves the window as it was. This covers the finest
// distance step (50), the finest level step (1), zero notches, and no open trace.
TEST_F(GraphWheelTest, NothingChangesAtTheFinestStepOrWithoutATrace) {
    setDistanceWindow(50, 25);
    EXPECT_FALSE(zoomAtPixel(*doc, ZoomAxis::Distance, 1, 500, 0, kW, kH));
    EXPECT_EQ(doc->kmPerDivFixed, 50);
    EXPECT_EQ(doc->viewStartKm, 25.0f);
    setLevelWindow(1, 10);
    EXPECT_FALSE(zoomAtPixel(*doc, ZoomAxis::Level, 1, 500, 100, kW, kH));
    EXPECT_FALSE(zoomAtPixel(*doc, ZoomAxis::Distance, 0, 500, 100, kW, kH));
    doc->openCount = 0;
    setDistanceWindow(100000, 20);
    EXPECT_FALSE(zoomAtPixel(*doc, ZoomAxis::Distance, 1, 500, 100, kW, kH));
    EXPECT_EQ(doc->kmPerDivFixed, 100000);
}

// Forty notches in and forty out at pointer positions all over the graph: every window reads
// a table step and keeps the distance under the pointer; the way out ends on the whole trace.
TEST_F(GraphWheelTest, ARoundTripOfNotchesStaysOnTheTablesAndUnderThePointer) {
    // One pass of notches in, then one out. A pass stops early when a zoom reports no change or
    // reaches the whole trace.
    for (int dir : {1, -1}) {
        for (int i = 0; i < 40; ++i) {
            // Spreads the pointer over the width: 50, 423, 796, 169 and so on.
            const int x = (i * 373 + 50) % kW;
            const double before = kmAt(x);
            const int32_t oldFixed = doc->kmPerDivFixed;
            if (!zoomAtPixel(*doc, ZoomAxis::Distance, dir, x, 0, kW, kH)) break;
            const bool whole = doc->zoomedH == 0;
            const bool onTable = dir > 0 ? inTable(kKmStepsIn, doc->kmPerDivFixed) : inTable(kKmStepsOut, doc->kmPerDivFixed);
            EXPECT_TRUE(onTable) << i;
            if (dir > 0) {
                EXPECT_LT(doc->kmPerDivFixed, oldFixed);
            }
            // The whole-trace window's scale is the trace's tenth, not a table step, so the checks
            // below skip it.
            if (whole) break;
            EXPECT_EQ(doc->kmPerDiv, float(doc->kmPerDivFixed / 100000.0));
            // Zooming in never runs into the trace's ends; zooming out may.
            if (dir > 0) {
                EXPECT_NEAR(kmAt(x), before, 0.5 / pixelsPerKm()) << i;
            }
        }
    }
    EXPECT_EQ(doc->zoomedH, 0);
    EXPECT_EQ(doc->kmPerDiv, 5.0f);
}

struct LevelCase {
    const char* name;
    int32_t fromFixed;
    float fromStartDb;
    int y;
    int notches;
    int32_t toFixed;
    bool zoomed;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class WheelLevelZoom : public GraphWheelTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(WheelLevelZoom, StepsAlongTheLevelTablesAndKeepsTheLevelUnderThePointer) {
    const LevelCase& c = GetParam();
    setLevelWindow(c.fromFixed, c.fromStartDb);
    const float km = doc->kmPerDiv, startKm = doc->viewStartKm;
    const double before = dbAt(c.y);
    ASSERT_TRUE(zoomAtPixel(*doc, ZoomAxis::Level, c.notches, 300, c.y, kW, kH));
    EXPECT_EQ(doc->dbPerDivFixed, c.toFixed);
    EXPECT_EQ(doc->dbPerDiv, float(c.toFixed / 100.0));
    EXPECT_EQ(doc->zoomedV, c.zoomed ? 1 : 0);
    if (c.zoomed) {
        EXPECT_NEAR(dbAt(c.y), before, 0.5 / pixelsPerDb());
    }
    // Whatever the notches, the level band must stay within 0 to 50 dB.
    EXPECT_GE(doc->viewStartDb, 0.0f);
    EXPECT_LE(doc->viewStartDb + 10 * doc->dbPerDiv, 50.0f + 1e-4f);
    EXPECT_EQ(doc->kmPerDiv, km);
    EXPECT_EQ(doc->viewStartKm, startKm);
}

// Worked cases: one notch in from the full band takes 5 dB to 4 dB per division. Three notches out
// from 2 dB stop at 5 dB, the full band, which clears zoomedV.
INSTANTIATE_TEST_SUITE_P(
    Notches, WheelLevelZoom,
    testing::Values(LevelCase{"InFromTheFullBand", 500, 0, 100, 1, 400, true},
                    LevelCase{"InTwoSteps", 100, 20, 420, 2, 80, true},
                    LevelCase{"InToTheFinestStep", 2, 30, 250, 1, 1, true},
                    LevelCase{"OutAlongTheCoarseTable", 50, 30, 250, -1, 100, true},
                    LevelCase{"OutStopsAtFiveDecibels", 200, 10, 250, -3, 500, false}),
    [](const testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.name); });

TEST_F(GraphWheelTest, TheFullBandDoesNotZoomOutFurther) {
    EXPECT_FALSE(zoomAtPixel(*doc, ZoomAxis::Level, -1, 300, 100, kW, kH));
    EXPECT_EQ(doc->dbPerDivFixed, 500);
}

// From the expected values: 120 of delta is one notch and a part is kept until it adds up. For
// example, 60 then 60 gives 0 then 1. A delta against the kept part's sign drops that part: after
// −100 is kept, +130 gives 1 (not 0), and the 10 left over is dropped again by −360, which gives
// −3.
TEST(WheelNotches, CountsWholeNotchesAndKeepsTheRestUntilTheWheelTurnsBack) {
    struct Step {
        int delta, notches;
    };
    const Step steps[] = {{120, 1}, {240, 2}, {60, 0}, {60, 1}, {-30, 0}, {-90, -1}, {-100, 0}, {130, 1}, {-360, -3}};
    WheelNotches w;
    for (const Step& s : steps) EXPECT_EQ(w.take(s.delta), s.notches) << s.delta;
}

}  // namespace
