// The texts of the marker panel and of the parameter panel's three tabs.

#include "document/ParaRows.h"

#include "document/CQUARLODoc.h"
#include "document/TextTable.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstring>

using namespace fv;
using namespace fv::test;

namespace {

// Each test gets a fresh prompt script and document; `prompts` must be declared before `doc`
// because members are initialised in declaration order and `doc`'s initialiser uses `prompts`.
class ParaRowsTest : public testing::Test {
protected:
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc = CQUARLODoc::create(prompts);

    // A straight fibre of `n` points `spacing` km apart falling `slope` dB/km from -5 dB.
    TraceSlot& open(int n = 1001, float spacing = 0.01f, float slope = 0.35f) {
        // Every call reuses slot 0 and clears its records first, so a loop that reopens the trace
        // starts each case clean; with the defaults, point 300 lies at 3 km and reads -5 - 0.35 *
        // 3 = -6.05 dB.
        TraceSlot& t = doc->slot(0);
        t.clearRecords();
        t.inUse = 1;
        t.pointCount = n;
        for (int i = 0; i < n; ++i) {
            t.distance[i] = float(i) * spacing;
            t.level[i] = -5.0f - slope * t.distance[i];
        }
        doc->openCount = 1;
        doc->currentSlot = 0;
        return t;
    }
    // Cumulative loss defaults to 0, since only the fibre-tab tests read it.
    static TraceEvent event(int type, float km, float level, float loss, float refl, float cumulative = 0) {
        TraceEvent e;
        e.type = type;
        e.distanceKm = km;
        e.level = level;
        e.loss = loss;
        e.reflectance = refl;
        e.cumulativeLoss = cumulative;
        return e;
    }
    // Returns a placeholder instead of indexing past the end, so a short row list fails with a
    // readable message rather than undefined behaviour.
    static std::string value(const std::vector<ParaRow>& rows, size_t row) {
        return row < rows.size() ? rows[row].value : "<no row " + std::to_string(row) + ">";
    }
};

// The marker panel and all three parameter tabs give no rows until a trace is open.
TEST_F(ParaRowsTest, NoOpenFileGivesNoRows) {
    EXPECT_TRUE(markerPanelRows(*doc, false).empty());
    EXPECT_TRUE(parameterRows(*doc).empty());
    EXPECT_TRUE(fibreRows(*doc).empty());
    EXPECT_TRUE(fileInfoRows(*doc).empty());
}

// With both markers on one point the distance and loss are zero, and both attenuation rows show
// dashes.
TEST_F(ParaRowsTest, MarkersOnOnePointHaveNoAttenuation) {
    open();
    doc->markerA = doc->markerB = 300;
    const auto rows = markerPanelRows(*doc, false);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].label, "A-B:");
    EXPECT_EQ(rows[0].value, "0.00 m");
    EXPECT_EQ(rows[1].label, textOf(30));
    EXPECT_EQ(rows[1].value, "0.000 dB");
    EXPECT_EQ(rows[2].value, "--- dB/km");
    EXPECT_EQ(rows[3].value, "--- dB/km");
}

// Points lie at 0, 2 and 4 km; overwriting two levels gives 0.7 dB over 2 km, that is 0.35 dB/km.
TEST_F(ParaRowsTest, TwoKilometresAndSevenTenthsOfADecibel) {
    TraceSlot& t = open(3, 2.0f, 0);
    t.level[0] = -10.0f;
    t.level[1] = -10.7f;
    doc->markerA = 1;  // the loss is taken from the earlier point whichever marker is there
    doc->markerB = 0;
    const auto rows = markerPanelRows(*doc, false);
    EXPECT_EQ(value(rows, 0), "2.0000 km");
    EXPECT_EQ(value(rows, 1), "0.700 dB");
    EXPECT_EQ(value(rows, 2), "0.350 dB/km");
    EXPECT_EQ(value(rows, 3), "0.350 dB/km");
    EXPECT_EQ(value(markerPanelRows(*doc, true), 1), "0.70 dB") << "the in-place refresh has two decimals";
}

// The unit codes 0, 1 and 2 give metric, feet and miles texts: 5 km is 16.4042 kft, and 0.35 dB/km
// becomes 0.107 dB/kft and 0.563 dB/mi, with the kft text's trailing blanks expected exactly.
TEST_F(ParaRowsTest, ABTextsInEachUnit) {
    struct Case {
        int unit;
        double km;
        const char* distance;
        const char* attenuation;
    };
    // A fibre of 0.35 dB/km; markers from point 0 to the point at `km`.
    const Case cases[] = {
        {0, 5.0, "5.0000 km", "0.350 dB/km"},
        {0, 0.5, "500.00 m", "0.350 dB/km"},
        {1, 5.0, "16.4042 kft", "0.107 dB/kft   "},
        {1, 0.2, "656.17 ft", "0.107 dB/kft   "},
        {2, 5.0, "3.1069 mi", "0.563 dB/mi"},
        {2, 0.1, "109.36 yd", "0.563 dB/mi"},
    };
    // A two-point trace with spacing `km` puts point 1 at that distance, 0.35 * km dB below point
    // 0.
    for (const Case& c : cases) {
        TraceSlot& t = open(2, float(c.km), 0.35f);
        ABTexts ab = abTexts(t, 0, 1, c.unit);
        EXPECT_EQ(ab.distance, c.distance) << c.unit << " " << c.km;
        EXPECT_EQ(ab.attenuation, c.attenuation) << c.unit << " " << c.km;
        EXPECT_EQ(ab.lsa, c.attenuation) << c.unit << " " << c.km;
    }
}

// 0.2 m is 7.87 in, so both imperial units fall to inches below a foot or yard.
TEST_F(ParaRowsTest, ShortDistancesFallToInches) {
    TraceSlot& t = open(2, 0.0002f, 0);  // 20 cm
    EXPECT_EQ(abTexts(t, 0, 1, 1).distance, "7.9 in");
    EXPECT_EQ(abTexts(t, 0, 1, 2).distance, "7.9 in");
}

// Over 10 m a 2 dB drop is 200 dB/km; 20 dB is 2000 dB/km, which still gives dashes in kft even
// though it would read about 610 there.
TEST_F(ParaRowsTest, SteepAttenuationsLoseADecimalAndOutOfRangeShowDashes) {
    TraceSlot& t = open(2, 0.01f, 0);
    t.level[1] = t.level[0] - 2.0f;  // 200 dB/km
    EXPECT_EQ(abTexts(t, 0, 1, 0).attenuation, "200.00 dB/km");
    t.level[1] = t.level[0] - 20.0f;  // 2000 dB/km: the limit holds in dB/km whatever the unit
    EXPECT_EQ(abTexts(t, 0, 1, 0).attenuation, "--- dB/km");
    EXPECT_EQ(abTexts(t, 0, 1, 1).attenuation, "--.-- dB/kft");
    EXPECT_EQ(abTexts(t, 0, 1, 2).attenuation, "--.-- dB/mi");
}

// Row 4 is the loss, row 5 the reflectance and row 6 the level step of the event nearest the
// active marker.
TEST_F(ParaRowsTest, ReadingsAtTheActiveMarkerComeFromTheNearestEvent) {
    TraceSlot& t = open();
    t.eventCount = 3;
    t.events[0] = event(kEventStart, 0.0f, -4.0f, 0, -45.0f);
    t.events[1] = event(kEventNonReflective, 3.0f, -6.0f, 0.25f, -60.0f);
    t.events[2] = event(kEventReflective, 7.0f, -8.0f, 0.5f, -40.5f);
    doc->activeMarker = 1;
    doc->markerA = 0;
    doc->markerB = 310;  // 3.1 km: nearest is the splice at 3 km
    auto rows = markerPanelRows(*doc, false);
    EXPECT_EQ(rows[4].label, std::string(textOf(33)) + " B:");
    EXPECT_EQ(value(rows, 4), "0.250 dB");
    EXPECT_EQ(value(rows, 5), "---") << "a non-reflective event has no reflectance";
    EXPECT_EQ(value(rows, 6), "2.09 dB");  // -4 - (-5 - 0.35 * 3.1)

    doc->markerB = 500;  // 5 km: equally far from both; the earlier one is kept
    rows = markerPanelRows(*doc, false);
    EXPECT_EQ(value(rows, 4), "0.250 dB");

    // 6.8 km is nearest the reflective event at 7 km, whose reflectance is shown; making it NaN
    // gives the dashed text.
    doc->markerB = 680;
    doc->activeMarker = 0;
    doc->markerA = 680;
    rows = markerPanelRows(*doc, false);
    EXPECT_EQ(rows[5].label, std::string(textOf(34)) + " A:");
    EXPECT_EQ(value(rows, 5), "-40.500 dB");
    t.events[2].reflectance = std::numeric_limits<float>::quiet_NaN();  // the file holds no value
    EXPECT_EQ(value(markerPanelRows(*doc, false), 5), "-.--");
}

// Every point from 500 on drops 0.5 dB, making a step at 5 km; the five marker-set points straddle
// it for the auxiliary modes.
TEST_F(ParaRowsTest, AuxiliaryModesShowTheirOwnReadings) {
    TraceSlot& t = open();
    for (int i = 500; i < t.pointCount; ++i) t.level[i] -= 0.5f;  // a 0.5 dB splice at 5 km
    t.eventCount = 1;
    t.events[0] = event(kEventStart, 0, -5, 0, -50);
    doc->activeMarker = 0;
    doc->markerA = 500;
    const int points[5] = {300, 450, 550, 700, 520};
    for (int i = 0; i < 5; ++i) doc->markerSets[0][i] = points[i];

    doc->auxMarkerMode = 1;
    auto rows = markerPanelRows(*doc, false);
    EXPECT_EQ(value(rows, 4), "0.500 dB") << "the step between the lines before and after the splice";
    EXPECT_EQ(value(rows, 5), "-50.000 dB") << "the reflectance still comes from the nearest event";

    doc->auxMarkerMode = 2;
    rows = markerPanelRows(*doc, false);
    EXPECT_EQ(value(rows, 5), "0.000 dB") << "no peak above the base reads 0";
    EXPECT_EQ(value(rows, 4), "0.000 dB") << "the insertion loss comes from the nearest event";
}

// With no events, all three readings at the marker are dashed.
TEST_F(ParaRowsTest, ATraceWithoutEventsShowsNoReadingsAtTheMarker) {
    open();
    doc->markerA = 10;
    const auto rows = markerPanelRows(*doc, false);
    EXPECT_EQ(value(rows, 4), "-.--");
    EXPECT_EQ(value(rows, 5), "-.--");
    EXPECT_EQ(value(rows, 6), "-.--");
}

// Widths are given in ns; from 1000 on they read in us with trailing zero decimals dropped.
TEST_F(ParaRowsTest, PulseWidths) {
    EXPECT_EQ(pulseWidthText(1000), "1 us");
    EXPECT_EQ(pulseWidthText(1500), "1.5 us");
    EXPECT_EQ(pulseWidthText(999), "999 ns");
    EXPECT_EQ(pulseWidthText(20000), "20 us");
}

TEST_F(ParaRowsTest, SampleDistances) {
    struct Case {
        double km;
        int unit;
        const char* text;
    };
    const Case cases[] = {
        {0.00204, 0, "2.04 m"}, {0.0008, 0, "80 cm"},  {0.00204, 1, "6.69 ft"},
        {0.0002, 1, "7.9 in"},  {0.00204, 2, "2.23 yd"}, {0.0002, 2, "7.9 in"},
    };
    for (const Case& c : cases) EXPECT_EQ(sampleDistanceText(c.km, c.unit), c.text) << c.km << " " << c.unit;
}

// The stored wavelength 15505 reads 1550 nm, and the last row's 10.00 m is the trace's 0.01 km
// point spacing.
TEST_F(ParaRowsTest, ParameterTab) {
    TraceSlot& t = open();
    t.params.rangeKm = 0;
    t.params.pulseWidthNs = 100;
    t.params.wavelength = 15505;
    t.params.ior = 1.4682f;
    t.params.backscatterDb = 80.2f;
    t.params.averagingTimeS = 30;
    t.params.endThresholdDb = 3;
    t.params.lossThresholdDb = 0.05f;
    t.params.reflThresholdDb = 65;
    const auto rows = parameterRows(*doc);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].label, textOf(14));
    EXPECT_EQ(rows[0].value, textOf(24)) << "a range of 0 is automatic";
    EXPECT_EQ(rows[1].value, "100 ns");
    EXPECT_EQ(rows[2].value, "1550 nm");
    EXPECT_EQ(rows[3].value, "1.4682 ");
    EXPECT_EQ(rows[4].value, "-50.2 dB");
    EXPECT_EQ(rows[5].value, "30 s");
    EXPECT_EQ(rows[6].value, "3.00 dB");
    EXPECT_EQ(rows[7].value, "0.05 dB");
    EXPECT_EQ(rows[8].value, "-65.00 dB");
    EXPECT_EQ(rows[9].value, "10.00 m");
    t.params.rangeKm = 25;
    EXPECT_NE(parameterRows(*doc)[0].value, textOf(24));
}

// The end event's 3.0 dB cumulative loss over 8.5 km gives 0.353 dB/km; in kft that is 0.108, and
// 8.5 km reads 5.282 mi.
TEST_F(ParaRowsTest, FibreTabReadsTheEndEvent) {
    TraceSlot& t = open();
    t.params.dateTime = 1600000000;
    t.eventCount = 3;
    t.events[0] = event(kEventStart, 0, -5, 0, -50);
    t.events[1] = event(kEventReflective, 8.5f, -8, 0.3f, -40, 3.0f);
    t.events[1].endFlag = kEndFlagFibreEnd;
    t.events[2] = event(kEventEnd, 9.0f, -9, 0, -30, 4.0f);
    auto rows = fibreRows(*doc);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].value, "2020-09-13  12:26:40");
    EXPECT_EQ(rows[1].value, "8.500 km") << "the first event marked as the end, whatever its type";
    EXPECT_EQ(rows[2].value, "3.000 dB");
    EXPECT_EQ(rows[3].value, "0.353 dB/km");
    doc->lengthUnit = 1;
    EXPECT_EQ(fibreRows(*doc)[3].value, "0.108dB/kft");
    doc->lengthUnit = 2;
    EXPECT_EQ(fibreRows(*doc)[1].value, "5.282 mi");
    // Behind a launch cable the fibre's length counts from the instrument's origin.
    doc->lengthUnit = 0;
    // With the origin at 0.5 km the length is 8.0 km, and 3.0 / 8.0 gives 0.375 dB/km.
    t.originKm = 0.5;
    rows = fibreRows(*doc);
    EXPECT_EQ(rows[1].value, "8.000 km");
    EXPECT_EQ(rows[3].value, "0.375 dB/km");
}

// Both passes, with no end flag and with the flag on the start event at 0 km, give dashes for
// length, loss and attenuation.
TEST_F(ParaRowsTest, FibreTabWithoutAnEndOrWithTheEndAtTheStart) {
    TraceSlot& t = open();
    t.eventCount = 1;
    t.events[0] = event(kEventStart, 0, -5, 0, -50);
    for (int endAtStart = 0; endAtStart < 2; ++endAtStart) {
        t.events[0].endFlag = endAtStart ? kEndFlagFibreEnd : 0;
        const auto rows = fibreRows(*doc);
        for (size_t r = 1; r <= 3; ++r) EXPECT_EQ(value(rows, r), "--.---") << r;
    }
}

// Reading a time of 9 s or less also clears it in the slot to 0, so `fibreRows` changes the trace
// it reads.
TEST_F(ParaRowsTest, AMeasurementTimeOfNineSecondsOrLessIsNone) {
    TraceSlot& t = open();
    t.params.dateTime = 9;
    EXPECT_EQ(fibreRows(*doc)[0].value, "     ");
    EXPECT_EQ(t.params.dateTime, 0u);
    t.params.dateTime = 10;
    EXPECT_EQ(fibreRows(*doc)[0].value, "1970-01-01  00:00:10");
}

// 0.0001 km is 3.9 in; 1 mm reads 0.00ft in the feet unit but 0.000 mi in the miles unit, so the
// two units fall back differently.
TEST_F(ParaRowsTest, TotalLengths) {
    struct Case {
        double km;
        int unit;
        const char* text;
    };
    const Case cases[] = {
        {25.0, 0, "25.000 km"},  {0.5, 0, "500.0m"},     {5.0, 1, "16.404 kft"}, {0.2, 1, "656.17 ft"},
        {0.0001, 1, "3.9 in"},   {0.000001, 1, "0.00ft"}, {5.0, 2, "3.107 mi"},   {0.1, 2, "109.36 yd"},
        {0.0005, 2, "19.7 in"},  {0.000001, 2, "0.000 mi"},
    };
    for (const Case& c : cases) EXPECT_EQ(totalLengthText(c.km, c.unit), c.text) << c.km << " " << c.unit;
}

// The cable name's bytes are GBK and must come out as UTF-8; fibre types 651, 652, 653 and 655 map
// to texts 81 to 84, and 654 gives an empty text.
TEST_F(ParaRowsTest, FileTabShowsTheFieldsAsUtf8) {
    TraceSlot& t = open();
    std::strcpy(t.gen.cableId, "\xB9\xE2\xC0\xC2-7");  // "光缆-7" in GBK
    std::strcpy(t.gen.fiberId, "F12");
    std::strcpy(t.gen.operatorName, "Li");
    struct Case {
        int16_t type;
        std::string text;
    };
    const Case cases[] = {{651, textOf(81)}, {652, textOf(82)}, {653, textOf(83)}, {655, textOf(84)}, {654, ""}};
    for (const Case& c : cases) {
        t.gen.fiberType = c.type;
        const auto rows = fileInfoRows(*doc);
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows[5].label, textOf(77));
        EXPECT_EQ(rows[5].value, c.text) << c.type;
    }
    const auto rows = fileInfoRows(*doc);
    EXPECT_EQ(rows[0].value, "光缆-7");
    EXPECT_EQ(rows[1].value, "F12");
    EXPECT_EQ(rows[4].label, textOf(80));
    EXPECT_EQ(rows[4].value, "Li");
}

// A NaN level at marker A dashes the loss, the step reading and the attenuation, not only the row
// at that point.
TEST_F(ParaRowsTest, NonFiniteLevelsShowDashes) {
    TraceSlot& t = open();
    t.eventCount = 1;
    t.events[0] = event(kEventStart, 0, -5, 0, -50);
    t.level[400] = std::numeric_limits<float>::quiet_NaN();
    doc->markerA = 400;
    doc->markerB = 10;
    const auto rows = markerPanelRows(*doc, false);
    EXPECT_EQ(value(rows, 1), "-.--");
    EXPECT_EQ(value(rows, 6), "-.--");
    EXPECT_EQ(value(rows, 2), "--- dB/km");
}

}  // namespace
