// Report pages drawn on the recording canvas: rows per page, compact quadrants, the graph,
// the marker labels and which sections the flags leave out.

#include "print/ReportPage.h"
#include "print/ReportRun.h"

#include "document/EventTable.h"
#include "document/TextTable.h"
#include "print/ReportTraces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace fv {
namespace {

using test::CallKind;
using test::DrawCall;
using test::RecordingCanvas;
using test::kA4;
using test::kA4Area;

// The graph draws the trace line in this colour, which is how tracePolyline finds it among the
// canvas calls.
constexpr Rgb kNavy{0, 0, 128};

struct ReportFixture {
    test::HandDoc h;
    CQUARLODoc& doc = *h.doc;
    PrintState state;
    // The normal layout unless a test asks for the compact one (the configuration's default).
    ReportFixture() { doc.report.reportCompact = 0; }

    // Draws sheet s (numbered from 1) of the current plan onto a fresh A4 canvas and returns the
    // recording.
    RecordingCanvas sheet(int s) {
        RecordingCanvas c(kA4.right, kA4.bottom);
        drawSheet(doc, state, c, s, kA4);
        return c;
    }
};

// One row-layout case. Event numbers are index + 1, as openTraceWithEvents sets them.
struct RowsCase {
    const char* name;
    int events;
    int compact;
    int sheet;
    int firstNumber, lastNumber;  // event numbers listed in the sheet's first quadrant
    bool onlyGraphAndEvents = false;  // file information, trace parameters and marker readings off
};
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

// Normal layout: 6 rows on the first page, then up to 44, so 50 events end exactly on page 2.
// Compact: 5 rows in the first quadrant. With file, trace and marker information off, the first
// page holds 25 rows.
const RowsCase kRowsCases[] = {
    {"TenEventsFirstPage", 10, 0, 1, 1, 6},
    {"TenEventsSecondPage", 10, 0, 2, 7, 10},
    {"FiftyEventsSecondPageHoldsFortyFour", 50, 0, 2, 7, 50},
    {"CompactFirstQuadrantHoldsFive", 47, 1, 1, 1, 5},
    {"GraphAndEventsOnlyHoldTwentyFive", 30, 0, 1, 1, 25, true},
    {"GraphAndEventsOnlyThenTheRest", 30, 0, 2, 26, 30, true},
};

class ReportRowsTest : public testing::TestWithParam<RowsCase> {};

TEST_P(ReportRowsTest, EachPageListsItsRows) {
    const RowsCase& c = GetParam();
    ReportFixture f;
    f.doc.report.reportCompact = c.compact;
    if (c.onlyGraphAndEvents) {
        f.doc.report.reportFileInfo = 0;
        f.doc.report.reportTraceInfo = 0;
        f.doc.report.reportMarkerInfo = 0;
    }
    test::openTraceWithEvents(f.h, c.events);
    ASSERT_EQ(planCurrentTrace(f.doc, f.state), 1);
    const RecordingCanvas canvas = f.sheet(c.sheet);
    const Rect area = c.compact ? compactQuadrants(kA4Area)[0] : kA4Area;
    std::vector<int> expected;
    for (int n = c.firstNumber; n <= c.lastNumber; ++n) expected.push_back(n);
    // Collects the whole numbers drawn at the area's left edge after the event table heading.
    std::vector<int> numbers = test::numbersAt(canvas, area.left, textOf(135));
    // Quadrants 0 and 1 share the left edge x = 50, so numbers from the next quadrant also match.
    // The list is cut to the first quadrant's count.
    if (c.compact) numbers.resize(std::min(numbers.size(), expected.size()));
    EXPECT_EQ(numbers, expected);
}

INSTANTIATE_TEST_SUITE_P(Report, ReportRowsTest, testing::ValuesIn(kRowsCases),
                         [](const testing::TestParamInfo<RowsCase>& i) { return std::string(i.param.name); });

// Collects the page headers, found by the fixed text each header starts with. Each report page
// draws exactly one.
std::vector<const DrawCall*> headers(const RecordingCanvas& c) {
    std::vector<const DrawCall*> out;
    for (const DrawCall& call : c.calls)
        if (call.kind == CallKind::Text && call.text.rfind("Version 5.02", 0) == 0) out.push_back(&call);
    return out;
}

TEST(ReportSheet, CompactSheetsFillTheQuadrantsInOrder) {
    ReportFixture f;
    f.doc.report.reportCompact = 1;
    // Compact pages hold 5 rows, then 42 each: 5 + 4 × 42 events fill 1 + 4 = 5 pages. Four pages
    // to a sheet gives 2 sheets.
    test::openTraceWithEvents(f.h, 5 + 4 * 42);  // five report pages
    ASSERT_EQ(planCurrentTrace(f.doc, f.state), 1);
    ASSERT_EQ(f.state.pageCount(), 5);
    ASSERT_EQ(sheetCount(f.state, f.doc.report), 2);
    const std::vector<Rect> q = compactQuadrants(kA4Area);
    ASSERT_EQ(q.size(), 4u);
    // The area splits into two columns and two rows, each about 348 × 529, with a 31-unit gap.
    // Pages fill the left column top to bottom, then the right one.
    EXPECT_EQ(q[0], (Rect{50, 40, 398, 569}));
    EXPECT_EQ(q[1], (Rect{50, 600, 398, 1129}));
    EXPECT_EQ(q[2], (Rect{429, 40, 777, 569}));
    EXPECT_EQ(q[3], (Rect{429, 600, 777, 1129}));

    const RecordingCanvas first = f.sheet(1);
    const auto h1 = headers(first);
    ASSERT_EQ(h1.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const std::string page = std::string(textOf(4)) + " " + std::to_string(i + 1);
        EXPECT_EQ(h1[i]->text.substr(h1[i]->text.size() - page.size()), page);
        // Right-aligned to its quadrant, on the quadrant's first line.
        EXPECT_EQ(h1[i]->points[0].x + int(h1[i]->text.size()) * reportFont(true).pixelHeight / 2, q[i].right);
        EXPECT_EQ(h1[i]->points[0].y, q[i].top + 1 + 3);
    }

    const RecordingCanvas second = f.sheet(2);
    const auto h2 = headers(second);
    ASSERT_EQ(h2.size(), 1u);
    // Page 5 is alone on sheet 2 and sits in quadrant 0, so no point may pass that quadrant's
    // right edge.
    EXPECT_EQ(h2[0]->points[0].y, q[0].top + 4);
    EXPECT_NE(h2[0]->text.find(std::string(textOf(4)) + " 5"), std::string::npos);
    for (const DrawCall& call : second.calls) {
        for (const Point& p : call.points) EXPECT_LT(p.x, q[0].right + 1) << call.text;
    }
}

TEST(ReportSheet, NormalSheetOutsideThePlanDrawsNothing) {
    ReportFixture f;
    test::openTraceWithEvents(f.h, 3);
    planCurrentTrace(f.doc, f.state);
    // Three events make a single page, so sheet 2 lies outside the plan and draws nothing.
    EXPECT_TRUE(f.sheet(2).calls.empty());
}

// One marker-label case. a and b are point indices, active picks the marker (0 is A, 1 is B), and
// aLower/bLower say which label must drop one line.
struct LabelCase {
    const char* name;
    int a, b, active;
    bool aLower, bLower;
};
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

// Markers two points apart meet, so the label of the marker that is not active drops. Markers 800
// points apart stay on the same line.
const LabelCase kLabelCases[] = {
    {"TwoPointsApartBActive", 500, 502, 1, true, false},
    {"TwoPointsApartAActive", 500, 502, 0, false, true},
    {"FarApart", 100, 900, 1, false, false},
};

class MarkerLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(MarkerLabelTest, TheOtherLabelMovesOneLineDownWhenTheyMeet) {
    const LabelCase& c = GetParam();
    ReportFixture f;
    test::openTraceWithEvents(f.h, 3);
    f.doc.markerA = c.a;
    f.doc.markerB = c.b;
    f.doc.activeMarker = c.active;
    planCurrentTrace(f.doc, f.state);
    const RecordingCanvas canvas = f.sheet(1);
    const DrawCall* a = test::firstTextStarting(canvas, "A ");
    const DrawCall* b = test::firstTextStarting(canvas, "B ");
    ASSERT_TRUE(a && b);
    const int line = reportFont(false).pixelHeight;  // the recording canvas's text height
    // Both label lines are measured from the higher of the two labels. The lowered one must sit
    // exactly one text line below it.
    const int top = std::min(a->points[0].y, b->points[0].y);
    EXPECT_EQ(a->points[0].y, top + (c.aLower ? line : 0));
    EXPECT_EQ(b->points[0].y, top + (c.bLower ? line : 0));
    // The active label is white on its own colour.
    EXPECT_EQ((c.active == 0 ? a : b)->colour, (Rgb{255, 255, 255}));
    EXPECT_EQ((c.active == 0 ? b : a)->colour, (Rgb{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Report, MarkerLabelTest, testing::ValuesIn(kLabelCases),
                         [](const testing::TestParamInfo<LabelCase>& i) { return std::string(i.param.name); });

// Returns the first navy polyline (the trace line), or null when the graph was not drawn.
const DrawCall* tracePolyline(const RecordingCanvas& c) {
    for (const DrawCall& call : c.calls)
        if (call.kind == CallKind::Polyline && call.pen.colour == kNavy) return &call;
    return nullptr;
}

// Runs without and with a 3 dB offset. The box is a third of the area height (1089 / 3 = 363), and
// the band is 50 dB above levelFloor, so h = 7.26. A level 5 dB above the floor with offset 3 sits
// int(8 × 7.26) = 58 above the bottom.
TEST(ReportGraph, AnOffsetTraceIsShiftedWholeFirstPointIncluded) {
    for (float offset : {0.0f, 3.0f}) {
        ReportFixture f;
        TraceSlot& t = test::openTraceWithEvents(f.h, 3);
        t.verticalOffset = offset;
        t.levelFloor = -56.505;
        ReportPageInput in{t, f.doc.report, 0, {0, 0, 6}, 1, 6, 44};
        RecordingCanvas canvas(kA4.right, kA4.bottom);
        ReportPage page(canvas, kA4Area, in);
        page.drawTraceGraph();
        const Rect box = page.graphBox();
        EXPECT_EQ(box.height(), kA4Area.height() / 3);
        const DrawCall* line = tracePolyline(canvas);
        ASSERT_TRUE(line) << offset;
        const double h = box.height() / 50.0;
        for (int k : {0, 999}) {
            const int expectedY = box.bottom - int((double(t.level[k]) - t.levelFloor + offset) * h);
            const Point& p = k == 0 ? line->points.front() : line->points.back();
            EXPECT_EQ(p.y, expectedY) << "offset " << offset << " point " << k;
            // The first sample lands on the box's left edge and the last on its right edge.
            EXPECT_EQ(p.x, k == 0 ? box.left : box.right);
        }
    }
}

TEST(ReportGraph, LevelsOutsideTheBandAreHeldAtTheBoxEdge) {
    ReportFixture f;
    TraceSlot& t = test::openTraceWithEvents(f.h, 3);
    t.levelFloor = -56.505;
    // The band top is levelFloor + 50 = -6.505 dB, so 10 dB is above it and must be held at the
    // top edge.
    t.level[0] = 10.0f;    // above the top of the band
    t.level[999] = -80.0f;  // in the noise below the floor
    ReportPageInput in{t, f.doc.report, 0, {0, 0, 6}, 1, 6, 44};
    RecordingCanvas canvas(kA4.right, kA4.bottom);
    ReportPage page(canvas, kA4Area, in);
    page.drawTraceGraph();
    const DrawCall* line = tracePolyline(canvas);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->points.front().y, page.graphBox().top);
    EXPECT_EQ(line->points.back().y, page.graphBox().bottom);
}

TEST(ReportGraph, ALongTraceIsReducedToTheColumnsOfThePage) {
    ReportFixture f;
    const int n = 128000;
    TraceSlot& t = f.h.open(0, "/data/long.sor", n, 0.001f);
    // 128000 points, with a 0.5 dB zig-zag between neighbouring points, so every pixel column
    // spans both levels.
    for (int k = 0; k < n; ++k) t.level[k] = -10.0f - 0.0002f * float(k) - (k % 2 ? 0.5f : 0.0f);
    ReportPageInput in{t, f.doc.report, 0, {0, 0, 6}, 1, 6, 44};
    RecordingCanvas canvas(kA4.right, kA4.bottom);
    ReportPage page(canvas, kA4Area, in);
    page.drawTraceGraph();
    const DrawCall* line = tracePolyline(canvas);
    ASSERT_TRUE(line);
    const Rect box = page.graphBox();
    // At most 4 points per pixel column of the box, yet more than 2 per column, so the zig-zag is
    // not averaged away.
    EXPECT_LE(line->points.size(), size_t(4 * (box.width() + 1)));
    EXPECT_GT(line->points.size(), size_t(2 * box.width()));  // the noise shows in every column
    for (const Point& p : line->points) {
        EXPECT_GE(p.x, box.left);
        EXPECT_LE(p.x, box.right);
    }
}

// One section case. flag is the member switched off, absentText is a text only that section draws
// (empty skips the check), and the two flags say whether the trace line and grid remain with the
// flag off.
struct SectionCase {
    const char* name;
    int ReportFlags::*flag;  // turned off
    std::string absentText;  // a text only that section draws
    bool tracePolylineShown;
    bool gridShown;
};
void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

// Turning off the graph also removes the grid. The text checked for the trace section is also the
// one checked for marker information.
const SectionCase kSectionCases[] = {
    {"FileInfo", &ReportFlags::reportFileInfo, std::string(textOf(75)) + ": ", true, true},
    {"TraceInfo", &ReportFlags::reportTraceInfo, textOf(14), true, true},
    {"Trace", &ReportFlags::reportTrace, std::string(textOf(125)) + ":", false, false},
    {"MarkerInfo", &ReportFlags::reportMarkerInfo, std::string(textOf(125)) + ":", true, true},
    {"Marker", &ReportFlags::reportMarker, "A ", true, true},
    {"Grid", &ReportFlags::reportGrid, "", true, false},
    {"Event", &ReportFlags::reportEvent, textOf(135), true, true},
};

class ReportSectionTest : public testing::TestWithParam<SectionCase> {};

TEST_P(ReportSectionTest, AFlagTurnedOffLeavesItsSectionOut) {
    const SectionCase& c = GetParam();
    // Each case is drawn with its flag on and then off. The "on" pass requires every checked part
    // to be present.
    for (int on : {1, 0}) {
        ReportFixture f;
        f.doc.report.*c.flag = on;
        test::openTraceWithEvents(f.h, 4);
        planCurrentTrace(f.doc, f.state);
        const RecordingCanvas canvas = f.sheet(1);
        if (!c.absentText.empty()) {
            EXPECT_EQ(test::firstTextStarting(canvas, c.absentText) != nullptr, bool(on)) << "flag " << on;
        }
        EXPECT_EQ(tracePolyline(canvas) != nullptr, on || c.tracePolylineShown) << "flag " << on;
        bool grid = false;
        // Any call drawn with the alternating pen counts as grid.
        for (const DrawCall& call : canvas.calls) grid |= call.pen.style == PenStyle::Alternate;
        EXPECT_EQ(grid, on || c.gridShown) << "flag " << on;
        // Every page keeps its header.
        EXPECT_EQ(headers(canvas).size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Report, ReportSectionTest, testing::ValuesIn(kSectionCases),
                         [](const testing::TestParamInfo<SectionCase>& i) { return std::string(i.param.name); });

TEST(ReportEventTable, CellsAreTheEventTablesOwn) {
    ReportFixture f;
    TraceSlot& t = test::openTraceWithEvents(f.h, 5);
    // A non-zero origin and a reflective event check that the page formats cells exactly as the
    // event table does, including location in length unit 1.
    t.originKm = 0.5;  // distances read from the origin, as the table shows them
    t.events[2].type = kEventReflective;
    t.events[2].reflectance = -41.25f;
    f.doc.lengthUnit = 1;
    planCurrentTrace(f.doc, f.state);
    const RecordingCanvas canvas = f.sheet(1);
    const int end = findEndEvent(t);
    EventRow row;
    for (int r = 0; r < 5; ++r) {
        // Builds each row with the same eventRowOf/cellText used by the table. Every listed
        // column's text must appear verbatim somewhere on the page.
        eventRowOf(t, r, end, 1, row);
        for (int column : {kColLocation, kColReflectance, kColLoss, kColAttenuation, kColCumulative}) {
            bool found = false;
            for (const DrawCall& call : canvas.calls) found |= call.kind == CallKind::Text && call.text == cellText(row, column);
            EXPECT_TRUE(found) << "row " << r << " column " << column << ": " << cellText(row, column);
        }
    }
    EXPECT_TRUE(test::firstTextStarting(canvas, eventColumnHeader(kColLocation, 1)));
}

struct SymbolCase {
    const char* name;
    int type, endFlag;
    float loss;
    ReportSymbol symbol;
};
void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.name; }

// An end flag makes a type-2 event End. For type 3, zero loss counts as Loss. Negative loss gives
// Gain even for type 7.
const SymbolCase kSymbolCases[] = {
    {"Start", 0, 0, 0.0f, ReportSymbol::Start},
    {"End", 1, 0, 0.0f, ReportSymbol::End},
    {"FibreEndWinsOverType", 2, 3, 0.5f, ReportSymbol::End},
    {"Reflective", 2, 0, 0.5f, ReportSymbol::Reflective},
    {"Loss", 3, 0, 0.2f, ReportSymbol::Loss},
    {"NoLossCountsAsLoss", 3, 0, 0.0f, ReportSymbol::Loss},
    {"Gain", 3, 0, -0.1f, ReportSymbol::Gain},
    {"OtherTypeGain", 7, 0, -0.1f, ReportSymbol::Gain},
};

class ReportSymbolTest : public testing::TestWithParam<SymbolCase> {};

TEST_P(ReportSymbolTest, KindOfEvent) {
    TraceEvent e;
    e.type = GetParam().type;
    e.endFlag = GetParam().endFlag;
    e.loss = GetParam().loss;
    EXPECT_EQ(reportSymbolOf(e), GetParam().symbol);
}

INSTANTIATE_TEST_SUITE_P(Report, ReportSymbolTest, testing::ValuesIn(kSymbolCases),
                         [](const testing::TestParamInfo<SymbolCase>& i) { return std::string(i.param.name); });

TEST(ReportSymbol, ShapesHangBelowTheReferencePoint) {
    RecordingCanvas c;
    // Three symbols at the same point give four draw calls. Every point lies below y = 200, the
    // reference point's height.
    drawReportSymbol(c, ReportSymbol::Reflective, {100, 200}, false);
    drawReportSymbol(c, ReportSymbol::Gain, {100, 200}, true);
    drawReportSymbol(c, ReportSymbol::Start, {100, 200}, false);
    ASSERT_EQ(c.calls.size(), 4u);
    EXPECT_EQ(c.calls[0].points, (std::vector<Point>{{97, 209}, {100, 209}, {100, 202}, {103, 202}, {103, 212}, {106, 212}}));
    EXPECT_EQ(c.calls[1].points, (std::vector<Point>{{97, 206}, {100, 206}, {100, 203}, {104, 203}}));
    EXPECT_EQ(c.calls[2].points, (std::vector<Point>{{100, 213}, {100, 201}}));
    EXPECT_EQ(c.calls[3].points, (std::vector<Point>{{100, 207}, {105, 207}}));
}

TEST(ReportFileInfo, ValuesAreCutAtFortyBytesWithoutSplittingACharacter) {
    char field[64] = {};
    std::string s(39, 'x');
    // 39 bytes plus a two-byte character straddle the 40-byte limit.
    s += "\xB9\xE2";  // one two-byte character across the limit
    std::snprintf(field, sizeof field, "%s", s.c_str());
    // A cut at 40 would split the character, so it is dropped whole. At 41 it fits and is kept.
    EXPECT_EQ(fieldPrefixText(field, sizeof field, 40), std::string(39, 'x'));
    EXPECT_EQ(fieldPrefixText(field, sizeof field, 41), std::string(39, 'x') + "光");
}

TEST(ReportFileInfo, NoTimeOfNineSecondsOrLessAndTheFibreTypeOnTheTimesLine) {
    ReportFixture f;
    TraceSlot& t = test::openTraceWithEvents(f.h, 3);
    // A time of 9 counts as no time. drawFileInfo zeroes the trace's own value and leaves the time
    // field blank: three spaces and then 30.
    t.params.dateTime = 9;
    t.gen.fiberType = 652;
    // A cable id of the single byte 0xB9 is drawn as one blank at the cable column, left + 116.
    t.gen.cableId[0] = char(0xB9);
    ReportPageInput in{t, f.doc.report, 0, {0, 0, 6}, 1, 6, 44};
    RecordingCanvas canvas(kA4.right, kA4.bottom);
    ReportPage page(canvas, kA4Area, in);
    page.drawFileInfo();
    EXPECT_EQ(t.params.dateTime, 0u);
    const DrawCall* time = test::firstTextStarting(canvas, textOf(25));
    const DrawCall* type = test::firstTextStarting(canvas, textOf(77));
    ASSERT_TRUE(time && type);
    EXPECT_EQ(time->text, std::string(textOf(25)) + "   " + std::string(30, ' '));
    EXPECT_EQ(type->points[0].y, time->points[0].y);
    EXPECT_EQ(type->text, std::string(textOf(77)) + ": " + textOf(82));
    bool blankCable = false;
    for (const DrawCall& call : canvas.calls) blankCable |= call.kind == CallKind::Text && call.text == " " && call.points[0].x == kA4Area.left + 116;
    EXPECT_TRUE(blankCable);
}

// One scale case: length unit, kilometres per division and the exact text expected, with a 5
// dB-per-division vertical scale.
struct ScaleCase {
    const char* name;
    int unit;
    double km;
    const char* expected;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

// Whole values are cut, not rounded: 12.7 km gives 12 km and 20 km gives 12 mi (12.43). 0.5 km
// switches to 500 m, 10 km in unit 1 gives 32.81 kft, and 1 km gives 0.6214 mi.
const ScaleCase kScaleCases[] = {
    {"WholeKilometres", 0, 12.7, "12 km / 格    5.00 dB / 格"},
    {"Kilometres", 0, 2.5, "2.5 km / 格    5.00 dB / 格"},
    {"Metres", 0, 0.5, "500 m / 格    5.00 dB / 格"},
    {"FractionOfAMetre", 0, 0.0005, "0.5 m / 格    5.00 dB / 格"},
    {"ThousandsOfFeet", 1, 10.0, "32.81 kft / 格    5.00 dB/ 格"},
    {"Feet", 1, 1.0, "3280.8 ft / 格    5.00 dB / 格"},
    {"WholeMiles", 2, 20.0, "12 mi / 格   5.00 dB /格"},
    {"Miles", 2, 1.0, "0.6214 mi / 格   5.00 dB / 格"},
};

class ReportScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ReportScaleTest, Text) {
    EXPECT_EQ(reportScaleText(GetParam().unit, GetParam().km, 5.0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Report, ReportScaleTest, testing::ValuesIn(kScaleCases),
                         [](const testing::TestParamInfo<ScaleCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace fv
