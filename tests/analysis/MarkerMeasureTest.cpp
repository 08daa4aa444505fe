// Readings between and at the markers, and turning auxiliary points into events.

#include "analysis/MarkerMeasure.h"

#include "document/TextTable.h"
#include "support/MarkerFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fv;
using namespace fv::test;

namespace {

TEST(TwoPointReadings, Table) {
    MarkerDoc m;
    // 1 km spacing; level -10 - 0.35 x, with a 3 dB drop from point 8 on.
    TraceSlot& t = m.open(0, 11, 1.0f, [](int j) { return -10.0f - 0.35f * float(j) - (j >= 8 ? 3.0f : 0.0f); });
    // lsa holds NaN where the loop skips the least-squares check; the pair 0 and 10 is checked
    // against bounds after the loop instead.
    struct Case {
        int a, b;
        float loss;
        double distance;
        bool defined, twoShown, lsaShown;
        float twoPoint, lsa;
    };
    const Case cases[] = {
        {3, 3, 0.0f, 0.0, false, false, false, 0, 0},
        {2, 4, 0.7f, 2.0, true, true, true, 0.35f, 0.35f},
        {4, 2, 0.7f, 2.0, true, true, true, 0.35f, 0.35f},  // the earlier point comes first either way
        {0, 10, 6.5f, 10.0, true, true, true, 0.65f, NAN},  // LSA across the drop: checked below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
        const TwoPointReadings r = twoPointReadings(t, c.a, c.b);
        EXPECT_NEAR(r.lossDb, c.loss, 1e-4);
        EXPECT_NEAR(r.distanceKm, c.distance, 1e-6);
        EXPECT_EQ(r.attenuationDefined, c.defined);
        EXPECT_EQ(r.twoPointShown, c.twoShown);
        EXPECT_EQ(r.lsaShown, c.lsaShown);
        // The two-point slope is compared only when attenuation is defined, because a zero
        // distance gives it no value.
        if (c.defined) {
            EXPECT_NEAR(r.twoPointDbPerKm, c.twoPoint, 1e-4);
        }
        if (!std::isnan(c.lsa)) {
            EXPECT_NEAR(r.lsaDbPerKm, c.lsa, 1e-4);
        }
    }
    // The least-squares line over the drop is steeper than the fibre, less than the drop.
    const TwoPointReadings across = twoPointReadings(t, 0, 10);
    EXPECT_GT(across.lsaDbPerKm, 0.35f);
    EXPECT_LT(across.lsaDbPerKm, 0.35f + 3.0f / 2);
}

// With 0.001 km spacing, a 5 dB fall over one step gives 5 dB / 0.001 km = 5000 dB/km. The slope
// is still defined, but it is expected to be hidden.
TEST(TwoPointReadings, SteepAttenuationIsNotShownAndMarkersOutsideAreHeld) {
    MarkerDoc m;
    TraceSlot& t = m.open(0, 3, 0.001f, [](int j) { return j == 0 ? 0.0f : -5.0f; });
    const TwoPointReadings r = twoPointReadings(t, 0, 1);
    EXPECT_TRUE(r.attenuationDefined);
    EXPECT_NEAR(r.twoPointDbPerKm, 5000, 1);
    EXPECT_FALSE(r.twoPointShown);
    // Points beyond the trace read as its ends.
    const TwoPointReadings outside = twoPointReadings(t, -5, 99);
    // Indices -5 and 99 are held to points 0 and 2 of the three-point trace, whose levels are 0
    // and -5 dB, so the loss reads 5 dB.
    EXPECT_NEAR(outside.lossDb, 5.0f, 1e-6);
}

// At 0.1 km per point, the events at points 0, 20 and 40 sit at 0, 2.0 and 4.0 km.
TEST(NearestEvent, TiesKeepTheEarlierAndNonReflectiveHasNoReflectance) {
    MarkerDoc m;
    TraceSlot& t = m.open(0, 100, 0.1f, [](int) { return -10.0f; });
    MarkerDoc::addEvent(t, kEventStart, 0);
    MarkerDoc::addEvent(t, kEventNonReflective, 20);
    MarkerDoc::addEvent(t, kEventReflective, 40);
    t.events[1].loss = 0.4f;
    t.events[1].reflectance = -45;  // stored, but a splice has none
    t.events[2].loss = 0.7f;
    t.events[2].reflectance = -50;
    EXPECT_EQ(nearestEventByDistance(t, 3.0f), 1);  // 2.0 and 4.0 km are equally near
    EXPECT_EQ(nearestEventByDistance(t, 3.01f), 2);
    // At 2.2 km the splice at 2.0 km is nearest. Its loss is returned, but its reflectance reads 0
    // even though -45 is stored in it.
    EXPECT_FLOAT_EQ(nearestEventLoss(t, 2.2f), 0.4f);
    EXPECT_FLOAT_EQ(nearestEventReflectance(t, 2.2f), 0.0f);
    EXPECT_FLOAT_EQ(nearestEventReflectance(t, 3.9f), -50.0f);
    // Emptying the list makes the lookup return -1 and the loss lookup return 0 with found
    // cleared.
    t.eventCount = 0;
    // found starts true, so the check below shows that the call itself sets it to false.
    bool found = true;
    EXPECT_EQ(nearestEventByDistance(t, 1.0f), -1);
    EXPECT_FLOAT_EQ(nearestEventLoss(t, 1.0f, &found), 0.0f);
    EXPECT_FALSE(found);
}

// The launch level comes from event 0's stored level of -1.5 dB, not from level[0] (-2 dB). Point
// 4 reads -4 dB, so the loss is -1.5 - (-4) = 2.5 dB; using level[0] would give 2.0 dB.
TEST(CumulativeLoss, LaunchLevelMinusTheLevelAtTheMarker) {
    MarkerDoc m;
    TraceSlot& t = m.open(0, 10, 1.0f, [](int j) { return -2.0f - 0.5f * float(j); });
    MarkerDoc::addEvent(t, kEventStart, 0);
    t.events[0].level = -1.5f;
    EXPECT_NEAR(cumulativeLossAt(t, 4), 2.5f, 1e-6);
}

// The four points are the auxiliary points, two before the marker and two after it, together with
// the splice loss they should yield.
struct SpliceCase {
    const char* name;
    int p[4];
    float loss;
};

TEST(SpliceLossAtMarker, FromTheTwoLinesAtTheMarker) {
    MarkerDoc m;
    // 1 km spacing; flat -10 dB up to point 5, flat -11 dB from point 5 on; marker at 4.
    m.open(0, 20, 1.0f, [](int j) { return j < 5 ? -10.0f : -11.0f; });
    m.doc->markerA = 4;
    m.doc->activeMarker = 0;
    // The value 99 is a sentinel: mode 2 must return -1 and leave loss unwritten, and only mode 1
    // measures a splice.
    float loss = 99;
    m.doc->auxMarkerMode = 2;
    EXPECT_EQ(SpliceLossAtMarker(*m.doc, loss), -1);
    EXPECT_EQ(loss, 99);
    m.doc->auxMarkerMode = 1;
    // In the two-line case, points 0 to 3 lie flat at -10 dB and points 6 to 12 lie flat at -11
    // dB. Both lines, read at marker 4, give a 1 dB difference.
    const SpliceCase cases[] = {
        {"two lines", {0, 3, 6, 12}, 1.0f},
        // One point a side: a line of -0.3 dB/km through it. Before: -10 - 0.3 (4 - 3);
        // after: -11 - 0.3 (4 - 6).
        {"single before", {3, 3, 6, 12}, (-10.3f) - (-11.0f)},
        {"single after", {0, 3, 6, 6}, (-10.0f) - (-10.4f)},
        {"single both", {3, 3, 6, 6}, (-10.3f) - (-10.4f)},
    };
    for (const SpliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first four entries of marker set 0 are written here; the fifth keeps whatever
        // it held before.
        for (int i = 0; i < 4; ++i) m.doc->markerSets[0][i] = c.p[i];
        ASSERT_EQ(SpliceLossAtMarker(*m.doc, loss), 1);
        EXPECT_NEAR(loss, c.loss, 1e-4);
    }
    // Points left outside the trace by another trace are held onto it.
    const int wild[4] = {-40, 3, 6, 900};
    for (int i = 0; i < 4; ++i) m.doc->markerSets[0][i] = wild[i];
    ASSERT_EQ(SpliceLossAtMarker(*m.doc, loss), 1);
    EXPECT_TRUE(std::isfinite(loss));
}

// P0 = 5 and P1 = 25 are 20 apart, so the base follows the flat -20 dB line and the peak stands h
// = 2 dB above it.
TEST(ReflectanceAtMarker, PeakAboveTheBaseLine) {
    MarkerDoc m;
    // Flat -20 dB with a peak of h dB at point 30; marker at 28.
    float h = 2.0f;
    TraceSlot& t = m.open(0, 100, 0.01f, [&](int j) { return j == 30 ? -20.0f + h : -20.0f; });
    m.doc->markerA = 28;
    m.doc->activeMarker = 0;
    int* P = m.doc->markerSets[0];
    P[0] = 5;
    P[1] = 25;
    P[4] = 30;
    // 10 log10(10^(2h/10) - 1) - (50 - 10 log10(100)) for h = 2.
    const double expected = 10 * std::log10(std::pow(10.0, 0.4) - 1) - 30;
    float r = 0;
    EXPECT_EQ(ReflectanceAtMarker(*m.doc, r), 1);
    EXPECT_NEAR(r, expected, 1e-3);
    // vendorValue shifts the reading by exactly its own amount. It is reset to 0 so that the later
    // cases measure without the offset.
    t.params.vendorValue = 1.5f;
    EXPECT_EQ(ReflectanceAtMarker(*m.doc, r), 1);
    EXPECT_NEAR(r, expected + 1.5, 1e-3);
    t.params.vendorValue = 0;

    // A peak only 0.0005 dB above the base reads 0.
    t.level[30] = -20.0f + 0.0005f;
    EXPECT_EQ(ReflectanceAtMarker(*m.doc, r), 1);
    EXPECT_EQ(r, 0.0f);

    // With P1 - P0 at most 10 the base is level[P1]; a base raised there lowers the reading.
    t.level[30] = -18.0f;
    t.level[25] = -19.0f;
    P[0] = 20;
    EXPECT_EQ(ReflectanceAtMarker(*m.doc, r), 1);
    EXPECT_NEAR(r, 10 * std::log10(std::pow(10.0, 0.2) - 1) - 30, 1e-3);

    // At point 0 the base is the level at the marker itself.
    m.doc->markerA = 0;
    t.level[0] = -19.0f;
    EXPECT_EQ(ReflectanceAtMarker(*m.doc, r), 1);
    EXPECT_NEAR(r, 10 * std::log10(std::pow(10.0, 0.2) - 1) - 30, 1e-3);
}

// Levels are -10 dB before point 50, -7 dB at point 50 and -11 dB after it. The start event stores
// a launch level of -10 dB, and a splice at point 52 stores a loss of 0.25 dB.
TEST(MarkerReadings, ModesChooseTheMeasurementAndOtherwiseTheNearestEvent) {
    MarkerDoc m;
    // Flat -10 dB, a 1 dB step at point 50, a 3 dB peak at point 50.
    TraceSlot& t = m.open(0, 100, 0.1f, [](int j) { return j == 50 ? -7.0f : j < 50 ? -10.0f : -11.0f; });
    MarkerDoc::addEvent(t, kEventStart, 0);
    MarkerDoc::addEvent(t, kEventNonReflective, 52);
    t.events[0].level = -10.0f;
    t.events[1].loss = 0.25f;
    m.doc->markerA = 50;
    m.doc->markerB = 60;
    const int set[5] = {30, 45, 55, 70, 50};
    for (int i = 0; i < 5; ++i) m.doc->markerSets[0][i] = set[i];

    // With the default mode, the insertion loss and reflectance come from the event nearest marker
    // A. The reading between the markers compares -7 dB at point 50 with -11 dB at point 60.
    MarkerReadings r = markerReadings(*m.doc);
    EXPECT_TRUE(r.hasInsertionLoss);
    EXPECT_FLOAT_EQ(r.insertionLoss, 0.25f);  // the splice at 52 is nearest
    EXPECT_FALSE(r.hasReflectance);           // and has no reflectance
    EXPECT_NEAR(r.cumulativeLoss, -3.0f, 1e-6);  // -10 - (-7): the peak stands above the launch
    EXPECT_NEAR(r.between.lossDb, 4.0f, 1e-6);

    // Mode 1 fits the flat lines at -10 dB (points 30 to 45) and -11 dB (points 55 to 70), which
    // gives a 1 dB splice.
    m.doc->auxMarkerMode = 1;
    r = markerReadings(*m.doc);
    EXPECT_TRUE(r.hasInsertionLoss);
    EXPECT_NEAR(r.insertionLoss, 1.0f, 1e-4);
    // Mode 2 has P1 - P0 = 15, so the base is the -10 dB line and the peak is 3 dB above it. The
    // insertion loss still falls back to the nearest event's 0.25 dB.
    m.doc->auxMarkerMode = 2;
    r = markerReadings(*m.doc);
    EXPECT_TRUE(r.hasReflectance);
    EXPECT_NEAR(r.reflectance, 10 * std::log10(std::pow(10.0, 0.6) - 1) - 30, 1e-3);
    EXPECT_FLOAT_EQ(r.insertionLoss, 0.25f);
    // With no trace open, neither reading is flagged as present.
    m.doc->openCount = 0;
    r = markerReadings(*m.doc);
    EXPECT_FALSE(r.hasInsertionLoss);
    EXPECT_FALSE(r.hasReflectance);
}

// --- events from auxiliary points ---

class ApplyMarkerEventTest : public testing::Test {
protected:
    MarkerDoc m;
    // Points into the slot owned by m, and is set in SetUp.
    TraceSlot* t = nullptr;

    // Event 0 at point 0 and a reflective fibre-end event at point 800 give every test a previous
    // and a next event to check the points against.
    void SetUp() override {
        // 1000 points, 0.01 km apart: fibre at -0.3 dB/km with a 0.5 dB step at point 500.
        t = &m.open(0, 1000, 0.01f, [](int j) { return -5.0f - 0.003f * float(j) - (j >= 500 ? 0.5f : 0.0f); });
        MarkerDoc::addEvent(*t, kEventStart, 0, {0, 0, 10, 100, 0});
        MarkerDoc::addEvent(*t, kEventReflective, 800, {700, 790, 810, 900, 801});
        t->events[1].endFlag = kEndFlagFibreEnd;
        m.doc->activeMarker = 0;
    }
    // Sets marker A and copies the given values into marker set 0 from index 0. A shorter list
    // leaves the later entries as they were.
    void points(int marker, std::initializer_list<int> p) {
        m.doc->markerA = marker;
        int i = 0;
        for (int v : p) m.doc->markerSets[0][i++] = v;
    }
};

// In these tests, sources 5 and 6 add an event, while sources 2 and 3 replace doc->editEvent. On
// success the new event lands between the others, the numbers after it shift up by one, the
// fibre-end flag stays on event 800, and the source resets to 0.
TEST_F(ApplyMarkerEventTest, AddsANonReflectiveEventBetweenItsNeighbours) {
    points(500, {400, 490, 510, 600});
    m.doc->auxMarkerMode = 1;
    m.doc->markerSetSource = 6;
    ASSERT_EQ(ApplyMarkerEvent(*m.doc), 1);
    ASSERT_EQ(t->eventCount, 3);
    const TraceEvent& e = t->events[1];
    EXPECT_EQ(e.type, kEventNonReflective);
    EXPECT_EQ(e.pointIndex, 500);
    EXPECT_EQ(e.number, 2);
    EXPECT_FLOAT_EQ(e.distanceKm, t->distance[500]);
    EXPECT_EQ(e.markers[0], 400);
    EXPECT_EQ(e.markers[3], 600);
    EXPECT_EQ(e.markers[4], 0);
    EXPECT_EQ(e.reflectance, 0.0f);
    EXPECT_EQ(t->events[2].pointIndex, 800);
    EXPECT_EQ(t->events[2].number, 3);
    EXPECT_EQ(t->events[2].endFlag, kEndFlagFibreEnd);
    EXPECT_EQ(m.doc->markerSetSource, 0);
    EXPECT_EQ(t->modified, 1);
    EXPECT_TRUE(m.log.saw(kHintTracesChanged));
    EXPECT_TRUE(m.prompts.messages.empty());
}

// The marker lies past the last event at point 800. Only P0 = 850 and P1 = 890 are checked against
// that event, and P4 is copied into the event.
TEST_F(ApplyMarkerEventTest, AddingAfterTheLastEventNeedsOnlyTheFirstTwoPointsAfterIt) {
    points(900, {850, 890, 10, 20, 905});  // the points after the marker are not checked
    m.doc->markerSetSource = 5;
    ASSERT_EQ(ApplyMarkerEvent(*m.doc), 1);
    ASSERT_EQ(t->eventCount, 3);
    EXPECT_EQ(t->events[2].type, kEventReflective);
    EXPECT_EQ(t->events[2].pointIndex, 900);
    EXPECT_EQ(t->events[2].markers[4], 905);
    EXPECT_EQ(t->events[2].number, 3);
}

// Holds the setup for a refused apply and the text ids expected for the prompt's message and
// caption. Adding and replacing swap the two ids.
struct Refusal {
    const char* name;
    int source, editEvent, marker;
    int p[5];
    int message, caption;
};

// Each pass clears the prompts and the modified flag. The start case moves event 0 to point 5 so
// that marker 0 lies before it, and the end of the loop puts it back at point 0.
TEST_F(ApplyMarkerEventTest, RefusedPointsLeaveTheListAndTheSetUpAsTheyWere) {
    const Refusal cases[] = {
        // Adding: the first point lies before the previous event.
        {"add, P0 before previous", 6, 0, 500, {-1, 490, 510, 600, 0}, 146, 145},
        {"add, P3 past next", 6, 0, 500, {400, 490, 510, 850, 0}, 146, 145},
        {"add, before the start", 5, 0, 0, {0, 0, 0, 10, 0}, 146, 145},
        // Replacing event 1: a point before event 0's point.
        {"replace, P1 at previous", 3, 1, 790, {700, 0, 810, 900, 0}, 145, 146},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        m.prompts.messages.clear();
        t->modified = 0;
        points(c.marker, {c.p[0], c.p[1], c.p[2], c.p[3], c.p[4]});
        m.doc->markerSetSource = c.source;
        m.doc->editEvent = c.editEvent;
        if (std::string(c.name) == "add, before the start") t->events[0].pointIndex = 5;
        EXPECT_EQ(ApplyMarkerEvent(*m.doc), -1);
        EXPECT_EQ(t->eventCount, 2);
        EXPECT_EQ(t->events[1].pointIndex, 800);
        EXPECT_EQ(m.doc->markerSetSource, c.source);  // the user may move the points or cancel
        EXPECT_EQ(t->modified, 0);
        ASSERT_EQ(m.prompts.messages.size(), 1u);
        EXPECT_EQ(m.prompts.messages[0].text, textOf(c.message));
        EXPECT_EQ(m.prompts.messages[0].caption, textOf(c.caption));
        t->events[0].pointIndex = 0;
    }
}

// The event keeps its place in the list, its number 2, its reflective type and its fibre-end flag,
// while its point and auxiliary points come from the new set.
TEST_F(ApplyMarkerEventTest, ReplacesTheEditedEventKeepingItsEndFlag) {
    points(805, {700, 795, 815, 950, 806});
    m.doc->auxMarkerMode = 1;
    m.doc->markerSetSource = 2;
    m.doc->editEvent = 1;
    ASSERT_EQ(ApplyMarkerEvent(*m.doc), 1);
    ASSERT_EQ(t->eventCount, 2);
    const TraceEvent& e = t->events[1];
    EXPECT_EQ(e.type, kEventReflective);
    EXPECT_EQ(e.pointIndex, 805);
    EXPECT_EQ(e.number, 2);
    EXPECT_EQ(e.endFlag, kEndFlagFibreEnd);
    EXPECT_EQ(e.markers[1], 795);
    EXPECT_EQ(e.markers[4], 806);
    EXPECT_EQ(t->modified, 1);
}

// Editing event 0 keeps it as the start event at point 0's distance. P0 and P1 stay at 0, and
// finite reflectance and launch-level values are stored.
TEST_F(ApplyMarkerEventTest, TheStartEventKeepsItsPlaceAndGetsALaunchLevel) {
    points(20, {0, 0, 30, 200, 5});
    m.doc->markerSetSource = 2;
    m.doc->editEvent = 0;
    ASSERT_EQ(ApplyMarkerEvent(*m.doc), 1);
    const TraceEvent& e = t->events[0];
    EXPECT_EQ(e.type, kEventStart);
    EXPECT_EQ(e.distanceKm, t->distance[0]);
    EXPECT_EQ(e.markers[0], 0);
    EXPECT_EQ(e.markers[1], 0);
    EXPECT_EQ(e.markers[2], 30);
    EXPECT_TRUE(std::isfinite(e.reflectance));
    EXPECT_TRUE(std::isfinite(e.level));
    // Event 1 stays after it.
    EXPECT_EQ(t->events[1].pointIndex, 800);
}

// P3 = 800 reaches event 1's point, so the edit is refused with a single prompt.
TEST_F(ApplyMarkerEventTest, StartEventPointsReachingEventOneAreRefused) {
    points(20, {0, 0, 30, 800, 5});
    m.doc->markerSetSource = 2;
    m.doc->editEvent = 0;
    EXPECT_EQ(ApplyMarkerEvent(*m.doc), -1);
    ASSERT_EQ(m.prompts.messages.size(), 1u);
    EXPECT_EQ(m.prompts.messages[0].text, textOf(145));
}

// With no events, there is no neighbour to check against, so the new event goes in at index 0 with
// number 1.
TEST_F(ApplyMarkerEventTest, AnEmptyListTakesTheEventAsItsFirst) {
    t->eventCount = 0;
    points(300, {250, 290, 310, 350});
    m.doc->markerSetSource = 6;
    ASSERT_EQ(ApplyMarkerEvent(*m.doc), 1);
    ASSERT_EQ(t->eventCount, 1);
    EXPECT_EQ(t->events[0].pointIndex, 300);
    EXPECT_EQ(t->events[0].number, 1);
    EXPECT_TRUE(m.prompts.messages.empty());
}

// Fills the list to kMaxEvents. A further insert must return -1, leave the count unchanged and
// raise one prompt.
TEST_F(ApplyMarkerEventTest, AFullListSaysSoAndStaysAsItIs) {
    t->eventCount = 0;
    for (int i = 0; i < kMaxEvents; ++i) MarkerDoc::addEvent(*t, i == 0 ? kEventStart : kEventNonReflective, 0);
    TraceEvent e;
    e.pointIndex = 500;
    EXPECT_EQ(InsertEvent(*m.doc, e), -1);
    EXPECT_EQ(t->eventCount, kMaxEvents);
    ASSERT_EQ(m.prompts.messages.size(), 1u);
    EXPECT_EQ(m.prompts.messages[0].text, textOf(145));
}

// editEvent 7 lies past the two events, so the replace returns -1 and the list stays as it was.
TEST_F(ApplyMarkerEventTest, ReplacingAnEventThatIsNotThereChangesNothing) {
    points(500, {400, 490, 510, 600});
    m.doc->markerSetSource = 3;
    m.doc->editEvent = 7;
    EXPECT_EQ(ApplyMarkerEvent(*m.doc), -1);
    EXPECT_EQ(t->eventCount, 2);
}

// Point 60 goes between points 50 and 80, and every event is renumbered 1 to 4 in point order.
TEST(InsertEvent, GoesInPointOrderAndRenumbers) {
    MarkerDoc m;
    TraceSlot& t = m.open(0, 100, 0.1f, [](int) { return -10.0f; });
    MarkerDoc::addEvent(t, kEventStart, 0);
    MarkerDoc::addEvent(t, kEventReflective, 50);
    MarkerDoc::addEvent(t, kEventReflective, 80);
    TraceEvent e;
    e.pointIndex = 60;
    const int mk[4] = {55, 58, 62, 70};
    for (int i = 0; i < 4; ++i) e.markers[i] = mk[i];
    ASSERT_EQ(InsertEvent(*m.doc, e), 1);
    ASSERT_EQ(t.eventCount, 4);
    const int order[] = {0, 50, 60, 80};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.events[i].pointIndex, order[i]);
        EXPECT_EQ(t.events[i].number, i + 1);
    }
}

}  // namespace
