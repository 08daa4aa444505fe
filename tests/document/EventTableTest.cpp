// The event table's texts in each length unit, the row nearest to a marker, and the
// routines behind picking, deleting, moving the end and re-measuring an event.

#include "document/EventTable.h"

#include "document/CQUARLODoc.h"
#include "document/TextTable.h"
#include "support/EventTrace.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace fv;
using namespace fv::test;

namespace {

// Each test gets a fresh temporary directory as its working directory, a set of scripted prompts
// that records any message the code shows, and a new document built on those prompts.
class EventTableTest : public testing::Test {
protected:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc;
    void SetUp() override {
        // The directory is entered before the document is created, so the document starts with the
        // temporary directory as its working directory.
        dir.enter();
        doc = CQUARLODoc::create(prompts);
    }
    // Loads the trace that holds every kind of event and returns its slot. Tests change fields of
    // the slot directly and then call rows() again, because rows() rebuilds the table from the
    // current trace on each call.
    TraceSlot& open() { return openEventTrace(*doc, kEveryKind); }
    // Unit 0 is kilometres, 1 is kilofeet and 2 is miles, as the header cases below show.
    std::vector<EventRow> rows(int unit = 0) {
        std::vector<EventRow> r;
        eventRowsOf(doc->currentTrace(), unit, r);
        return r;
    }
};

// Returns a std::string, so that EXPECT_EQ against a literal compares characters and not
// addresses.
std::string cell(const EventRow& r, int c) { return r.cells[c]; }

}  // namespace

TEST(EventTableHeaders, NameTheUnitOfTheirColumn) {
    struct Case {
        int unit;
        std::string location, attenuation;
    };
    const Case cases[] = {{0, "位置[km]", "衰减[dB/km]"}, {1, "位置[kft]", "衰减[dB/kft]"}, {2, "位置[mi]", "衰减[dB/mi]"}};
    for (const Case& c : cases) {
        EXPECT_EQ(eventColumnHeader(kColLocation, c.unit), c.location);
        EXPECT_EQ(eventColumnHeader(kColAttenuation, c.unit), c.attenuation);
        // Each of the two characters before the bracket takes three bytes in UTF-8, so substr(6)
        // leaves the bracketed unit, for example "[kft]". The to-previous and to-end headers use
        // the same suffix as the location header.
        EXPECT_EQ(eventColumnHeader(kColToPrevious, c.unit), std::string("到上事件") + c.location.substr(6));
        EXPECT_EQ(eventColumnHeader(kColToEnd, c.unit), std::string("到结束事件距离") + c.location.substr(6));
        EXPECT_EQ(eventColumnHeader(kColReflectance, c.unit), "反射损耗[dB]");
        EXPECT_EQ(eventColumnHeader(kColLoss, c.unit), "插入损耗[dB]");
        EXPECT_EQ(eventColumnHeader(kColCumulative, c.unit), "累计损耗[dB]");
        EXPECT_EQ(eventColumnHeader(kColNumber, c.unit), "序号");
        EXPECT_EQ(eventColumnHeader(kColComment, c.unit), "注释");
    }
    // Location, attenuation, to-previous and to-end are the only columns whose header changes with
    // the unit above, which makes four.
    int unitColumns = 0;
    for (int c = 0; c < kEventColumns; ++c) unitColumns += columnFollowsLengthUnit(c);
    EXPECT_EQ(unitColumns, 4);
    EXPECT_EQ(eventColumnWidth(kColNumber), 40);
    EXPECT_EQ(eventColumnWidth(kColKind), 60);
    EXPECT_EQ(eventColumnWidth(kColComment), 70);
}

TEST_F(EventTableTest, EveryKindOfEventInKilometres) {
    open();
    const auto r = rows(0);
    ASSERT_EQ(r.size(), 7u);
    // number, kind, location, refl, loss, attn, cum, to previous, to end, comment; icon
    struct Expected {
        const char* cells[kEventColumns];
        int icon;
    };
    // Cells with no value hold a single space, and the start row's cumulative cell holds two.
    // To-previous is the difference of locations, for example 2.250 - 1.500 = 0.750. To-end is the
    // end location minus the row's location, for example 5.000 - 1.500 = 3.500, so rows past the
    // end come out negative. A negative loss gives the gain icon. Rows 6 and 7 show the same kind
    // text but have different icons.
    const Expected expected[] = {
        {{"1", "开始", "0.000", "-45.68", " ", " ", "  ", " ", "5.000", ""}, kIconStart},
        {{"2", "非反射", "1.500", " ", "0.123", "0.200", "0.423", "1.500", "3.500", ""}, kIconLossStep},
        {{"3", "非反射", "2.250", " ", "-0.050", "0.210", "0.530", "0.750", "2.750", ""}, kIconGainStep},
        {{"4", "反射", "3.000", "-40.50", "0.500", "0.190", "1.200", "0.750", "2.000", ""}, kIconReflective},
        {{"5", "结束", "5.000", "-14.20", " ", "0.200", "2.000", "2.000", " ", ""}, kIconEnd},
        {{"6", "非反射", "6.000", "-30.00", "0.300", "0.200", "2.500", "1.000", "-1.000", ""}, kIconBlank},
        {{"7", "非反射", "7.000", "-31.00", "0.250", "0.200", "2.800", "1.000", "-2.000", ""}, kIconReflective},
    };
    for (size_t i = 0; i < r.size(); ++i) {
        for (int c = 0; c < kEventColumns; ++c) EXPECT_EQ(cell(r[i], c), expected[i].cells[c]) << i << "," << c;
        EXPECT_EQ(r[i].icon, expected[i].icon) << i;
    }
}

TEST_F(EventTableTest, LocationsReadFromTheInstrumentsOriginAndMissingValuesShowNone) {
    TraceSlot& t = open();
    // A launch cable of 0.5 km: the origin lies 0.5 km along the axis. Distances between
    // events do not move with it.
    t.originKm = 0.5;
    t.events[1].time = kNoTime;
    t.events[3].reflectance = std::numeric_limits<float>::quiet_NaN();
    std::strcpy(t.events[2].comment, "splice tray 4\r\nbox 12");
    const auto r = rows(0);
    // The start event at 0 km, with the origin at 0.5 km, reads 0 - 0.5 = -0.500. In the same way,
    // 3.000 km reads 2.500.
    EXPECT_EQ(cell(r[0], kColLocation), "-0.500");
    EXPECT_EQ(cell(r[1], kColLocation), "--.---");
    EXPECT_EQ(cell(r[3], kColLocation), "2.500");
    EXPECT_EQ(cell(r[3], kColToPrevious), "0.750");
    EXPECT_EQ(cell(r[3], kColToEnd), "2.000");
    EXPECT_EQ(cell(r[3], kColReflectance), "--.---");
    // The carriage return and the line feed each become one space, which is why two spaces stand
    // between "4" and "box".
    EXPECT_STREQ(cellText(r[2], kColComment), "splice tray 4  box 12");
    // Outside the comment column, cellText gives the same text that is stored in the row.
    EXPECT_STREQ(cellText(r[2], kColLocation), r[2].cells[kColLocation]);
}

TEST_F(EventTableTest, DistancesAndAttenuationsFollowTheLengthUnit) {
    open();
    // 1.5 km = 4921.26 ft = 0.93206 mi; 3.5 km to the end = 11482.9 ft = 2.17480 mi;
    // 0.2 dB/km = 0.0610 dB/kft = 0.3219 dB/mi.
    struct Case {
        int unit;
        const char *location, *attenuation, *toEnd;
    };
    // Kilofeet show three decimals. Miles show four decimals for distances but three for
    // attenuation, so 0.3219 dB/mi appears as 0.322.
    const Case cases[] = {{0, "1.500", "0.200", "3.500"}, {1, "4.921", "0.061", "11.483"}, {2, "0.9321", "0.322", "2.1748"}};
    for (const Case& c : cases) {
        const auto r = rows(c.unit);
        EXPECT_EQ(cell(r[1], kColLocation), c.location) << c.unit;
        EXPECT_EQ(cell(r[1], kColAttenuation), c.attenuation) << c.unit;
        EXPECT_EQ(cell(r[1], kColToEnd), c.toEnd) << c.unit;
        EXPECT_EQ(cell(r[1], kColLoss), "0.123") << c.unit;  // decibels whatever the unit
    }
}

TEST_F(EventTableTest, OnlyTheStartEventAndValuesThatAreNotNumbers) {
    const EventSpecRow only[] = {{0, 0, 0.0f, -50.0f, 0, 0, 0}};
    openEventTrace(*doc, only);
    auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(cell(r[0], kColKind), "开始");
    EXPECT_EQ(r[0].icon, kIconStart);
    // With no end event and no earlier event, the start row leaves loss, attenuation and both
    // distances blank.
    for (int c : {kColLoss, kColAttenuation, kColToPrevious, kColToEnd}) EXPECT_EQ(cell(r[0], c), " ") << c;

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Quiet NaN and both signs of infinity all show the same "--.---" placeholder. That covers
    // reflectance, loss, attenuation and the cumulative value.
    const EventSpecRow odd[] = {{0, 0, 0.0f, nan, 0, 0, 0}, {2, 3, 1.0f, inf, nan, nan, -inf}};
    openEventTrace(*doc, odd);
    r = rows();
    EXPECT_EQ(cell(r[0], kColReflectance), "--.---");
    for (int c : {kColReflectance, kColLoss, kColAttenuation, kColCumulative}) EXPECT_EQ(cell(r[1], c), "--.---") << c;
}

TEST_F(EventTableTest, EndAtEventZeroLeavesDistanceToEndBlank) {
    const EventSpecRow events[] = {{0, 3, 0.0f, 0, 0, 0, 0}, {3, 0, 1.0f, 0, 0.1f, 0.2f, 0.3f}, {1, 3, 2.0f, 0, 0, 0.2f, 0.5f}};
    openEventTrace(*doc, events);
    // Index 0 is a real end here, unlike -1. Even so, no row gets a distance to the end.
    EXPECT_EQ(findEndEvent(doc->currentTrace()), 0);
    for (const EventRow& r : rows()) EXPECT_EQ(cell(r, kColToEnd), " ");
    EXPECT_EQ(rows()[0].icon, kIconEnd);  // the end flag wins over the start
}

TEST_F(EventTableTest, NearestRowKeepsTheEarlierEventOnATie) {
    const EventSpecRow events[] = {{0, 0, 0.0f, 0, 0, 0, 0}, {3, 0, 1.0f, 0, 0.1f, 0, 0}, {3, 0, 3.0f, 0, 0.1f, 0, 0},
                                   {3, 0, 3.0f, 0, 0.1f, 0, 0}, {1, 3, 5.0f, 0, 0, 0, 0}};
    TraceSlot& t = openEventTrace(*doc, events);
    struct Case {
        double km;
        int row;
    };
    // The events lie at 0, 1, 3, 3 and 5 km. At 0.5 km, 2.0 km and 4.0 km the marker is equally
    // far from two events and the earlier row wins. Of the two events at 3 km, row 2 is always
    // chosen and row 3 never is. When no event lies closer than the starting distance, the result
    // stays row 0.
    const Case cases[] = {{0.0, 0}, {0.49, 0}, {0.5, 0}, {0.51, 1}, {2.0, 1}, {2.01, 2}, {3.0, 2}, {4.0, 2},
                          {4.01, 4}, {20000.0, 0}};  // nothing within the starting 10000 km
    for (const Case& c : cases) EXPECT_EQ(nearestEventRow(t, c.km), c.row) << c.km;
    doc->markerA = 200;  // 2.0 km: as far from 1.0 as from 3.0
    // Marker B at 301 points, or 3.01 km, is nearest the first event at 3 km. It only counts once
    // activeMarker selects it.
    doc->markerB = 301;
    EXPECT_EQ(rowNearestActiveMarker(*doc), 1);
    doc->activeMarker = 1;
    EXPECT_EQ(rowNearestActiveMarker(*doc), 2);
    // With no events at all, the result falls back to row 0.
    t.eventCount = 0;
    EXPECT_EQ(rowNearestActiveMarker(*doc), 0);
}

TEST_F(EventTableTest, TakeEventMarkersFillsTheActiveMarkersSet) {
    TraceSlot& t = open();
    doc->activeMarker = 1;
    // The copy goes into markerSets[activeMarker], so set 1 here.
    TakeEventMarkers(*doc, 3);  // reflective: the five points as they are
    EXPECT_EQ(std::vector<int>(doc->markerSets[1], doc->markerSets[1] + 5),
              std::vector<int>(t.events[3].markers, t.events[3].markers + 5));
    // The second point is moved to 10 points before the end of the trace. The fifth point, 50
    // further on, would then lie past the trace, so it is held at the last point, pointCount - 1.
    t.events[1].markers[1] = t.pointCount - 10;
    doc->activeMarker = 0;
    TakeEventMarkers(*doc, 1);  // non-reflective: the fifth point 50 past the second, on the trace
    EXPECT_EQ(doc->markerSets[0][1], t.pointCount - 10);
    EXPECT_EQ(doc->markerSets[0][4], t.pointCount - 1);
    // Taking the markers also leaves the saved copy equal to the live sets.
    EXPECT_EQ(std::memcmp(doc->markerSets, doc->markerSetsSaved, sizeof doc->markerSets), 0);
    t.events[1].markers[1] = 100;
    TakeEventMarkers(*doc, 1);
    // Once the second point is back at 100, the fifth point is simply 100 + 50 = 150.
    EXPECT_EQ(doc->markerSets[0][4], 150);
}

TEST_F(EventTableTest, PickingARowMovesTheActiveMarkerAndSwitchesTheAuxiliaryMode) {
    TraceSlot& t = open();
    struct Case {
        int mode, row, after;
    };
    // Each case lists the mode, the row and the mode afterwards. Mode 0 never changes. In modes 1
    // and 2, the reflective row 3 switches to 2, the non-reflective rows 1 and 2 switch to 1, and
    // the start and end rows (0 and 4) keep the mode they had.
    const Case cases[] = {{1, 3, 2}, {1, 0, 1}, {1, 4, 1}, {1, 1, 1}, {2, 1, 1}, {2, 2, 1}, {2, 3, 2}, {2, 0, 2}, {0, 3, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        doc->auxMarkerMode = c.mode;
        EXPECT_EQ(pickEventRow(*doc, c.row), 1);
        EXPECT_EQ(doc->auxMarkerMode, c.after) << c.mode << " " << c.row;
        EXPECT_EQ(t.selectedEvent, c.row);
        // The marker moves to the event's time divided by the time per point, and the event's
        // first marker point is copied into set 0.
        EXPECT_EQ(doc->markerA, t.events[c.row].time / kEveryKindTimePerPoint);
        EXPECT_EQ(doc->markerSets[0][0], t.events[c.row].markers[0]);
    }
    doc->activeMarker = 1;
    pickEventRow(*doc, 2);
    // With marker B active, picking the event at 2.250 km moves B instead of A, to point 225.
    EXPECT_EQ(doc->markerB, 225);

    // A trace that did not come from a file: only the selection changes.
    t.path = "space";
    const int a = doc->markerA;
    doc->activeMarker = 0;
    EXPECT_EQ(pickEventRow(*doc, 1), 0);
    EXPECT_EQ(t.selectedEvent, 1);
    EXPECT_EQ(doc->markerA, a);
    // Only rows 0 to 6 exist, so row 7 is refused and the selection stays on row 1.
    EXPECT_EQ(pickEventRow(*doc, 7), 0);  // no such row
    EXPECT_EQ(t.selectedEvent, 1);
}

TEST_F(EventTableTest, StartEventCannotBeDeleted) {
    TraceSlot& t = open();
    EXPECT_EQ(deleteEvent(*doc, 0), 0);
    ASSERT_EQ(prompts.messages.size(), 1u);
    // Deleting the start event shows exactly one message through the prompts and leaves the trace
    // unchanged and unmodified.
    EXPECT_EQ(prompts.messages[0].text, "开始事件不能被删除 !");
    EXPECT_EQ(prompts.messages[0].caption, "提示");
    EXPECT_EQ(t.eventCount, 7);
    EXPECT_EQ(t.modified, 0);
}

TEST_F(EventTableTest, DeletingMovesTheLaterEventsDownAndRenumbersThem) {
    TraceSlot& t = open();
    doc->markerSetSource = 3;
    // A value is set on the event that will slide into index 2, to show that it arrives unchanged.
    const float attenuationAfter = t.events[3].attenuation = 0.123f;
    EXPECT_EQ(deleteEvent(*doc, 2), 1);
    EXPECT_EQ(t.events[2].attenuation, attenuationAfter) << "deleting recomputes nothing";
    ASSERT_EQ(t.eventCount, 6);
    // The event at 2.25 km has gone. The later events move down one place and are numbered 1 to 6
    // again.
    const float distances[] = {0.0f, 1.5f, 3.0f, 5.0f, 6.0f, 7.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t.events[i].distanceKm, distances[i]) << i;
        EXPECT_EQ(t.events[i].number, i + 1) << i;
    }
    EXPECT_EQ(findEndEvent(t), 3);  // the end flag travels with its event
    EXPECT_EQ(t.modified, 1);
    // Deleting marks the trace as modified and resets markerSetSource to 0.
    EXPECT_EQ(doc->markerSetSource, 0);

    // The last row: only the count drops.
    const float before = t.events[4].distanceKm;
    EXPECT_EQ(deleteEvent(*doc, 5), 1);
    EXPECT_EQ(t.eventCount, 5);
    EXPECT_EQ(t.events[4].distanceKm, before);
    // After the count falls to 5, index 5 is out of range and the call returns 0.
    EXPECT_EQ(deleteEvent(*doc, 5), 0);  // no such row any more
}

TEST_F(EventTableTest, DeletingTheEndEventLeavesNoEnd) {
    TraceSlot& t = open();
    EXPECT_EQ(deleteEvent(*doc, 4), 1);
    EXPECT_EQ(findEndEvent(t), -1);
    // Without an end event, every to-end cell is blank.
    for (const EventRow& r : rows()) EXPECT_EQ(cell(r, kColToEnd), " ");
}

TEST_F(EventTableTest, SetEndMovesTheEndMarkAndLaterRowsLieBeyondIt) {
    TraceSlot& t = open();
    doc->markerSetSource = 1;
    EXPECT_EQ(setEndEvent(*doc, 3), 1);
    // Only one end flag remains: the old end event loses its flag and row 3 gets kEndFlagFibreEnd.
    EXPECT_EQ(t.events[4].endFlag, 0);
    EXPECT_EQ(t.events[3].endFlag, kEndFlagFibreEnd);
    EXPECT_EQ(findEndEvent(t), 3);
    EXPECT_EQ(t.modified, 1);
    EXPECT_EQ(doc->markerSetSource, 0);
    const auto r = rows();
    EXPECT_EQ(cell(r[3], kColKind), "结束");
    EXPECT_EQ(cell(r[3], kColToEnd), " ");
    // To-end is the end location minus the row's location, 3.000 - 5.000 = -2.000. For row 1 it is
    // 3.000 - 1.500 = 1.500.
    EXPECT_EQ(cell(r[4], kColToEnd), "-2.000");
    EXPECT_EQ(cell(r[4], kColKind), "结束");  // an event of the end type stays one
    EXPECT_EQ(cell(r[1], kColToEnd), "1.500");
}

TEST_F(EventTableTest, ModifyPreparesTheMarkerModeForTheEventsKind) {
    TraceSlot& t = open();
    doc->markerA = 10;
    // For a non-reflective event the call sets markerSetSource to 3, remembers the event in
    // editEvent, moves marker A to the event's pointIndex and copies the event's marker points
    // into set 0.
    EXPECT_EQ(beginEventModify(*doc, 1), EventModifyMode::Splice);
    EXPECT_EQ(doc->markerSetSource, 3);
    EXPECT_EQ(doc->editEvent, 1);
    EXPECT_EQ(doc->markerA, t.events[1].pointIndex);
    EXPECT_EQ(doc->markerSets[0][2], t.events[1].markers[2]);
    // Blocked while a set-up runs.
    EXPECT_EQ(beginEventModify(*doc, 3), EventModifyMode::None);
    EXPECT_EQ(doc->editEvent, 1);

    doc->markerSetSource = 0;
    doc->markerA = 10;
    // For a reflective event, markerSetSource becomes 1 and marker A is not moved.
    EXPECT_EQ(beginEventModify(*doc, 3), EventModifyMode::Reflectance);
    EXPECT_EQ(doc->markerSetSource, 1);
    EXPECT_EQ(doc->editEvent, 3);
    EXPECT_EQ(doc->markerA, 10);  // the marker stays
}
