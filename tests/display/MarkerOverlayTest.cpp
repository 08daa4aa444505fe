// The marker labels and their placement, the distance texts and the hover tip.

#include "display/MarkerOverlay.h"

#include "support/MarkerFixture.h"
#include "support/RecordingCanvas.h"

#include <gtest/gtest.h>

using namespace fv;
using namespace fv::test;

namespace {

TEST(MarkerDistanceText, Table) {
    struct Case {
        int unit;
        double d, r;
        const char* text;
    };
    const Case cases[] = {
        {0, 0.5, 0.001, "500.00 m"},
        {0, 0.99999, 0.001, "999.99 m"},
        {0, 1.0, 0.001, "1.0000 km"},
        {0, 12.34567, 0.001, "12.3457 km"},
        {1, 0.1, 0.001, "328.1 ft"},
        {1, 1.0, 0.001, "3.281 kft"},
        {1, 1.0, 0.0005, "3.2808 kft"},
        {2, 1.0, 0.002, "0.621 mi"},
        {2, 1.0, 0.001, "0.6214 mi"},
        {7, 2.0, 0.001, "2.0000 km"},  // an unknown unit reads as metric
    };
    for (const Case& c : cases) EXPECT_EQ(markerDistanceText(c.unit, c.d, c.r), c.text) << c.unit << " " << c.d;
}

TEST(HoverTipText, RangePulseAndWavelength) {
    struct Case {
        float range;
        int pulse, wavelength;
        const char* text;
    };
    const Case cases[] = {
        {20.0f, 1000, 15500, "20.0km,1us,1550nm"},
        {0.5f, 2500, 13100, "500m,2.5us,1310nm"},
        {0.8f, 10, 8500, "0.8km,10ns,850nm"},
        {120.0f, 20000, 16250, "120.0km,20us,1625nm"},
        {0.7f, 100, 15500, "700m,100ns,1550nm"},  // 0.7f lies a hair below 0.7
        {0.29f, 100, 15500, "290m,100ns,1550nm"},
    };
    for (const Case& c : cases) {
        TraceParams p;
        p.rangeKm = c.range;
        p.pulseWidthNs = c.pulse;
        p.wavelength = c.wavelength;
        EXPECT_EQ(hoverTipText(p), c.text);
    }
}

// W = 1000 over 10 km: 100 pixels per km, one pixel per point.
class OverlayTest : public testing::Test {
protected:
    static constexpr int W = 1000, H = 500;
    MarkerDoc m;
    MarkerViewState state;
    TraceSlot* t = nullptr;

    void SetUp() override {
        t = &m.open(0, 1000, 0.01f, [](int j) { return -10.0f - 0.003f * float(j); });
        m.doc->kmPerDiv = 1;
        t->pixelsPerKm = 100;
        t->pixelsPerDb = 10;
    }
    std::vector<const DrawCall*> texts() {
        canvas = RecordingCanvas();
        drawMarkers(*m.doc, state, canvas, W, H);
        return canvas.ofKind(CallKind::Text);
    }
    RecordingCanvas canvas;
};

TEST_F(OverlayTest, LabelsSitBesideTheirLinesOnTheTopRow) {
    m.doc->markerA = 200;
    m.doc->markerB = 700;
    const auto labels = texts();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->text, "A 2.0000 km");  // the active marker first
    EXPECT_EQ(labels[0]->points[0], (Point{200, 0}));
    EXPECT_EQ(state.markerX[0], 200);
    // Measured with the label's font: the recording canvas gives 7 pixels a character.
    EXPECT_EQ(state.labelRect[0], (Rect{200, 0, 200 + 77, 16}));
    // B in the right half: its label ends left of its line.
    EXPECT_EQ(labels[1]->text, "B 7.0000 km");
    EXPECT_EQ(labels[1]->points[0], (Point{700 - 77 - 6, 0}));
    const auto lines = canvas.ofKind(CallKind::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->points[0], (Point{200, 1}));
    EXPECT_EQ(lines[0]->points[1], (Point{200, H - 1}));
    EXPECT_EQ(lines[0]->pen.width, 2);
}

TEST_F(OverlayTest, LabelsReadFromTheInstrumentsOriginWhileTheLinesStayOnTheAxis) {
    t->originKm = 0.5;  // a launch cable: what the instrument calls 0 lies 0.5 km along the trace
    m.doc->markerA = 200;
    m.doc->markerB = 700;
    const auto labels = texts();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->text, "A 1.5000 km");
    EXPECT_EQ(labels[1]->text, "B 6.5000 km");
    EXPECT_EQ(state.markerX[0], 200);
}

TEST_F(OverlayTest, MarkersTwentyPixelsApartPutTheOtherLabelOnTheSecondRow) {
    m.doc->markerA = 300;
    m.doc->markerB = 320;
    const auto labels = texts();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1]->points[0], (Point{319, 16}));
    EXPECT_EQ(state.labelRect[1].top, 16);
    const auto lines = canvas.ofKind(CallKind::Line);
    EXPECT_EQ(lines[1]->points[0], (Point{320, 16}));
}

TEST_F(OverlayTest, MarkersLeftOfTheWindowShowArrowsInTheCorner) {
    m.doc->viewStartKm = 5;
    m.doc->markerA = 100;
    m.doc->markerB = 200;
    const auto labels = texts();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->text, "A<- ");
    EXPECT_EQ(labels[0]->points[0], (Point{0, 0}));
    EXPECT_EQ(labels[1]->text, "B<- ");
    EXPECT_EQ(labels[1]->points[0], (Point{0, 16}));
    EXPECT_EQ(state.markerX[0], kMarkerLeftOfGraph);
    EXPECT_EQ(state.labelRect[1], (Rect{0, 16, 28, 32}));
    EXPECT_TRUE(canvas.ofKind(CallKind::Line).empty());
}

TEST_F(OverlayTest, MarkersRightOfTheWindowShowArrowsAtTheRightEdge) {
    m.doc->kmPerDiv = 0.5f;
    t->pixelsPerKm = 200;
    m.doc->activeMarker = 1;
    m.doc->markerA = 900;
    m.doc->markerB = 800;
    const auto labels = texts();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->text, "->B ");
    EXPECT_EQ(labels[0]->points[0], (Point{W - 28, 0}));
    EXPECT_EQ(labels[1]->text, "->A ");
    EXPECT_EQ(labels[1]->points[0], (Point{W - 28, 16}));
    EXPECT_EQ(state.markerX[1], kMarkerRightOfGraph);
    // With the active marker inside, the other's arrow keeps the top row.
    m.doc->markerB = 100;
    const auto again = texts();
    EXPECT_EQ(again[1]->points[0], (Point{W - 28, 0}));
}

// In a narrow window a label that would run past an edge is moved back inside it.
TEST_F(OverlayTest, LabelsStayInsideANarrowWindow) {
    constexpr int narrow = 120;
    m.doc->markerA = 55;   // left half: "A 550.00 m", 70 pixels, would end at 125
    m.doc->markerB = 110;  // right half: left of its line
    canvas = RecordingCanvas();
    drawMarkers(*m.doc, state, canvas, narrow, H);
    const auto labels = canvas.ofKind(CallKind::Text);
    ASSERT_EQ(labels.size(), 2u);
    ASSERT_EQ(labels[0]->text, "A 550.00 m");
    EXPECT_EQ(labels[0]->points[0], (Point{narrow - 70, 0}));
    EXPECT_EQ(state.labelRect[0].right, narrow);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(state.labelRect[i].left, 0) << i;
        EXPECT_LE(state.labelRect[i].right, narrow) << i;
    }
}

TEST_F(OverlayTest, AuxiliaryPointsAreCirclesAroundTheFittedLineEnds) {
    m.doc->markerA = 500;
    m.doc->auxMarkerMode = 1;
    int* P = m.doc->markerSets[0];
    P[0] = 400, P[1] = 480, P[2] = 520, P[3] = 600;
    canvas = RecordingCanvas();
    drawAuxiliaryPoints(*m.doc, state, canvas, W, H);
    const auto circles = canvas.ofKind(CallKind::Ellipse);
    ASSERT_EQ(circles.size(), 4u);
    // The fit of a straight trace runs through its points: y = H - (level + 50) x 10.
    const int y400 = H - int((-10.0f - 1.2f + 50) * 10);
    EXPECT_EQ(state.handlePoints[0].x, 400);
    EXPECT_NEAR(state.handlePoints[0].y, y400, 1);
    EXPECT_EQ(circles[0]->rect, (Rect{400 - 4, state.handlePoints[0].y - 4, 404, state.handlePoints[0].y + 4}));
    EXPECT_EQ(canvas.ofKind(CallKind::Line).size(), 2u);
    // The three-point mode: P0, P1 and the peak.
    m.doc->auxMarkerMode = 2;
    P[4] = 510;
    state.reflHandleDrag = true;
    state.selectedHandle = 4;
    canvas = RecordingCanvas();
    drawAuxiliaryPoints(*m.doc, state, canvas, W, H);
    const auto three = canvas.ofKind(CallKind::Ellipse);
    ASSERT_EQ(three.size(), 4u);  // three, then the held one again in black
    EXPECT_EQ(three[3]->brush.colour, (Rgb{0, 0, 0}));
    EXPECT_NEAR(state.handlePoints[4].x, 510, 1);  // truncated: 5.1 km is just below in float
    EXPECT_EQ(canvas.ofKind(CallKind::Line).size(), 1u);
}

}  // namespace
