// The graph's pointer, key, context-menu and command handling against a stand-in window.

#include "display/GraphInteraction.h"

#include "display/GraphWindow.h"
#include "display/MarkerModes.h"
#include "display/PointerReadout.h"
#include "document/DocumentCommands.h"
#include "support/MarkerFixture.h"
#include "support/RecordingCanvas.h"

#include <gtest/gtest.h>

using namespace fv;
using namespace fv::test;

namespace {

struct FakeHost : GraphHost {
    CQUARLODoc* doc = nullptr;
    MarkerViewState* state = nullptr;
    int W = 1000, H = 500;
    int invalidations = 0, windowChanges = 0;
    bool redraw = true;
    std::function<Rgb(int, int)> screen = [](int, int) { return Rgb{255, 255, 255}; };
    std::string tip;
    bool tipShown = false;
    std::vector<int> commands;

    int clientWidth() const override { return W; }
    int clientHeight() const override { return H; }
    // A repaint draws the overlay, which is where the markers' pixels and labels come from.
    void invalidate() override {
        ++invalidations;
        RecordingCanvas c;
        drawOverlay(*doc, *state, c, W, H);
    }
    void setRedrawBackground(bool r) override { redraw = r; }
    bool screenPixel(int x, int y, Rgb& colour) const override {
        if (x < 0 || y < 0 || x >= W || y >= H) return false;
        colour = screen(x, y);
        return true;
    }
    void windowChanged() override { ++windowChanges; }
    void showTip(const std::string& text, Rgb) override {
        tip = text;
        tipShown = true;
    }
    void hideTip() override { tipShown = false; }
    void documentCommand(int id) override { commands.push_back(id); }
    void showReadout(const std::string& text) override { readout = text; }
    std::string readout = "(never shown)";
};

// 1000 points 0.01 km apart over W = 1000: one pixel per point.
class GraphInteractionTest : public testing::Test {
protected:
    MarkerDoc m;
    FakeHost host;
    std::unique_ptr<GraphInteraction> g;
    TraceSlot* t = nullptr;

    void SetUp() override {
        g = std::make_unique<GraphInteraction>(*m.doc, host, nullptr);
        host.doc = m.doc.get();
        host.state = &g->state;
        t = &openTrace(0, 1000, 0.01f);
        m.doc->markerA = 200;
        m.doc->markerB = 600;
        host.invalidate();
    }
    TraceSlot& openTrace(int s, int n, float spacing) {
        TraceSlot& tr = m.open(s, n, spacing, [](int j) { return -10.0f - 0.003f * float(j); });
        tr.pixelsPerKm = host.W / (10.0 * m.doc->kmPerDiv);
        tr.pixelsPerDb = host.H / (10.0 * m.doc->dbPerDiv);
        tr.displayColour = tr.colour;
        return tr;
    }
    void drag(int x0, int y0, int x1, int y1) {
        g->press(x0, y0);
        g->move(x1, y1);
        g->release(x1, y1);
    }
};

TEST_F(GraphInteractionTest, PressingNearTheOtherMarkerMakesItActiveAndDraggingMovesIt) {
    g->press(603, 250);
    EXPECT_EQ(m.doc->activeMarker, 1);
    EXPECT_TRUE(g->state.markerDrag);
    EXPECT_EQ(m.doc->pointerDown, 1);
    EXPECT_FALSE(host.redraw);  // the drag reuses the background layer
    EXPECT_TRUE(m.log.saw(kHintRedraw));
    m.log.hints.clear();
    g->move(650, 250);
    EXPECT_EQ(m.doc->markerB, 650);
    EXPECT_EQ(m.doc->markerA, 200);
    EXPECT_TRUE(m.log.saw(kHintMarkerMoved));
    g->release(650, 250);
    EXPECT_FALSE(g->state.markerDrag);
    EXPECT_EQ(m.doc->pointerDown, 0);
    EXPECT_TRUE(host.redraw);
}

TEST_F(GraphInteractionTest, TheLabelTakesItsMarkerAndTheFirstMarkerWins) {
    // A's label spans 200..271 on the top row; a press inside it takes A at its line.
    g->press(250, 8);
    EXPECT_EQ(m.doc->activeMarker, 0);
    ASSERT_TRUE(g->state.markerDrag);
    g->move(260, 8);  // ten pixels to the right of the press: the line follows by ten
    EXPECT_EQ(m.doc->markerA, 210);
    g->release(260, 8);
    // Its top edge is not inside.
    g->press(250, 0);
    EXPECT_FALSE(g->state.markerDrag);
    g->release(250, 0);
}

TEST_F(GraphInteractionTest, AMarkerTakenByItsLabelReachesBothEdgesOfTheWindow) {
    // A's label spans 200..271: taken 50 pixels right of the line. The pointer leaves the
    // window on the right (it is captured): the line goes all the way to the edge.
    g->press(250, 8);
    ASSERT_TRUE(g->state.markerDrag);
    g->move(host.W + 100, 8);
    EXPECT_EQ(m.doc->markerA, 999);
    g->release(host.W + 100, 8);
    // A at 800 has its label left of the line; taken 20 pixels left of it, and the pointer
    // leaves the window on the left.
    m.doc->markerA = 800;
    host.invalidate();
    const Rect label = g->state.labelRect[0];
    ASSERT_LT(label.right, 800);
    g->press(780, 8);
    ASSERT_TRUE(g->state.markerDrag);
    g->move(-60, 8);
    EXPECT_EQ(m.doc->markerA, 0);
    g->release(-60, 8);
}

TEST_F(GraphInteractionTest, ALabelRightOfTheWindowHoldsItsMarkerAtTheEdge) {
    m.doc->markerA = 999;
    m.doc->kmPerDiv = 0.5f;
    t->pixelsPerKm = 200;
    host.invalidate();
    ASSERT_EQ(g->state.markerX[0], kMarkerRightOfGraph);
    g->press(host.W - 10, 8);
    ASSERT_TRUE(g->state.markerDrag);
    g->move(host.W - 9, 8);  // at W - 1 or beyond the marker stays
    EXPECT_EQ(m.doc->markerA, 999);
    g->move(host.W - 110, 8);
    EXPECT_EQ(m.doc->markerA, 450);
    g->release(0, 0);
}

TEST_F(GraphInteractionTest, LockedMarkersKeepTheirSpacingThroughTheEnd) {
    t->pointCount = 100;
    m.doc->markerA = 10;
    m.doc->markerB = 50;
    host.invalidate();
    g->runCommand(kCmdLockMarkers);
    ASSERT_TRUE(g->state.lockAB);
    EXPECT_EQ(g->commandChecked(kCmdLockMarkers), std::optional<bool>(true));
    g->press(10, 250);
    g->move(80, 250);
    EXPECT_EQ(m.doc->markerA, 80);
    EXPECT_EQ(m.doc->markerB, 99);
    EXPECT_EQ(g->state.lockedMarkers[1], 120);
    g->move(10, 250);
    EXPECT_EQ(m.doc->markerA, 10);
    EXPECT_EQ(m.doc->markerB, 50);
    g->release(10, 250);
}

TEST_F(GraphInteractionTest, ArrowKeysMoveOnePixelsWorthOfPoints) {
    // 0.5 m spacing and 2 m per pixel: four points a key.
    openTrace(1, 20000, 0.0005f);
    m.doc->kmPerDiv = 0.2f;
    m.doc->currentTrace().pixelsPerKm = 500;
    m.doc->markerA = 100;
    m.doc->markerB = 300;
    m.log.hints.clear();
    g->key(GraphKey::Right);
    EXPECT_EQ(m.doc->markerA, 104);
    // A step is a moved marker, as a drag is: the other views need not redraw their traces.
    EXPECT_TRUE(m.log.saw(kHintMarkerMoved));
    EXPECT_FALSE(m.log.saw(kHintRedraw));
    g->key(GraphKey::Left);
    g->key(GraphKey::Left);
    EXPECT_EQ(m.doc->markerA, 96);
    // Held against the start, with the lock the other marker still moves.
    m.doc->markerA = 2;
    g->runCommand(kCmdLockMarkers);
    g->key(GraphKey::Left);
    EXPECT_EQ(m.doc->markerA, 0);
    EXPECT_EQ(m.doc->markerB, 296);
    g->key(GraphKey::Left);
    EXPECT_EQ(m.doc->markerA, 0);
    EXPECT_EQ(m.doc->markerB, 292);
    // Nothing to move: the plain redraw of before.
    g->runCommand(kCmdLockMarkers);
    m.log.hints.clear();
    g->key(GraphKey::Left);
    EXPECT_EQ(m.doc->markerB, 292);
    EXPECT_FALSE(m.log.saw(kHintMarkerMoved));
    EXPECT_TRUE(m.log.saw(kHintRedraw));
    m.log.hints.clear();
    g->key(GraphKey::Other);
    EXPECT_TRUE(m.log.saw(kHintRedraw));
}

TEST_F(GraphInteractionTest, ZoomRectangleAndAClickThatDoesNotMove) {
    const float before = m.doc->kmPerDiv;
    g->press(400, 100);  // between the markers, on no trace
    EXPECT_TRUE(g->state.zoomDrag);
    g->release(400, 100);
    EXPECT_EQ(m.doc->kmPerDiv, before);
    EXPECT_EQ(host.windowChanges, 0);
    drag(300, 100, 500, 300);
    EXPECT_LT(m.doc->kmPerDiv, before);
    EXPECT_EQ(m.doc->zoomedH, 1);
    EXPECT_EQ(host.windowChanges, 1);
    EXPECT_FALSE(g->state.zoomDrag);
}

TEST_F(GraphInteractionTest, DraggingATraceChangesItsOffset) {
    const Rgb colour = t->displayColour;
    host.screen = [colour](int, int y) { return y == 300 ? colour : Rgb{255, 255, 255}; };
    g->press(400, 300);
    ASSERT_TRUE(g->state.offsetDrag);
    EXPECT_EQ(g->state.offsetPickY, 301);
    g->move(400, 200);
    EXPECT_EQ(g->state.offsetLineY, 200);
    m.log.hints.clear();
    g->release(400, 200);
    // 10 x 5 dB x (301 - 200) / 501
    EXPECT_NEAR(t->verticalOffset, 50.0 * 101 / 501, 1e-4);
    EXPECT_TRUE(m.log.saw(kHintOffsetDragged));
    // Within one pixel: no change, still the hint.
    const float offset = t->verticalOffset;
    g->press(400, 300);
    m.log.hints.clear();
    g->release(400, 302);
    EXPECT_EQ(t->verticalOffset, offset);
    EXPECT_TRUE(m.log.saw(kHintOffsetDragged));
    g->runCommand(kCmdClearCurrentOffset);
    EXPECT_EQ(t->verticalOffset, 0.0f);
}

TEST_F(GraphInteractionTest, PickingTakesTheLowestOrHighestSlotUnderThePoint) {
    TraceSlot& other = openTrace(3, 1000, 0.01f);
    m.doc->currentSlot = 0;
    const Rgb c0 = t->displayColour, c3 = other.displayColour;
    host.screen = [&](int x, int y) {
        if (x == 100 && y == 102) return c3;
        if (x == 98 && y == 100) return c0;
        return Rgb{255, 255, 255};
    };
    EXPECT_EQ(g->pickTraceAt(100, 100, false), 0);
    EXPECT_EQ(g->pickTraceAt(100, 100, true), 3);
    EXPECT_EQ(g->pickTraceAt(100, 99, true), 3);  // 3 below the point is still in the cross
    EXPECT_EQ(g->pickTraceAt(100, 98, true), -1);
    EXPECT_EQ(g->pickTraceAt(104, 100, false), -1);
    // Hover shows the lowest-numbered trace's tip.
    t->params.rangeKm = 20;
    t->params.pulseWidthNs = 1000;
    g->move(100, 100);
    EXPECT_TRUE(host.tipShown);
    EXPECT_EQ(host.tip, "20.0km,1us,1550nm");
    g->move(500, 400);
    EXPECT_FALSE(host.tipShown);
    // A double-click on the other trace makes it current.
    host.screen = [&](int, int) { return c3; };
    m.log.hints.clear();
    g->doubleClick(100, 100);
    EXPECT_EQ(m.doc->currentSlot, 3);
    EXPECT_TRUE(m.log.saw(kHintTracesChanged));
}

TEST_F(GraphInteractionTest, ContextMenuStateAndChoices) {
    auto menu = g->contextMenu(500, 250);
    ASSERT_TRUE(menu.has_value());
    EXPECT_FALSE(menu->pickEnabled);
    EXPECT_FALSE(menu->lockChecked);
    g->contextCommand(32781, menu->slot);
    EXPECT_TRUE(g->state.lockAB);
    g->contextCommand(32822, menu->slot);
    g->contextCommand(32803, menu->slot);
    g->contextCommand(32827, menu->slot);
    EXPECT_EQ(host.commands, (std::vector<int>{kCmdClose, kCmdLengthUnit}));
    m.doc->openCount = 0;
    EXPECT_FALSE(g->contextMenu(500, 250).has_value());
}

TEST_F(GraphInteractionTest, WithoutATraceOnlyThePressIsNoted) {
    m.doc->openCount = 0;
    t->inUse = 0;
    host.invalidations = 0;
    g->press(200, 250);
    EXPECT_EQ(m.doc->pointerDown, 1);
    EXPECT_FALSE(g->dragging());
    g->move(300, 250);
    g->key(GraphKey::Right);
    g->release(300, 250);
    EXPECT_EQ(m.doc->pointerDown, 0);
    EXPECT_EQ(m.doc->markerA, 200);
    EXPECT_EQ(host.invalidations, 0);
    EXPECT_TRUE(m.log.hints.empty());
    EXPECT_EQ(g->commandEnabled(kCmdLockMarkers), std::optional<bool>(false));
    EXPECT_EQ(g->commandEnabled(kCmdInsertionLossMarkers), std::optional<bool>(false));
}

TEST_F(GraphInteractionTest, AuxiliaryPointsAreTakenBeforeTheMarkers) {
    g->runCommand(kCmdInsertionLossMarkers);
    EXPECT_EQ(g->commandChecked(kCmdInsertionLossMarkers), std::optional<bool>(true));
    // A at 200: points 100, 200, 200, 300. Point 1 sits on A's line; it is taken first.
    const Point p1 = g->state.handlePoints[1];
    ASSERT_EQ(p1.x, 200);
    g->press(p1.x + 2, p1.y + 2);
    EXPECT_TRUE(g->state.spliceHandleDrag);
    EXPECT_FALSE(g->state.markerDrag);
    EXPECT_EQ(g->state.selectedHandle, 1);
    g->move(230, p1.y);  // all of P1 = P2 = marker: P2 moves right instead
    EXPECT_EQ(m.doc->markerSets[0][2], 230);
    EXPECT_EQ(m.doc->markerSets[0][1], 200);
    g->release(230, p1.y);
    EXPECT_FALSE(g->state.spliceHandleDrag);
    // Dragging marker A by 20 takes its points along.
    g->press(g->state.handlePoints[0].x + 50, 40);
    g->release(g->state.handlePoints[0].x + 50, 40);
    g->press(202, 40);
    ASSERT_TRUE(g->state.markerDrag);
    g->move(220, 40);
    g->release(220, 40);
    EXPECT_EQ(m.doc->markerA, 220);
    EXPECT_EQ(m.doc->markerSets[0][0], 120);
    EXPECT_EQ(m.doc->markerSets[0][2], 250);
    // In the four-point stage of a reflective event the markers cannot be taken.
    m.doc->markerSetSource = 2;
    g->press(223, 40);
    EXPECT_FALSE(g->state.markerDrag);
    g->release(223, 40);
}

// --- the wheel and the pointer's reading ---

TEST_F(GraphInteractionTest, TheWheelZoomsAtThePointerAndTellsTheBarsAndTheOtherViews) {
    g->move(300, 200);
    const std::string before = host.readout;
    EXPECT_EQ(before, pointerReadoutText(*m.doc, 300, host.W));
    m.log.hints.clear();
    g->wheel(WheelGesture::ZoomDistance, 1, 300, 200);
    EXPECT_EQ(m.doc->kmPerDivFixed, 90000);  // 10 km shown whole: one step in is 0.9 km
    EXPECT_EQ(host.windowChanges, 1);
    EXPECT_TRUE(m.log.saw(kHintRedraw));
    EXPECT_EQ(host.readout, before);  // the same point under the pointer
    g->wheel(WheelGesture::ZoomLevel, 2, 300, 200);
    EXPECT_EQ(m.doc->dbPerDivFixed, 300);
    EXPECT_EQ(host.windowChanges, 2);
    // Out: 1 km per division is a hair wider than a tenth of this trace, so the whole trace
    // shows, and a further notch changes nothing and tells no one.
    g->wheel(WheelGesture::ZoomDistance, -1, 300, 200);
    EXPECT_EQ(m.doc->zoomedH, 0);
    EXPECT_EQ(host.windowChanges, 3);
    m.log.hints.clear();
    g->wheel(WheelGesture::ZoomDistance, -1, 300, 200);
    EXPECT_EQ(host.windowChanges, 3);
    EXPECT_TRUE(m.log.hints.empty());
}

TEST_F(GraphInteractionTest, ShiftWheelScrollsAPageOfTheBarPerNotch) {
    m.doc->kmPerDiv = 0.5f;
    m.doc->viewStartKm = 2;
    m.log.hints.clear();
    g->wheel(WheelGesture::Scroll, -1, 500, 200);  // toward the user: along the trace
    EXPECT_FLOAT_EQ(m.doc->viewStartKm, 3);
    EXPECT_EQ(host.windowChanges, 1);
    EXPECT_TRUE(m.log.saw(kHintScrolled));
    g->wheel(WheelGesture::Scroll, 3, 500, 200);
    EXPECT_FLOAT_EQ(m.doc->viewStartKm, 0);
    g->wheel(WheelGesture::Scroll, -9, 500, 200);
    EXPECT_FLOAT_EQ(m.doc->viewStartKm, 5);  // the window ends at the trace's end
    // At the start nothing moves and nothing is sent.
    m.doc->viewStartKm = 0;
    m.log.hints.clear();
    const int changes = host.windowChanges;
    g->wheel(WheelGesture::Scroll, 1, 500, 200);
    EXPECT_EQ(m.doc->viewStartKm, 0.0f);
    EXPECT_EQ(host.windowChanges, changes);
    EXPECT_TRUE(m.log.hints.empty());
}

TEST_F(GraphInteractionTest, TheWheelWaitsWhileADragHoldsTheLayer) {
    g->press(603, 250);
    ASSERT_TRUE(g->dragging());
    g->wheel(WheelGesture::ZoomDistance, 1, 603, 250);
    EXPECT_EQ(m.doc->zoomedH, 0);
    EXPECT_EQ(host.windowChanges, 0);
    g->release(603, 250);
}

TEST_F(GraphInteractionTest, EveryMoveShowsTheReadingEvenWithoutATrace) {
    g->move(250, 100);
    EXPECT_EQ(host.readout, pointerReadoutText(*m.doc, 250, host.W));
    EXPECT_FALSE(host.readout.empty());
    m.doc->openCount = 0;
    g->move(260, 100);
    EXPECT_EQ(host.readout, "");
}

}  // namespace
