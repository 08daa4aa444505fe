// The overview's geometry: the window rectangle, handles, hit test, cursors, resizing,
// the rules that turn a released rectangle into the graph's window, the drag state and
// what the layer and overlay draw.

#include "display/OverviewGeometry.h"

#include "document/CQUARLODoc.h"
#include "support/RecordingCanvas.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <algorithm>
#include <cmath>

using namespace fv;
using namespace fv::test;

namespace {

constexpr int W = 200, H = 100;  // 20 pixels per km, 2 pixels per dB for a 10 km trace
// Tolerance for float comparisons of scales and starts, and the slack allowed when checking that
// the window ends inside the trace and the band.
constexpr double kTol = 1e-4;

// Each test gets a new temporary directory and a new document, so slots, markers and window fields
// start fresh in every test.
class OverviewTest : public testing::Test {
protected:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc;

    void SetUp() override {
        // The directory is entered before the document is created, so the document comes into
        // being inside it.
        dir.enter();
        doc = CQUARLODoc::create(prompts);
    }

    // 80 points 0.125 km apart (the last at 9.875 km), 10 km long, falling 0.1 dB a point
    // from 50 dB above the floor; the window shows all of it.
    TraceSlot& openTrace(int s = 0, int n = 80, double totalKm = 10.0) {
        TraceSlot& t = doc->slots[s];
        t.pointCount = n;
        for (int j = 0; j < n; ++j) {
            t.distance[j] = 0.125f * float(j);
            // Levels start at 0 dB, which is 50 dB above the floor set below. Point 0 therefore
            // sits at the very top of the overview, and point 40 (-4 dB) sits 46 dB above the
            // floor.
            t.level[j] = -0.1f * float(j);
        }
        t.levelFloor = -50;
        t.verticalOffset = 0;
        t.spacingKm = 0.125;
        t.totalLengthKm = totalKm;
        t.colour = kSlotColours[s];
        t.inUse = 1;
        // The count rises with every call. The zoom test reopens the trace on each pass, which is
        // why it puts the count back to 1.
        ++doc->openCount;
        doc->currentSlot = s;
        // Markers go at a quarter and at a half of the points: 20 and 40 for 80 points.
        doc->markerA = n / 4;
        doc->markerB = n / 2;
        // Ten divisions of totalKm/10 span the whole trace, and ten of 5 dB span the 50 dB band,
        // so neither axis starts zoomed.
        window(float(totalKm / 10), 5, 0, 0);
        // The fixed copies hold hundred-thousandths of a kilometre and hundredths of a dB: 1 km
        // per division is 100000 and 5 dB is 500.
        doc->kmPerDivFixed = int32_t(std::lround(totalKm / 10 * 100000));
        doc->dbPerDivFixed = 500;
        doc->zoomedH = doc->zoomedV = 0;
        return t;
    }
    // Writes the four view fields exactly as given, with no clamping, so a test can put the
    // graph's window anywhere before calling the code under test.
    void window(float kmPerDiv, float dbPerDiv, float startKm, float startDb) {
        doc->kmPerDiv = kmPerDiv;
        doc->dbPerDiv = dbPerDiv;
        doc->viewStartKm = startKm;
        doc->viewStartDb = startDb;
    }
    // The graph's window is one the graph can show: inside the trace and the 50 dB band.
    void expectValidWindow() {
        const double L = doc->currentTrace().totalLengthKm;
        EXPECT_TRUE(std::isfinite(doc->viewStartKm) && std::isfinite(doc->kmPerDiv));
        EXPECT_GE(doc->viewStartKm, 0.0f);
        EXPECT_GT(doc->kmPerDiv, 0.0f);
        // Ten divisions from the start must end by the trace's length; kTol absorbs float
        // rounding.
        EXPECT_LE(doc->viewStartKm + 10 * double(doc->kmPerDiv), L + kTol);
        EXPECT_GE(doc->viewStartDb, 0.0f);
        EXPECT_LE(doc->viewStartDb + 10 * double(doc->dbPerDiv), 50 + kTol);
    }
};

TEST_F(OverviewTest, WindowRectangleFollowsTheGraphWindowRoundedAndKeptInside) {
    openTrace();
    struct Case {
        float kmPerDiv, dbPerDiv, startKm, startDb;
        Rect expected;
    } cases[] = {
        {1.0f, 5, 0, 0, {0, 0, 200, 100}},
        {0.2f, 1, 3.0f, 10, {60, 60, 100, 80}},
        {0.5f, 2, 8.0f, 40, {160, 0, 200, 20}},       // past the right edge and the top
        {0.1f, 5, 0.025f, 0, {1, 0, 21, 100}},        // half pixels round up: 0.5 -> 1, 20.5 -> 21
    };
    // On the 10 km trace, x is 20 px per km and y is H minus 2 px per dB above zero. So 0.2 km and
    // 1 dB per division from 3 km and 10 dB give x 60 to 100 and y 80 up to 60.
    for (const Case& c : cases) {
        window(c.kmPerDiv, c.dbPerDiv, c.startKm, c.startDb);
        EXPECT_EQ(overviewWindowRect(*doc, W, H), c.expected) << c.kmPerDiv << " " << c.startKm;
    }
}

TEST(OverviewHandles, CornersAlwaysMiddlesOnlyOnLargeEnoughSides) {
    const Rect big{50, 30, 150, 80};
    // Handles come in a fixed order: top, right, bottom and left middles at 0 to 3, then top-left,
    // top-right, bottom-right and bottom-left corners at 4 to 7. Each is a 4-pixel square just
    // outside the rectangle, ending one pixel before an edge or starting one after it.
    const OverviewHandles h = overviewHandles(big, true);
    const OverviewHandles expected = {Rect{98, 25, 102, 29}, Rect{151, 52, 155, 56}, Rect{98, 81, 102, 85},
                                      Rect{45, 52, 49, 56},  Rect{45, 25, 49, 29},   Rect{151, 25, 155, 29},
                                      Rect{151, 81, 155, 85}, Rect{45, 81, 49, 85}};
    EXPECT_EQ(h, expected);

    // 25 wide and high: no middles; 26: middles (width must exceed 25, height reach 26).
    const OverviewHandles narrow = overviewHandles({50, 30, 75, 55}, true);
    for (int k : {0, 1, 2, 3}) EXPECT_EQ(narrow[size_t(k)], kNoHandle) << k;
    for (int k : {4, 5, 6, 7}) EXPECT_NE(narrow[size_t(k)], kNoHandle) << k;
    const OverviewHandles edge = overviewHandles({50, 30, 76, 56}, true);
    // A middle handle centres on its side: (50 + 76) / 2 = 63 gives x 61 to 65.
    EXPECT_EQ(edge[0], (Rect{61, 25, 65, 29}));
    EXPECT_EQ(edge[1], (Rect{77, 40, 81, 44}));

    // An unzoomed graph gets no handles at all, not even corners.
    for (const Rect& r : overviewHandles(big, false)) EXPECT_EQ(r, kNoHandle);
}

TEST(OverviewHitTest, RectangleThenHandlesThenNewRectangle) {
    const Rect w{50, 30, 150, 80};
    const OverviewHandles h = overviewHandles(w, true);
    // The rectangle is tested first and includes its right and bottom edges, so (150, 80) moves
    // it. A handle's square excludes its own right and bottom edges, so (49, 29), the far corner
    // of handle 4, starts a new rectangle. Handles 4 and 6 lie on the falling diagonal, 5 and 7 on
    // the rising one.
    struct Case {
        Point p;
        bool zoomed;
        OverviewHit hit;
        OverviewCursor cursor;
    } cases[] = {
        {{100, 50}, true, {OverviewHitKind::Move, -1}, OverviewCursor::FourWay},
        {{50, 30}, true, {OverviewHitKind::Move, -1}, OverviewCursor::FourWay},    // edges belong to it
        {{150, 80}, true, {OverviewHitKind::Move, -1}, OverviewCursor::FourWay},
        {{100, 26}, true, {OverviewHitKind::Handle, 0}, OverviewCursor::Vertical},
        {{153, 54}, true, {OverviewHitKind::Handle, 1}, OverviewCursor::Horizontal},
        {{100, 83}, true, {OverviewHitKind::Handle, 2}, OverviewCursor::Vertical},
        {{47, 54}, true, {OverviewHitKind::Handle, 3}, OverviewCursor::Horizontal},
        {{46, 26}, true, {OverviewHitKind::Handle, 4}, OverviewCursor::DiagonalFalling},
        {{153, 27}, true, {OverviewHitKind::Handle, 5}, OverviewCursor::DiagonalRising},
        {{152, 82}, true, {OverviewHitKind::Handle, 6}, OverviewCursor::DiagonalFalling},
        {{46, 84}, true, {OverviewHitKind::Handle, 7}, OverviewCursor::DiagonalRising},
        {{49, 29}, true, {OverviewHitKind::NewRect, -1}, OverviewCursor::Unchanged},  // a handle's far corner is outside it
        {{10, 10}, true, {OverviewHitKind::NewRect, -1}, OverviewCursor::Unchanged},
        {{100, 50}, false, {OverviewHitKind::NewRect, -1}, OverviewCursor::Unchanged},  // not zoomed: always a new one
    };
    for (const Case& c : cases) {
        // When not zoomed, the handles passed in are the empty set. The conditional yields a
        // temporary copy whose life the const reference extends to the end of the loop body.
        const OverviewHandles& hh = c.zoomed ? h : overviewHandles(w, false);
        EXPECT_EQ(overviewHitTest(c.p, w, hh, c.zoomed), c.hit) << c.p.x << "," << c.p.y;
        EXPECT_EQ(overviewCursorAt(c.p, w, hh, c.zoomed), c.cursor) << c.p.x << "," << c.p.y;
    }
}

TEST(OverviewResize, EachHandleMovesItsEdgesKeepingTwelvePixels) {
    const Rect w{50, 30, 150, 80};
    // A middle handle moves one edge and ignores the other coordinate; a corner handle moves two
    // edges. No edge may come within 12 pixels of the opposite one. Dragging the top to 75 over a
    // bottom at 80 stops at 68, and dragging the right to 40 over a left at 50 stops at 62.
    struct Case {
        int handle;
        Point p;
        Rect expected;
    } cases[] = {
        {0, {100, 10}, {50, 10, 150, 80}},  {0, {100, 75}, {50, 68, 150, 80}},
        {1, {170, 50}, {50, 30, 170, 80}},  {1, {40, 50}, {50, 30, 62, 80}},
        {2, {100, 90}, {50, 30, 150, 90}},  {2, {100, 20}, {50, 30, 150, 42}},
        {3, {20, 50}, {20, 30, 150, 80}},   {3, {160, 50}, {138, 30, 150, 80}},
        {4, {20, 10}, {20, 10, 150, 80}},   {4, {200, 200}, {138, 68, 150, 80}},
        {5, {170, 10}, {50, 10, 170, 80}},  {6, {170, 90}, {50, 30, 170, 90}},
        {7, {20, 90}, {20, 30, 150, 90}},   {7, {160, 0}, {138, 30, 150, 42}},
    };
    for (const Case& c : cases) EXPECT_EQ(overviewResizeRect(c.handle, c.p, w), c.expected) << c.handle;
}

TEST_F(OverviewTest, ReleasedRectangleBecomesTheGraphWindow) {
    // At 20 px per km and 2 px per dB, {20, 20, 60, 60} is 2 km wide from 1 km, giving 0.2 km per
    // division (20000 fixed). It is also 20 dB high with its bottom 40 px up, giving 2 dB per
    // division from 20 dB (200 fixed). A side spanning the whole view leaves that axis's scale and
    // zoomed flag unchanged.
    struct Case {
        Rect r;
        bool used;
        float kmPerDiv, startKm;
        int32_t kmFixed;
        uint8_t zoomedH;
        float dbPerDiv, startDb;
        int32_t dbFixed;
        uint8_t zoomedV;
    } cases[] = {
        // 10 x 50 and 50 x 10 pixels are too small either way.
        {{0, 0, 10, 50}, false, 1.0f, 0, 100000, 0, 5, 0, 500, 0},
        {{0, 0, 50, 10}, false, 1.0f, 0, 100000, 0, 5, 0, 500, 0},
        {{20, 20, 60, 60}, true, 0.2f, 1.0f, 20000, 1, 2, 20, 200, 1},
        {{60, 60, 20, 20}, true, 0.2f, 1.0f, 20000, 1, 2, 20, 200, 1},      // any corner order
        {{20, 0, 60, 100}, true, 0.2f, 1.0f, 20000, 1, 5, 0, 500, 0},       // 5 dB per division: level unchanged
        {{175, 20, 230, 60}, true, 0.15f, 8.5f, 15000, 1, 2, 20, 200, 1},   // clipped, then kept inside the trace
        {{0, 20, 200, 60}, true, 1.0f, 0, 100000, 0, 2, 20, 200, 1},        // a tenth of the trace: distance unchanged
        {{20, 0, 60, 26}, true, 0.2f, 1.0f, 20000, 1, 1.5f, 35, 150, 1},    // kept below the top of the band
        {{20, 80, 60, 100}, true, 0.2f, 1.0f, 20000, 1, 1, 0, 100, 1},      // and above its bottom
    };
    // The clipped cases end flush with a limit: 8.5 + 10 × 0.15 = 10 km, the trace's end, and 35 +
    // 10 × 1.5 = 50 dB, the top of the band.
    for (const Case& c : cases) {
        openTrace();
        // openTrace adds one to openCount on every pass, so it is put back to 1 to leave a single
        // open trace.
        doc->openCount = 1;
        const OverviewZoomResult res = overviewZoomToRect(*doc, c.r, W, H);
        SCOPED_TRACE(testing::Message() << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom);
        EXPECT_EQ(res.used, c.used);
        EXPECT_NEAR(doc->kmPerDiv, c.kmPerDiv, kTol);
        EXPECT_NEAR(doc->viewStartKm, c.startKm, kTol);
        EXPECT_EQ(doc->kmPerDivFixed, c.kmFixed);
        EXPECT_EQ(doc->zoomedH, c.zoomedH);
        EXPECT_NEAR(doc->dbPerDiv, c.dbPerDiv, kTol);
        EXPECT_NEAR(doc->viewStartDb, c.startDb, kTol);
        EXPECT_EQ(doc->dbPerDivFixed, c.dbFixed);
        EXPECT_EQ(doc->zoomedV, c.zoomedV);
        expectValidWindow();
    }
}

TEST_F(OverviewTest, MovedRectangleMovesTheWindowKeepingItsScales) {
    // Moving keeps both scales and converts the rectangle's new left pixel to a start through the
    // last point's distance, 9.875 km over 200 px. For example, {40, 20, 80, 60} moved 20 px right
    // starts at 60 × 9.875 / 200 = 2.9625 km. Moving 10 px up adds 5 dB. Both starts are clamped
    // to the first and last points and to the band.
    struct Case {
        float kmPerDiv, startKm, dbPerDiv, startDb;
        int dx, dy;
        float expectKm, expectDb;
    } cases[] = {
        {0.2f, 2.0f, 5, 0, 20, 0, 60 * 9.875f / 200, 0},
        {0.2f, 2.0f, 5, 0, -100, 0, 0, 0},                 // stops at the left edge
        {0.2f, 2.0f, 5, 0, 150, 0, 9.875f - 2.0f, 0},      // against the right edge: ends on the last point
        // Level moves; the distance start snaps to the rectangle's pixel (40 of 200).
        {0.2f, 2.0f, 2, 20, 0, -10, 1.975f, 25},           // up by 5 dB
        {0.2f, 2.0f, 2, 20, 0, 60, 1.975f, 0},             // stops at the bottom
        {0.2f, 2.0f, 2, 20, 0, -50, 1.975f, 30},           // stops at the top
        {1.0f, 0, 2, 20, 5, 0, 0, 20},                     // as wide as the view: never before the first point
    };
    for (const Case& c : cases) {
        openTrace();
        window(c.kmPerDiv, c.dbPerDiv, c.startKm, c.startDb);
        // An axis counts as zoomed exactly when its scale is finer than the whole view's 1 km or 5
        // dB per division.
        doc->zoomedH = c.kmPerDiv < 1.0f;
        doc->zoomedV = c.dbPerDiv < 5;
        // The move starts from the pixels the overview itself would show for this window.
        const Rect rect = overviewWindowRect(*doc, W, H);
        overviewMoveWindow(*doc, rect, c.dx, c.dy, W, H);
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_NEAR(doc->viewStartKm, c.expectKm, kTol);
        EXPECT_NEAR(doc->viewStartDb, c.expectDb, kTol);
        EXPECT_FLOAT_EQ(doc->kmPerDiv, c.kmPerDiv);
        EXPECT_FLOAT_EQ(doc->dbPerDiv, c.dbPerDiv);
    }
}

TEST_F(OverviewTest, NothingHappensWithoutATrace) {
    // Without an open trace, initialise covers the whole view, a press starts nothing, and neither
    // moving nor zooming changes the window.
    OverviewInteraction s;
    s.initialise(W, H);
    EXPECT_EQ(s.windowRect, (Rect{0, 0, W, H}));
    const float km = doc->viewStartKm, kmPerDiv = doc->kmPerDiv;
    const auto press = s.leftPress(*doc, {50, 50}, W, H);
    EXPECT_EQ(s.action, OverviewInteraction::None);
    EXPECT_FALSE(press.capture || press.repaintOverlay || press.repaintAll);
    s.mouseMove({90, 90});
    const auto release = s.leftRelease(*doc, {90, 90}, true, W, H);
    EXPECT_FALSE(release.sendHint0);
    EXPECT_EQ(doc->viewStartKm, km);
    EXPECT_EQ(doc->kmPerDiv, kmPerDiv);
    overviewMoveWindow(*doc, {0, 0, 10, 10}, 5, 5, W, H);
    EXPECT_FALSE(overviewZoomToRect(*doc, {0, 0, 100, 100}, W, H).used);
    EXPECT_EQ(doc->viewStartKm, km);
}

TEST_F(OverviewTest, PressInsideTheUnzoomedRectangleDrawsANewOne) {
    openTrace();
    OverviewInteraction s;
    // On an unzoomed graph, even a press inside the full-view rectangle starts drawing and
    // captures the pointer.
    const auto press = s.leftPress(*doc, {100, 50}, W, H);
    EXPECT_EQ(s.action, OverviewInteraction::Drawing);
    EXPECT_TRUE(press.capture);
    // A click without a drag changes nothing and tells nobody.
    const auto release = s.leftRelease(*doc, {100, 50}, true, W, H);
    EXPECT_FALSE(release.sendHint0 || release.invalidate);
    EXPECT_EQ(s.action, OverviewInteraction::None);
    EXPECT_EQ(doc->zoomedH, 0);

    s.leftPress(*doc, {20, 20}, W, H);
    s.mouseMove({40, 40});
    // newRect runs from the press point to the latest move point.
    EXPECT_EQ(s.newRect, (Rect{20, 20, 40, 40}));
    s.mouseMove({60, 60});
    // A 40 by 40 pixel drag from (20, 20) gives the same window as the zoom-to-rectangle case: 0.2
    // km per division from 1 km, and 2 dB per division from 20 dB.
    const auto done = s.leftRelease(*doc, {60, 60}, true, W, H);
    EXPECT_TRUE(done.sendHint0 && done.invalidate);
    EXPECT_EQ(done.releasedAction, OverviewInteraction::Drawing);
    EXPECT_NEAR(doc->kmPerDiv, 0.2, kTol);
    EXPECT_NEAR(doc->viewStartDb, 20, kTol);
}

TEST_F(OverviewTest, ADragBackToItsStartIsAZeroRectangleThatChangesNothing) {
    openTrace();
    OverviewInteraction s;
    s.leftPress(*doc, {30, 30}, W, H);
    s.mouseMove({80, 80});
    s.mouseMove({30, 30});
    // Only the last move counts. The rectangle from (30, 30) to (30, 30) has no size, so the
    // release is rejected and the 1 km scale (100000 fixed) stays.
    const auto r = s.leftRelease(*doc, {30, 30}, true, W, H);
    EXPECT_FALSE(r.sendHint0);
    EXPECT_EQ(doc->zoomedH + doc->zoomedV, 0);
    EXPECT_NEAR(doc->kmPerDiv, 1.0, kTol);
    EXPECT_EQ(doc->kmPerDivFixed, 100000);
    EXPECT_EQ(s.action, OverviewInteraction::None);
}

TEST_F(OverviewTest, DragThatLeavesTheViewIsClippedToIt) {
    openTrace();
    OverviewInteraction s;
    s.leftPress(*doc, {150, 50}, W, H);
    // The release reports the pointer outside the view. Even so, the clipped 50 by 50 pixel
    // rectangle is large enough to zoom both axes.
    s.mouseMove({4000, -3000});
    s.leftRelease(*doc, {4000, -3000}, false, W, H);  // {150, 0, 200, 50} once clipped
    EXPECT_EQ(doc->zoomedH, 1);
    EXPECT_EQ(doc->zoomedV, 1);
    expectValidWindow();
}

TEST_F(OverviewTest, MovingTheRectangleOfAZoomedGraph) {
    openTrace();
    window(0.2f, 2, 2.0f, 20);  // {40, 20, 80, 60}
    doc->zoomedH = doc->zoomedV = 1;
    OverviewInteraction s;
    // A press inside the rectangle of a zoomed graph moves it, and while moving only the overlay
    // is repainted.
    const auto press = s.leftPress(*doc, {50, 40}, W, H);
    EXPECT_EQ(s.action, OverviewInteraction::Moving);
    EXPECT_TRUE(press.repaintOverlay);
    EXPECT_EQ(press.cursor, OverviewCursor::FourWay);
    const auto move = s.mouseMove({70, 30});
    EXPECT_TRUE(move.repaintOverlay);
    EXPECT_FALSE(move.repaintAll);
    // The drag is (20, -10). Left pixel 60 gives 60 × 9.875 / 200 km, and 10 px up adds 5 dB to
    // 20, while the scale is kept.
    const auto release = s.leftRelease(*doc, {70, 30}, true, W, H);
    EXPECT_TRUE(release.sendHint0);
    EXPECT_NEAR(doc->viewStartKm, 60 * 9.875 / 200, kTol);
    EXPECT_NEAR(doc->viewStartDb, 25, kTol);
    EXPECT_FLOAT_EQ(doc->kmPerDiv, 0.2f);
}

TEST_F(OverviewTest, ARightPressFreezesTheDragUntilTheLeftRelease) {
    openTrace();
    window(0.2f, 2, 2.0f, 20);
    doc->zoomedH = doc->zoomedV = 1;
    OverviewInteraction s;
    s.leftPress(*doc, {50, 40}, W, H);
    s.mouseMove({70, 40});
    // After a right press, moves are ignored, so dragPoint stays at (70, 40). The window still
    // moves by the frozen 20 px wherever the left button is released.
    s.rightPress();
    s.mouseMove({150, 90});  // ignored
    EXPECT_EQ(s.dragPoint, (Point{70, 40}));
    s.leftRelease(*doc, {150, 90}, true, W, H);
    EXPECT_NEAR(doc->viewStartKm, 60 * 9.875 / 200, kTol);
    EXPECT_FALSE(s.captureReleased);

    // Released outside the view after the right press: the drag ends, the window stays.
    const float km = doc->viewStartKm;
    s.leftPress(*doc, {70, 40}, W, H);
    s.mouseMove({120, 40});
    s.rightPress();
    const auto r = s.leftRelease(*doc, {500, 40}, false, W, H);
    EXPECT_FALSE(r.sendHint0);
    EXPECT_EQ(s.action, OverviewInteraction::None);
    EXPECT_FLOAT_EQ(doc->viewStartKm, km);
}

TEST_F(OverviewTest, ResizingByAHandle) {
    openTrace();
    window(0.2f, 2, 2.0f, 20);  // {40, 20, 80, 60}; right middle handle at {81, 37, 85, 41}
    doc->zoomedH = doc->zoomedV = 1;
    OverviewInteraction s;
    // The press lands in handle 1's square, and the resize rectangle already takes the press
    // point's x, 82, as its right edge.
    const auto press = s.leftPress(*doc, {82, 38}, W, H);
    EXPECT_EQ(s.action, OverviewInteraction::Resizing);
    EXPECT_EQ(s.grabbedHandle, 1);
    EXPECT_TRUE(press.repaintAll);
    EXPECT_EQ(press.cursor, OverviewCursor::Horizontal);
    EXPECT_EQ(s.resizeRect, (Rect{40, 20, 82, 60}));
    // The right middle handle ignores y, so the move to (120, 10) only sets the right edge.
    s.mouseMove({120, 10});
    EXPECT_EQ(s.resizeRect, (Rect{40, 20, 120, 60}));
    const auto release = s.leftRelease(*doc, {120, 10}, true, W, H);
    EXPECT_TRUE(release.logResizeZoom);
    // 80 pixels of 200 = 4 km: 0.4 km per division around the centre pixel 80 (4 km).
    EXPECT_NEAR(doc->kmPerDiv, 0.4, kTol);
    EXPECT_NEAR(doc->viewStartKm, 2.0, kTol);
    // Top and bottom were not moved, so the level scale stays at 2 dB per division.
    EXPECT_NEAR(doc->dbPerDiv, 2, kTol);
    expectValidWindow();
}

TEST_F(OverviewTest, TraceLayerDrawsTheWholeTraceUpToThePastTheEdgePoint) {
    RecordingCanvas none(W, H);
    // With no trace, the layer only fills its background, in a single call.
    drawOverviewTrace(*doc, none, W, H);
    ASSERT_EQ(none.calls.size(), 1u);
    EXPECT_EQ(none.calls[0].kind, CallKind::FillRect);

    // 5 km long for 80 points: 40 pixels per km, 5 pixels a point; point 40 is at x = 200.
    TraceSlot& t = openTrace(3, 80, 5.0);
    RecordingCanvas c(W, H);
    drawOverviewTrace(*doc, c, W, H);
    // The calls are the background fill, then one polyline in the slot's colour, 1 pixel wide and
    // solid.
    ASSERT_EQ(c.calls.size(), 2u);
    const DrawCall& line = c.calls[1];
    ASSERT_EQ(line.kind, CallKind::Polyline);
    EXPECT_EQ(line.pen, (Pen{t.colour, 1, PenStyle::Solid}));
    // Points 0 to 40 make 41 vertices. Point 40 is the first at or past the right edge, and no
    // later point, out to 9.875 km, is drawn.
    ASSERT_EQ(line.points.size(), 41u);
    EXPECT_EQ(line.points.front(), (Point{0, 0}));  // 50 dB above the floor: the top
    // Point 40: 46 dB above the floor, 92 pixels up.
    EXPECT_EQ(line.points.back(), (Point{200, 8}));

    // An offset lifts the trace.
    t.verticalOffset = -10;
    RecordingCanvas lifted(W, H);
    drawOverviewTrace(*doc, lifted, W, H);
    // An offset of -10 moves the first vertex from y 0 to y 20: 10 dB at 2 px per dB.
    EXPECT_EQ(lifted.calls[1].points.front(), (Point{0, 20}));
}

// A long noisy trace in the small picture: at most four vertices a column, covering in each
// column exactly the pixels all its points would.
TEST_F(OverviewTest, ALongTraceIsDrawnFromItsColumns) {
    // 128000 points over 5 km put 640 in each of the 200 columns. The level cycles through seven
    // values, -10 to -16 dB, so every column holds the whole cycle.
    TraceSlot& t = openTrace(3, 128000, 5.0);
    for (int i = 0; i < t.pointCount; ++i) {
        t.distance[i] = float(5.0 * i / t.pointCount);
        t.level[i] = -10.0f - float(i % 7);
    }
    RecordingCanvas c(W, H);
    drawOverviewTrace(*doc, c, W, H);
    ASSERT_EQ(c.calls.size(), 2u);
    const std::vector<Point>& path = c.calls[1].points;
    // At most four vertices for each of the 201 columns, 0 to 200.
    EXPECT_LE(path.size(), size_t(4 * (W + 1)));
    std::map<int, std::pair<int, int>> span;  // column: lowest and highest y drawn
    for (const Point& p : path) {
        // The first vertex in a column opens its span, and later vertices widen it.
        auto [it, fresh] = span.try_emplace(p.x, p.y, p.y);
        if (!fresh) it->second = {std::min(it->second.first, p.y), std::max(it->second.second, p.y)};
    }
    OverviewScales s;
    ASSERT_TRUE(overviewScales(*doc, W, H, s));
    // Levels are rounded half up as floor(x + 0.5). At 2 px per dB the top is 100 - 80 = 20 and
    // the bottom is 100 - 68 = 32.
    const int top = H - int(std::floor((-10.0 - t.levelFloor) * s.pixelsPerDb + 0.5));
    const int bottom = H - int(std::floor((-16.0 - t.levelFloor) * s.pixelsPerDb + 0.5));
    EXPECT_EQ(span[W / 2], std::make_pair(top, bottom));
}

TEST_F(OverviewTest, OverlayDrawsMarkersRectangleHandlesAndTheDragOutline) {
    openTrace();
    doc->markerA = 20;  // 2.5 km: x 50
    doc->markerB = 40;  // 5 km: x 100
    // Marker 1, B, is the active one: it is drawn last and labelled in white, while A's label is
    // black.
    doc->activeMarker = 1;
    window(0.2f, 2, 2.0f, 20);
    doc->zoomedH = 1;
    OverviewInteraction s;
    RecordingCanvas c(W, H);
    drawOverviewOverlay(*doc, c, W, H, s);
    std::vector<DrawCall> lines, texts, rects;
    for (const DrawCall& d : c.calls) {
        if (d.kind == CallKind::Line) lines.push_back(d);
        if (d.kind == CallKind::Text) texts.push_back(d);
        if (d.kind == CallKind::Rect) rects.push_back(d);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points, (std::vector<Point>{{50, H - 1}, {50, 0}}));  // the inactive one first
    EXPECT_EQ(lines[1].points, (std::vector<Point>{{100, H - 1}, {100, 0}}));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "A");
    // Each label sits 4 px left of its line and one pixel below the top.
    EXPECT_EQ(texts[0].points[0], (Point{46, 1}));
    EXPECT_EQ(texts[0].colour, (Rgb{0, 0, 0}));
    EXPECT_EQ(texts[1].text, "B");
    EXPECT_EQ(texts[1].colour, (Rgb{255, 255, 255}));
    // The rectangle hollow, then the eight handles filled.
    ASSERT_EQ(rects.size(), 9u);
    EXPECT_EQ(rects[0].rect, (Rect{40, 20, 80, 60}));
    EXPECT_EQ(rects[0].brush.style, BrushStyle::None);
    for (size_t i = 1; i < rects.size(); ++i) EXPECT_EQ(rects[i].brush.style, BrushStyle::Solid);
    // Drawing the overlay records the window rectangle it drew in the interaction state.
    EXPECT_EQ(s.windowRect, (Rect{40, 20, 80, 60}));

    // While moving, a dotted outline shifted by the drag.
    s.leftPress(*doc, {50, 40}, W, H);
    // A drag of (10, -5) from the press shifts {40, 20, 80, 60} to {50, 15, 90, 55}, drawn last
    // with an alternating grey pen.
    s.mouseMove({60, 35});
    RecordingCanvas d(W, H);
    drawOverviewOverlay(*doc, d, W, H, s);
    const DrawCall& outline = d.calls.back();
    EXPECT_EQ(outline.kind, CallKind::Rect);
    EXPECT_EQ(outline.rect, (Rect{50, 15, 90, 55}));
    EXPECT_EQ(outline.pen, (Pen{Rgb{30, 30, 30}, 1, PenStyle::Alternate}));
}

TEST_F(OverviewTest, TwoPointTraceAndMarkersOutOfRange) {
    TraceSlot& t = openTrace(0, 2, 0.25);
    // Marker indices before the first point and past the last point, on a trace of only two points
    // 0.125 km apart in a 0.25 km length, must still draw and still zoom into a window inside the
    // trace.
    doc->markerA = -5;
    doc->markerB = 99;
    OverviewInteraction s;
    RecordingCanvas c(W, H);
    drawOverviewTrace(*doc, c, W, H);
    drawOverviewOverlay(*doc, c, W, H, s);
    s.leftPress(*doc, {10, 10}, W, H);
    s.mouseMove({190, 90});
    // A drag across most of the view; only the window's validity is checked, not its exact scale.
    s.leftRelease(*doc, {190, 90}, true, W, H);
    EXPECT_GT(doc->kmPerDiv, 0.0f);
    EXPECT_LE(doc->viewStartKm + 10 * double(doc->kmPerDiv), t.totalLengthKm + kTol);
    EXPECT_GE(doc->viewStartKm, 0.0f);
}

TEST_F(OverviewTest, MakingATraceCurrentGoesThroughOneRoutine) {
    openTrace(0);
    openTrace(2);
    // openTrace(2) made slot 2 current, so slot 0 is made current again to make switching to 2 a
    // real change.
    doc->currentSlot = 0;
    doc->auxMarkerMode = 1;
    // The call returns 0 and changes nothing for the current slot, an unopened slot and slot 10.
    // Switching to an open slot returns 1 and resets auxMarkerMode to 0.
    EXPECT_EQ(doc->makeTraceCurrent(0), 0);  // already current
    EXPECT_EQ(doc->makeTraceCurrent(1), 0);  // not open
    EXPECT_EQ(doc->makeTraceCurrent(10), 0);
    EXPECT_EQ(doc->auxMarkerMode, 1);
    EXPECT_EQ(doc->makeTraceCurrent(2), 1);
    EXPECT_EQ(doc->currentSlot, 2);
    EXPECT_EQ(doc->auxMarkerMode, 0);
}

}  // namespace
