// The four-point and three-point modes: defaults, points following their marker, the drag
// order rules, the mode commands and the step-by-step event set-up with its dialogs.

#include "display/MarkerModes.h"

#include "document/DocumentCommands.h"
#include "document/MarkerDialogs.h"
#include "document/TextTable.h"
#include "support/MarkerFixture.h"
#include "support/SorBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <array>

using namespace fv;
using namespace fv::test;

namespace {

using Set = std::array<int, 5>;

// Copies marker m's five auxiliary points into an array so a whole set can be checked with one
// EXPECT_EQ. Set 0 belongs to marker A and set 1 to marker B, as the defaults around 500 and 700
// show.
Set setOf(const CQUARLODoc& doc, int m) {
    Set s;
    for (int i = 0; i < 5; ++i) s[size_t(i)] = doc.markerSets[m][i];
    return s;
}

// Records visibility and counts every show, so a test can prove that a refused second add did not
// show the dialog again (shows stays 1).
struct FakeDialog : MarkerDialogs {
    bool shown = false;
    int shows = 0;
    void showDialog() override {
        shown = true;
        ++shows;
    }
    void hideDialog() override { shown = false; }
    bool dialogShown() const override { return shown; }
};

// Each test starts with one 1000-point trace with events at 0 and 800, marker A at 500, marker B
// at 700, and both fake dialogs wired into the document.
class MarkerModesTest : public testing::Test {
protected:
    MarkerDoc m;
    TraceSlot* t = nullptr;
    FakeDialog refl, splice;

    void SetUp() override {
        // The level falls 0.003 per point and drops a further 0.5 from point 500 on, so marker A
        // sits on a step.
        t = &m.open(0, 1000, 0.01f, [](int j) { return -5.0f - 0.003f * float(j) - (j >= 500 ? 0.5f : 0.0f); });
        MarkerDoc::addEvent(*t, kEventStart, 0);
        MarkerDoc::addEvent(*t, kEventReflective, 800);
        m.doc->markerA = 500;
        m.doc->markerB = 700;
        m.doc->reflDialog = &refl;
        m.doc->spliceDialog = &splice;
    }
    // Clears the document's pointers to the fake dialogs when the test ends.
    void TearDown() override { m.doc->reflDialog = m.doc->spliceDialog = nullptr; }
    // Writes both the working and the saved copy. The shift test relies on the saved copy to
    // restore points, so a set written to only one copy would not come back.
    void setPoints(const Set& s) {
        for (int i = 0; i < 5; ++i) m.doc->markerSets[0][i] = m.doc->markerSetsSaved[0][i] = s[size_t(i)];
    }
};

// In the four-point mode the defaults are marker minus 100, the marker twice, then marker plus 100
// twice (500 gives 400, 500, 500, 600, 600). The three-point mode puts its fifth point, the peak,
// on the marker.
TEST_F(MarkerModesTest, DefaultsOfBothModes) {
    ASSERT_TRUE(runMarkerModeCommand(*m.doc, kCmdInsertionLossMarkers));
    EXPECT_EQ(m.doc->auxMarkerMode, 1);
    EXPECT_EQ(setOf(*m.doc, 0), (Set{400, 500, 500, 600, 600}));
    EXPECT_EQ(setOf(*m.doc, 1), (Set{600, 700, 700, 800, 800}));
    ASSERT_TRUE(runMarkerModeCommand(*m.doc, kCmdReflectanceMarkers));
    EXPECT_EQ(m.doc->auxMarkerMode, 2);
    EXPECT_EQ(setOf(*m.doc, 0), (Set{400, 500, 500, 600, 500}));
    // Near the start the first point stops at 0.
    m.doc->markerA = 30;
    resetReflMarkerSets(*m.doc);
    EXPECT_EQ(m.doc->markerSets[0][0], 0);
    m.doc->resetMarkerSets();
    EXPECT_EQ(m.doc->markerSets[0][0], 0);
    EXPECT_EQ(m.doc->markerSetsSaved[0][3], 130);
}

// Issuing the same mode command twice switches the mode back to 0.
TEST_F(MarkerModesTest, ModeCommandsToggleAndKeepLoadedPointsWhileAnEventIsModified) {
    EXPECT_TRUE(runMarkerModeCommand(*m.doc, kCmdInsertionLossMarkers));
    EXPECT_TRUE(runMarkerModeCommand(*m.doc, kCmdInsertionLossMarkers));
    EXPECT_EQ(m.doc->auxMarkerMode, 0);
    EXPECT_TRUE(runMarkerModeCommand(*m.doc, kCmdReflectanceMarkers));
    EXPECT_TRUE(runMarkerModeCommand(*m.doc, kCmdReflectanceMarkers));
    EXPECT_EQ(m.doc->auxMarkerMode, 0);

    const Set loaded{450, 480, 520, 560, 505};
    struct Case {
        int source, command, mode;
        bool kept;
    };
    // Sources 1 to 3 keep the loaded points. Sources 4 and 5, the reflective add's own stages, get
    // fresh defaults instead.
    const Case cases[] = {
        {2, kCmdInsertionLossMarkers, 1, true}, {3, kCmdFourPointMode, 1, true},  {5, kCmdFourPointMode, 1, false},
        {1, kCmdReflectanceMarkers, 2, true},   {1, kCmdThreePointMode, 2, true}, {4, kCmdThreePointMode, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.command);
        // The mode is reset first so each command switches its mode on rather than toggling it
        // off.
        m.doc->auxMarkerMode = 0;
        m.doc->markerSetSource = c.source;
        setPoints(loaded);
        EXPECT_TRUE(runMarkerModeCommand(*m.doc, c.command));
        EXPECT_EQ(m.doc->auxMarkerMode, c.mode);
        EXPECT_EQ(setOf(*m.doc, 0) == loaded, c.kept);
    }
    // 1225 in mode 1 resets the points again.
    m.doc->markerSetSource = 0;
    m.doc->auxMarkerMode = 1;
    setPoints(loaded);
    // Unlike kCmdInsertionLossMarkers, this command does not switch mode 1 off.
    runMarkerModeCommand(*m.doc, kCmdFourPointMode);
    EXPECT_EQ(m.doc->auxMarkerMode, 1);
    EXPECT_EQ(setOf(*m.doc, 0), (Set{400, 500, 500, 600, 600}));
    // Without a trace nothing changes.
    m.doc->openCount = 0;
    // With no open trace the command reports failure and leaves the mode as it was.
    EXPECT_FALSE(runMarkerModeCommand(*m.doc, kCmdReflectanceMarkers));
    EXPECT_EQ(m.doc->auxMarkerMode, 1);
}

// held is the handle being dragged, u the target point (it may lie outside 0 to 999), and nowHeld
// the handle selected after the drag, which changes when the drag passes to a coincident
// neighbour.
struct DragCase {
    const char* name;
    int mode;
    Set before;
    int held;
    double u;
    Set after;
    int nowHeld;
};

// In the four-point mode the order 0 <= P0 <= P1 <= marker <= P2 <= P3 <= 999 is kept. A point
// pulled onto a neighbour it sits on moves that neighbour instead. For example, {450, 450, ...}
// with P0 held and u = 470 gives P1 = 470, with handle 1 now held. The peak is free on either side
// of the marker.
TEST_F(MarkerModesTest, DragOrderRules) {
    // Marker A at 500 on 1000 points.
    const DragCase cases[] = {
        {"all four on the marker, right: P3", 1, {500, 500, 500, 500, 0}, 1, 530, {500, 500, 500, 530, 0}, 3},
        {"all four on the marker, left: P0", 1, {500, 500, 500, 500, 0}, 2, 470, {470, 500, 500, 500, 0}, 0},
        {"P1 right stops at the marker", 1, {400, 450, 550, 600, 0}, 1, 530, {400, 500, 550, 600, 0}, 1},
        {"P2 left stops at the marker", 1, {400, 450, 550, 600, 0}, 2, 420, {400, 450, 500, 600, 0}, 2},
        {"P0 right stops at P1", 1, {400, 450, 550, 600, 0}, 0, 480, {450, 450, 550, 600, 0}, 0},
        {"P0 on P1 pulled right moves P1", 1, {450, 450, 550, 600, 0}, 0, 470, {450, 470, 550, 600, 0}, 1},
        {"P2 on P3 pulled right moves P3", 1, {400, 450, 550, 550, 0}, 2, 570, {400, 450, 550, 570, 0}, 3},
        {"P1 on P2 pulled right moves P2", 1, {400, 500, 500, 600, 0}, 1, 520, {400, 500, 520, 600, 0}, 2},
        {"P1 on P2 pulled left moves P1", 1, {400, 500, 500, 600, 0}, 1, 480, {400, 480, 500, 600, 0}, 1},
        {"P3 stops at the last point", 1, {400, 450, 550, 600, 0}, 3, 5000, {400, 450, 550, 999, 0}, 3},
        {"P3 left stops at P2", 1, {400, 450, 550, 600, 0}, 3, 100, {400, 450, 550, 550, 0}, 3},
        {"P0 left stops at 0", 1, {400, 450, 550, 600, 0}, 0, -30, {0, 450, 550, 600, 0}, 0},
        {"peak right of the marker", 2, {400, 500, 500, 600, 500}, 4, 540, {400, 500, 500, 600, 540}, 4},
        {"peak left of the marker", 2, {400, 500, 500, 600, 500}, 4, 420, {400, 500, 500, 600, 420}, 4},
        {"three-point P0 on P1 pulled right moves P1", 2, {480, 480, 480, 600, 520}, 0, 490, {480, 490, 480, 600, 520}, 1},
        {"three-point P1 right stops at the marker", 2, {400, 450, 450, 600, 520}, 1, 560, {400, 500, 450, 600, 520}, 1},
        // P2 is not part of the three-point set: P0 = P1 = P2 does not divert the peak.
        {"three-point peak with P0 = P1 = P2", 2, {500, 500, 500, 600, 500}, 4, 530, {500, 500, 500, 600, 530}, 4},
    };
    // One state object is reused across all cases; only selectedHandle is set before each drag.
    MarkerViewState s;
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        m.doc->auxMarkerMode = c.mode;
        setPoints(c.before);
        s.selectedHandle = c.held;
        dragAuxiliaryPoint(*m.doc, s, c.u);
        EXPECT_EQ(setOf(*m.doc, 0), c.after);
        EXPECT_EQ(s.selectedHandle, c.nowHeld);
        // The saved copy of the finally held point is updated too, so a later marker shift
        // restores the dragged position.
        EXPECT_EQ(m.doc->markerSetsSaved[0][c.nowHeld], c.after[size_t(c.nowHeld)]);
    }
}

// Shifting by +15 moves 880 and 980 by 15, but 999 stays clamped at the last point. Shifting back
// by -15 gives 999, not 984, so the points are restored rather than recomputed by subtraction.
TEST_F(MarkerModesTest, PointsFollowTheirMarkerAndComeBackFromTheSavedCopy) {
    m.doc->markerA = 980;
    setPoints({880, 980, 980, 999, 999});
    shiftMarkerSets(*m.doc, 0, 15);
    EXPECT_EQ(setOf(*m.doc, 0), (Set{895, 995, 995, 999, 999}));
    shiftMarkerSets(*m.doc, 0, -15);
    EXPECT_EQ(setOf(*m.doc, 0), (Set{880, 980, 980, 999, 999}));
    // Near the start the points before the marker stop at 0 and come back too.
    setPoints({0, 10, 10, 110, 110});
    shiftMarkerSets(*m.doc, 0, -20);
    // 0 and 10 shifted by -20 both clamp at 0, and shifting by +20 brings back 0, 10, 10, not 20,
    // 30, 30.
    EXPECT_EQ(setOf(*m.doc, 0), (Set{0, 0, 0, 90, 90}));
    shiftMarkerSets(*m.doc, 0, 20);
    EXPECT_EQ(setOf(*m.doc, 0), (Set{0, 10, 10, 110, 110}));
    // The other marker's points are not touched.
    EXPECT_EQ(m.doc->markerSets[1][0], 0);
}

// The reflective add runs in two stages: a three-point stage (source 4, mode 2, reflective
// dialog), then a four-point stage (source 5, mode 1, splice dialog). Only the four-point finish
// inserts the event, at marker A.
TEST_F(MarkerModesTest, AddingAReflectiveEventStepByStep) {
    ASSERT_TRUE(runEventSetupCommand(*m.doc, kCmdAddReflectiveEvent));
    EXPECT_EQ(m.doc->markerSetSource, 4);
    EXPECT_EQ(m.doc->auxMarkerMode, 2);
    EXPECT_TRUE(refl.shown);
    // A second add while this one runs does nothing.
    EXPECT_FALSE(runEventSetupCommand(*m.doc, kCmdAddReflectiveEvent));
    EXPECT_FALSE(runEventSetupCommand(*m.doc, kCmdAddNonReflectiveEvent));
    EXPECT_EQ(refl.shows, 1);
    EXPECT_FALSE(splice.shown);
    // Finishing before the four-point stage is not possible.
    EXPECT_FALSE(runEventSetupCommand(*m.doc, kCmdFourPointDone));
    EXPECT_EQ(t->eventCount, 2);

    ASSERT_TRUE(runEventSetupCommand(*m.doc, kCmdThreePointDone));
    EXPECT_EQ(m.doc->markerSetSource, 5);
    EXPECT_EQ(m.doc->auxMarkerMode, 1);
    EXPECT_FALSE(refl.shown);
    EXPECT_TRUE(splice.shown);
    // The four-point stage starts from the default P0 of 500 - 100.
    EXPECT_EQ(setOf(*m.doc, 0)[0], 400);

    ASSERT_TRUE(runEventSetupCommand(*m.doc, kCmdFourPointDone));
    EXPECT_EQ(t->eventCount, 3);
    // The events stay ordered by point, so the new one at 500 lands between the start at 0 and the
    // event at 800.
    EXPECT_EQ(t->events[1].pointIndex, 500);
    EXPECT_EQ(t->events[1].type, kEventReflective);
    EXPECT_EQ(m.doc->markerSetSource, 0);
    EXPECT_FALSE(splice.shown);
    EXPECT_TRUE(m.log.saw(kHintTracesChanged));
}

// A trace with events close to the marker: the default points of a new event stay between
// them, so the first finish is accepted.
TEST_F(MarkerModesTest, ANewEventsDefaultPointsStayBetweenItsNeighbours) {
    // addEvent appends, so the list is sorted to keep events ordered by point.
    MarkerDoc::addEvent(*t, kEventNonReflective, 450);
    std::sort(t->events, t->events + t->eventCount,
              [](const TraceEvent& a, const TraceEvent& b) { return a.pointIndex < b.pointIndex; });
    ASSERT_TRUE(runEventSetupCommand(*m.doc, kCmdAddNonReflectiveEvent));
    // During an add the points stay strictly between neighbouring events: P0 becomes 451, just
    // past the event at 450. In set 1, 800 becomes 799, just before the event at 800.
    EXPECT_EQ(setOf(*m.doc, 0), (Set{451, 500, 500, 600, 600}));
    EXPECT_EQ(setOf(*m.doc, 1), (Set{600, 700, 700, 799, 799}));
    ASSERT_TRUE(runEventSetupCommand(*m.doc, kCmdFourPointDone));
    EXPECT_TRUE(m.prompts.messages.empty());
    EXPECT_EQ(t->eventCount, 4);
    // Events are now at 0, 450, 500 and 800, so the new one has index 2.
    EXPECT_EQ(t->events[2].pointIndex, 500);
    // Measuring with the four points outside an add keeps the usual defaults.
    runMarkerModeCommand(*m.doc, kCmdInsertionLossMarkers);
    runMarkerModeCommand(*m.doc, kCmdInsertionLossMarkers);
    EXPECT_EQ(setOf(*m.doc, 0), (Set{400, 500, 500, 600, 600}));
}

TEST_F(MarkerModesTest, ARefusedFinishKeepsTheSetUpOpenUntilCancelled) {
    ASSERT_TRUE(runEventSetupCommand(*m.doc, kCmdAddNonReflectiveEvent));
    // The non-reflective add goes straight to the four-point stage as source 6.
    EXPECT_EQ(m.doc->markerSetSource, 6);
    EXPECT_EQ(m.doc->auxMarkerMode, 1);
    EXPECT_TRUE(splice.shown);
    m.doc->markerSets[0][3] = 900;  // past event 1
    runEventSetupCommand(*m.doc, kCmdFourPointDone);
    EXPECT_EQ(t->eventCount, 2);
    ASSERT_EQ(m.prompts.messages.size(), 1u);
    // The refusal message is the table's entry 146. The event count and source are unchanged, so
    // the user can still correct the points.
    EXPECT_EQ(m.prompts.messages[0].text, textOf(146));
    EXPECT_EQ(m.doc->markerSetSource, 6);
    EXPECT_TRUE(splice.shown);
    // The user moves the point back and finishes.
    m.doc->markerSets[0][3] = 600;
    runEventSetupCommand(*m.doc, kCmdFourPointDone);
    EXPECT_EQ(t->eventCount, 3);
    EXPECT_FALSE(splice.shown);
    // Cancel in the four-point stage of another add leaves the mode on.
    runEventSetupCommand(*m.doc, kCmdAddNonReflectiveEvent);
    // Cancelling resets the source and hides the dialog, but the four-point mode stays on.
    runEventSetupCommand(*m.doc, kCmdFourPointCancel);
    EXPECT_EQ(m.doc->markerSetSource, 0);
    EXPECT_EQ(m.doc->auxMarkerMode, 1);
    EXPECT_FALSE(splice.shown);
}

TEST_F(MarkerModesTest, OtherTraceOrClosingCancelsTheSetUp) {
    TraceSlot& other = m.open(1, 500, 0.02f, [](int) { return -7.0f; });
    (void)other;
    m.doc->currentSlot = 0;
    runEventSetupCommand(*m.doc, kCmdAddReflectiveEvent);
    ASSERT_TRUE(refl.shown);
    // Mapping the markers to another trace cancels the add in progress.
    m.doc->MapMarkersToTrace(1);
    m.doc->currentSlot = 1;
    EXPECT_EQ(m.doc->markerSetSource, 0);
    EXPECT_FALSE(refl.shown);
    EXPECT_TRUE(runEventSetupCommand(*m.doc, kCmdAddNonReflectiveEvent));
    ASSERT_TRUE(splice.shown);
    // Closing the current trace also cancels the non-reflective add started on it.
    EXPECT_TRUE(closeCurrent(*m.doc));
    EXPECT_EQ(m.doc->markerSetSource, 0);
    EXPECT_FALSE(splice.shown);
    // Opening a file makes it current: a modification in progress must not land on it.
    m.doc->markerSetSource = 3;
    m.doc->editEvent = 1;
    splice.shown = true;
    // The opened file takes slot 1, becomes current and resets the set-up.
    ASSERT_EQ(m.doc->openTraceFile(m.dir.write("b.sor", basicFile(1500).build())), 1);
    EXPECT_EQ(m.doc->markerSetSource, 0);
    EXPECT_FALSE(splice.shown);
    // A stray finish with nothing in progress leaves the events alone.
    m.doc->editEvent = 1;
    const TraceSlot& now = m.doc->currentTrace();
    // The count and the point are recorded before the stray finish, so any change to the events
    // would show.
    const int count = now.eventCount, point = now.events[1].pointIndex;
    EXPECT_FALSE(runEventSetupCommand(*m.doc, kCmdFourPointDone));
    EXPECT_EQ(now.eventCount, count);
    EXPECT_EQ(now.events[1].pointIndex, point);
    EXPECT_EQ(now.modified, 0);
}

}  // namespace
