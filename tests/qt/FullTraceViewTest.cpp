// The overview widget driven with pointer events: the drags change the graph's window and
// tell the other views, a drag repaints only the overlay, cursors over the handles, the
// right press, and what reaches the screen.

#include "display/qt/FullTraceView.h"

#include "support/HandTraces.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace fv;
using namespace fv::test;

namespace {

constexpr int W = 200, H = 100;  // 20 pixels per km and 2 per dB for the 10 km hand trace

class FullTraceViewTest : public testing::Test {
protected:
    HandDoc hd;
    CQUARLODoc& doc = *hd.doc;
    std::unique_ptr<CTraceFullView> view;
    std::unique_ptr<HintRecorder> others;

    void SetUp() override {
        view = std::make_unique<CTraceFullView>(doc);
        view->resize(W, H);
        view->show();
        QApplication::processEvents();
        view->onInitialUpdate();
        others = std::make_unique<HintRecorder>(doc);
    }
    void TearDown() override {
        others.reset();
        view.reset();
    }
    void press(QPoint p) { QTest::mousePress(view.get(), Qt::LeftButton, {}, p); }
    void move(QPoint p) { QTest::mouseMove(view.get(), p); }
    void release(QPoint p) { QTest::mouseRelease(view.get(), Qt::LeftButton, {}, p); }
    void zoomTo(float kmPerDiv, float dbPerDiv, float startKm, float startDb) {
        doc.kmPerDiv = kmPerDiv;
        doc.dbPerDiv = dbPerDiv;
        doc.viewStartKm = startKm;
        doc.viewStartDb = startDb;
        doc.zoomedH = doc.zoomedV = 1;
        view->onUpdate(nullptr, kHintRedraw);
        QApplication::processEvents();
    }
    static int countColour(const QImage& img, QRgb c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xffffff) == (c & 0xffffff);
        return n;
    }
};

TEST_F(FullTraceViewTest, DrawingANewRectangleZoomsTheGraphAndTellsTheOtherViews) {
    hd.open(0, "a.sor");
    press({20, 20});
    move({40, 40});
    move({60, 60});
    release({60, 60});
    EXPECT_NEAR(doc.kmPerDiv, 0.2, 1e-4);
    EXPECT_NEAR(doc.viewStartKm, 1.0, 1e-4);
    EXPECT_NEAR(doc.dbPerDiv, 2, 1e-4);
    EXPECT_NEAR(doc.viewStartDb, 20, 1e-4);
    EXPECT_EQ(doc.zoomedH, 1);
    EXPECT_EQ(doc.zoomedV, 1);
    ASSERT_EQ(others->hints, std::vector<int>{kHintRedraw});
    EXPECT_EQ(others->senders[0], view.get());
    EXPECT_EQ(view->interaction().action, OverviewInteraction::None);

    // The rectangle now stands for the new window: 1..3 km, 20..40 dB.
    const QImage frame = view->grab().toImage();
    EXPECT_EQ(frame.pixel(20, 30) & 0xffffff, 0u);   // its left edge, black
    EXPECT_EQ(frame.pixel(30, 20) & 0xffffff, 0u);   // its top edge
    EXPECT_EQ(frame.pixel(16, 16) & 0xffffff, 0u);   // inside the filled top-left handle {15, 15, 19, 19}
}

TEST_F(FullTraceViewTest, ADragRepaintsOnlyTheOverlay) {
    hd.open(0, "a.sor");
    view->repaint();
    const int before = view->traceLayerRedraws();
    press({20, 20});
    for (int i = 1; i <= 10; ++i) move({20 + 6 * i, 20 + 5 * i});
    EXPECT_EQ(view->traceLayerRedraws(), before);
    // The dotted outline of the new rectangle is on screen: every other pixel of its top.
    view->redrawTrace = false;
    const QImage frame = view->composeFrame();
    view->redrawTrace = true;
    EXPECT_EQ(view->traceLayerRedraws(), before);
    int dots = 0;
    for (int x = 20; x < 80; ++x) dots += frame.pixel(x, 20) == qRgb(30, 30, 30);
    EXPECT_NEAR(dots, 30, 2);
    release({80, 70});
    // The new window is painted in full, the trace layer included.
    view->repaint();
    EXPECT_GT(view->traceLayerRedraws(), before);
}

TEST_F(FullTraceViewTest, HintsOfScrollingAndMarkersKeepTheTraceLayer) {
    hd.open(0, "a.sor");
    view->repaint();
    const int before = view->traceLayerRedraws();
    doc.markerA = 60;
    view->onUpdate(nullptr, kHintMarkerMoved);
    view->onUpdate(nullptr, kHintScrolled);
    EXPECT_EQ(view->traceLayerRedraws(), before);
    // The marker moved on screen all the same: a black line at 7.5 km.
    const QImage frame = view->grab().toImage();
    EXPECT_EQ(frame.pixel(150, 60) & 0xffffff, 0u);
    view->onUpdate(nullptr, kHintTracesChanged);
    view->repaint();
    EXPECT_GT(view->traceLayerRedraws(), before);
}

TEST_F(FullTraceViewTest, ScreenShowsTraceMarkersAndLabels) {
    TraceSlot& t = hd.open(3, "a.sor");
    doc.activeMarker = 0;
    const QImage frame = view->grab().toImage();
    const QRgb colour = qRgb(t.colour.r, t.colour.g, t.colour.b);
    EXPECT_GT(countColour(frame, colour), 150);  // a line across the view
    // Point 32 at 4 km: 36.8 dB above the floor, 74 pixels up.
    EXPECT_EQ(frame.pixel(80, 26) & 0xffffff, colour & 0xffffff);
    EXPECT_GT(countColour(frame, qRgb(0, 64, 128)), 10);  // the active label's background
    EXPECT_EQ(frame.pixel(50, 90) & 0xffffff, 0u);         // marker A at 2.5 km
}

TEST_F(FullTraceViewTest, CursorsFollowTheRectangleAndItsHandles) {
    hd.open(0, "a.sor");
    zoomTo(0.2f, 2, 2.0f, 20);  // {40, 20, 80, 60}
    view->repaint();
    struct Case {
        QPoint p;
        Qt::CursorShape shape;
    } cases[] = {
        {{60, 40}, Qt::SizeAllCursor},   {{60, 16}, Qt::SizeVerCursor},  {{60, 62}, Qt::SizeVerCursor},
        {{82, 38}, Qt::SizeHorCursor},   {{37, 38}, Qt::SizeHorCursor},  {{37, 17}, Qt::SizeFDiagCursor},
        {{82, 62}, Qt::SizeFDiagCursor}, {{82, 17}, Qt::SizeBDiagCursor}, {{37, 62}, Qt::SizeBDiagCursor},
        {{150, 90}, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        move(c.p);
        EXPECT_EQ(view->cursor().shape(), c.shape) << c.p.x() << "," << c.p.y();
    }
}

TEST_F(FullTraceViewTest, MovingTheRectangleWithARightPressInBetween) {
    hd.open(0, "a.sor");
    zoomTo(0.2f, 2, 2.0f, 20);
    view->repaint();
    press({50, 40});
    EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor);
    move({70, 40});
    QTest::mousePress(view.get(), Qt::RightButton, {}, {70, 40});
    move({190, 95});  // the pointer was let go: no longer follows
    release({190, 95});
    EXPECT_NEAR(doc.viewStartKm, 60 * 9.875 / 200, 1e-4);
    EXPECT_NEAR(doc.viewStartDb, 20, 1e-4);
    EXPECT_NEAR(doc.kmPerDiv, 0.2, 1e-6);
    EXPECT_EQ(others->hints, std::vector<int>{kHintRedraw});
}

TEST_F(FullTraceViewTest, PressesWithoutATraceChangeNothing) {
    const float km = doc.kmPerDiv, start = doc.viewStartKm;
    press({10, 10});
    move({150, 80});
    release({150, 80});
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, {30, 30});
    EXPECT_TRUE(others->hints.empty());
    EXPECT_EQ(doc.kmPerDiv, km);
    EXPECT_EQ(doc.viewStartKm, start);
    // Only the background: white all over.
    const QImage frame = view->grab().toImage();
    EXPECT_EQ(countColour(frame, qRgb(255, 255, 255)), W * H);
}

TEST_F(FullTraceViewTest, RandomPointerStormKeepsTheWindowValid) {
    TraceSlot& t = hd.open(0, "a.sor", 2, 0.5f);  // a 2-point trace, 1 km long
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> coord(-60, 260);
    std::uniform_int_distribution<int> kind(0, 5);
    for (int i = 0; i < 2000; ++i) {
        const QPoint p(coord(rng), coord(rng) / 2);
        switch (kind(rng)) {
            case 0: press(p); break;
            case 1: case 2: move(p); break;
            case 3: release(p); break;
            case 4: QTest::mousePress(view.get(), Qt::RightButton, {}, p); QTest::mouseRelease(view.get(), Qt::RightButton, {}, p); break;
            default: QTest::mouseDClick(view.get(), Qt::LeftButton, {}, p); break;
        }
        // Within one pixel of the overview: a moved rectangle is placed by whole pixels.
        const double L = t.totalLengthKm, pixelKm = L / W, pixelDb = 50.0 / H;
        ASSERT_TRUE(std::isfinite(doc.viewStartKm) && std::isfinite(doc.viewStartDb)) << i;
        ASSERT_GE(doc.viewStartKm, 0.0f) << i;
        ASSERT_GT(doc.kmPerDiv, 0.0f) << i;
        ASSERT_LE(doc.viewStartKm + 10 * double(doc.kmPerDiv), L + pixelKm) << i;
        ASSERT_GE(doc.viewStartDb, 0.0f) << i;
        ASSERT_LE(doc.viewStartDb + 10 * double(doc.dbPerDiv), 50 + pixelDb) << i;
    }
}

}  // namespace
