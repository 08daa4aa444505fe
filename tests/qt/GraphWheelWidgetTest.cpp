// The graph's wheel and pointer reading as a widget: wheel zoom at the pointer on both axes,
// Shift+wheel scrolling, the scroll bars and the caption following, the reading under the
// pointer, and the values at the grid lines painted with the real font. Renders a PNG.

#include "display/AxisLabels.h"
#include "display/GraphPainter.h"
#include "display/GraphWindow.h"
#include "display/MarkerOverlay.h"
#include "display/PointerReadout.h"
#include "display/qt/TraceShowView.h"
#include "document/DocumentView.h"
#include "platform/QtCanvas.h"
#include "platform/QtPrompts.h"
#include "support/ImagePixel.h"
#include "support/MarkerFixture.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace fv;
using namespace fv::test;

namespace {

class GraphWheelWidget : public testing::Test {
protected:
    MarkerDoc m;
    QMdiArea mdi;
    QMdiSubWindow* frame = nullptr;
    CTraceShowView* view = nullptr;

    // 10 km: 2000 points 5 m apart, falling 0.3 dB/km from -5 dB, floor -40 dB; the graph in
    // a child window, so that its caption shows.
    void SetUp() override {
        TraceSlot& t = m.open(0, 2000, 0.005f, [](int j) { return -5.0f - 0.0015f * float(j); });
        t.levelFloor = -40;
        t.originKm = 0.5;
        view = new CTraceShowView(*m.doc);
        frame = mdi.addSubWindow(view);
        mdi.resize(900, 560);
        mdi.show();
        frame->showMaximized();
        view->onInitialUpdate();
        QApplication::processEvents();
        paint();
    }
    QWidget* area() { return view->graphArea(); }
    int W() { return area()->width(); }
    int H() { return area()->height(); }
    const QImage& paint() {
        area()->repaint();
        return view->lastFrame();
    }
    void wheel(QPoint pos, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent e(pos, area()->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(area(), &e);
        paint();
    }
    void setDistanceWindow(int32_t fixed, float startKm) {
        m.doc->kmPerDivFixed = fixed;
        m.doc->kmPerDiv = float(fixed / 100000.0);
        m.doc->viewStartKm = startKm;
        m.doc->zoomedH = 1;
        paint();
    }
    double kmAt(int x) { return m.doc->viewStartKm + 10.0 * m.doc->kmPerDiv * x / W(); }
    double dbAt(int y) { return m.doc->viewStartDb + 10.0 * m.doc->dbPerDiv * (H() - y) / H(); }
    void expectBarsFollow() {
        const ScrollBars bars = syncScrollBars(*m.doc).value();
        EXPECT_EQ(view->horizontalBar()->pageStep(), std::max(1, bars.horizontal.page));
        EXPECT_EQ(view->horizontalBar()->value(), bars.horizontal.position);
        EXPECT_EQ(view->verticalBar()->pageStep(), std::max(1, bars.vertical.page));
        EXPECT_EQ(view->verticalBar()->value(), bars.vertical.position);
    }
};

struct PointCase {
    const char* name;
    int32_t fromFixed;  // 0: the whole trace
    float fromStartKm;
    int point;          // the pointer stands on this point's pixel
    int notches;
    int32_t toFixed;
};
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class WheelAtAPoint : public GraphWheelWidget, public testing::WithParamInterface<PointCase> {};

TEST_P(WheelAtAPoint, KeepsThePointUnderThePointerAndTheCaptionOnAStep) {
    const PointCase& c = GetParam();
    if (c.fromFixed != 0) setDistanceWindow(c.fromFixed, c.fromStartKm);
    const int x = markerPixelRounded(*m.doc, c.point);
    ASSERT_GT(x, 0);
    ASSERT_LT(x, W());
    const int before = pointUnderColumn(*m.doc, x, W());
    const double km = kmAt(x);
    wheel(QPoint(x, H() / 2), QPoint(0, 120 * c.notches));
    EXPECT_EQ(m.doc->kmPerDivFixed, c.toFixed);
    EXPECT_NEAR(kmAt(x), km, 0.5 * 10.0 * m.doc->kmPerDiv / W());
    // The same point under the pointer, drawn on the pointer's pixel.
    EXPECT_EQ(pointUnderColumn(*m.doc, x, W()), before);
    EXPECT_NEAR(markerPixelRounded(*m.doc, before), x, 1);
    EXPECT_EQ(frame->windowTitle(),
              toQString(formatGraphCaption(0, float(c.toFixed / 100000.0), m.doc->dbPerDiv)));
    expectBarsFollow();
}

// From 50 m per division at 4 km: points 800 to 900, about 9 pixels apart on a graph about
// 880 pixels wide.
INSTANTIATE_TEST_SUITE_P(
    Table, WheelAtAPoint,
    testing::Values(PointCase{"InOneNotch", 5000, 4, 850, 1, 4000},
                    PointCase{"InThreeNotches", 5000, 4, 820, 3, 2000},
                    PointCase{"InNearTheLeftEdge", 5000, 4, 802, 2, 3000},
                    PointCase{"OutOneNotch", 5000, 4, 880, -1, 10000},
                    PointCase{"OutNearTheRightEdge", 5000, 4, 895, -1, 10000}),
    [](const testing::TestParamInfo<PointCase>& i) { return std::string(i.param.name); });

TEST_F(GraphWheelWidget, CtrlWheelZoomsTheLevelsAtThePointer) {
    const int y = H() / 4;
    const double db = dbAt(y);
    const float km = m.doc->kmPerDiv;
    wheel(QPoint(W() / 2, y), QPoint(0, 240), Qt::ControlModifier);
    EXPECT_EQ(m.doc->dbPerDivFixed, 300);
    EXPECT_EQ(m.doc->kmPerDiv, km);
    EXPECT_NEAR(dbAt(y), db, 0.5 * 10.0 * m.doc->dbPerDiv / H());
    EXPECT_EQ(frame->windowTitle(), toQString(formatGraphCaption(0, km, 3.0f)));
    expectBarsFollow();
}

TEST_F(GraphWheelWidget, ShiftWheelAndASidewaysWheelScrollAlongTheTrace) {
    setDistanceWindow(10000, 4);  // 100 m per division
    wheel(QPoint(100, 100), QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(m.doc->viewStartKm, 4.2f);
    expectBarsFollow();
    wheel(QPoint(100, 100), QPoint(240, 0));  // a tilted wheel, or Shift turned sideways
    EXPECT_FLOAT_EQ(m.doc->viewStartKm, 3.8f);
    expectBarsFollow();
    EXPECT_EQ(m.doc->kmPerDivFixed, 10000);
}

TEST_F(GraphWheelWidget, HalfNotchesAddUp) {
    const float whole = m.doc->kmPerDiv;
    wheel(QPoint(W() / 2, 100), QPoint(0, 60));
    EXPECT_EQ(m.doc->kmPerDiv, whole);
    wheel(QPoint(W() / 2, 100), QPoint(0, 60));
    EXPECT_EQ(m.doc->kmPerDivFixed, 90000);
    EXPECT_EQ(m.doc->kmPerDiv, 0.9f);
}

TEST_F(GraphWheelWidget, TheReadingFollowsThePointerAndClearsWhenItLeaves) {
    std::vector<QString> shown;
    QObject::connect(view, &CTraceShowView::readoutChanged, [&](const QString& s) { shown.push_back(s); });
    QTest::mouseMove(area(), QPoint(300, 100));
    const QString reading = toQString(pointerReadoutText(*m.doc, 300, W()));
    EXPECT_FALSE(reading.isEmpty());
    EXPECT_EQ(view->readout(), reading);
    QTest::mouseMove(area(), QPoint(300, 200));  // the same column: nothing new to show
    EXPECT_EQ(shown.size(), 1u);
    // The wheel keeps the point under the pointer; the length unit changes the reading.
    wheel(QPoint(300, 200), QPoint(0, 120));
    m.doc->lengthUnit = 2;
    m.doc->updateAllViews(nullptr, kHintLengthUnit);
    EXPECT_EQ(view->readout(), toQString(pointerReadoutText(*m.doc, 300, W())));
    EXPECT_TRUE(view->readout().endsWith(" dB"));
    EXPECT_NE(view->readout().indexOf(" mi "), -1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(area(), &leave);
    EXPECT_EQ(view->readout(), "");
    EXPECT_EQ(shown.back(), "");
}

// The graph painted with and without the values, with the real font: every pixel the plain
// layer has in the trace's colour or the grid's is the same with the values, and every pixel
// the values add lies inside a label's measured box.
TEST_F(GraphWheelWidget, TheValuesSitInsideTheFrameAndMoveNothing) {
    setDistanceWindow(20000, 2.5f);
    m.doc->dbPerDiv = 2;
    m.doc->viewStartDb = 20;
    const QImage shown = paint();
    shown.save(QString(FIBROVUE_BUILD_DIR) + "/graph-axis-labels.png");
    const int w = W(), h = H();
    auto layer = [&](bool labels) {
        QImage image(w, h, QImage::Format_RGB32);
        QtCanvas canvas(image);
        BackgroundStyle style;
        style.axisLabels = labels;
        drawBackgroundLayer(*m.doc, canvas, w, h, style);
        return image;
    };
    const QImage plain = layer(false), labelled = layer(true);
    QImage measure(8, 8, QImage::Format_RGB32);
    QtCanvas metrics(measure);
    const AxisLabelSet set = axisLabels(*m.doc, metrics, w, h);
    ASSERT_EQ(set.distance.size(), 10u);
    ASSERT_EQ(set.level.size(), 9u);
    auto inLabel = [&](int x, int y) {
        for (const auto* labels : {&set.distance, &set.level})
            for (const AxisLabel& l : *labels)
                if (x >= l.box.left && x < l.box.right && y >= l.box.top && y < l.box.bottom) return true;
        return false;
    };
    const Rgb trace = m.doc->currentTrace().displayColour;
    int added = 0, tracePixels = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb p = at(plain, x, y), q = at(labelled, x, y);
            if (p == trace || p == kGridColour) {
                tracePixels += p == trace;
                EXPECT_EQ(q, p) << x << "," << y;
            } else if (!(p == q)) {
                ++added;
                EXPECT_TRUE(inLabel(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(tracePixels, w);
    EXPECT_GT(added, 19 * 20);  // some ink for every label
    // What the widget shows is the labelled layer under the overlay.
    for (const AxisLabel& l : set.level) EXPECT_EQ(shown.pixel(l.at.x, l.at.y), labelled.pixel(l.at.x, l.at.y));
}

}  // namespace
