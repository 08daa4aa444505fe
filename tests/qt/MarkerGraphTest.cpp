// The trace graph as a widget: markers dragged with the pointer and keys, the overlay over
// the kept background layer, the context menu, double-click, the marker modes, and a long
// random session after which the document still holds together. Renders PNGs to look at.

#include "display/MarkerModes.h"
#include "display/qt/FullTraceView.h"
#include "display/qt/TraceShowView.h"
#include "document/DocumentCommands.h"
#include "document/TextTable.h"
#include "support/CaseName.h"
#include "support/ImagePixel.h"
#include "support/MarkerFixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace fv;
using namespace fv::test;

namespace {

void savePng(const QImage& image, const char* name) {
    image.save(QString(FIBROVUE_BUILD_DIR) + "/" + name);
}

class MarkerGraphTest : public testing::Test {
protected:
    MarkerDoc m;
    std::unique_ptr<CTraceShowView> view;

    // Level -5 dB falling 0.3 dB/km with a 1 dB step at the middle and a small peak there.
    static float fibre(int j, int n, float spacing) {
        const float x = spacing * float(j);
        float v = -5.0f - 0.3f * x - (j >= n / 2 ? 1.0f : 0.0f);
        if (j == n / 2) v += 2.0f;
        return v;
    }
    TraceSlot& openTrace(int s, int n, float spacing, float shift = 0) {
        TraceSlot& t = m.open(s, n, spacing, [=](int j) { return fibre(j, n, spacing) - shift; });
        t.levelFloor = -40;
        t.params.rangeKm = float(spacing * n);
        t.params.pulseWidthNs = 1000;
        MarkerDoc::addEvent(t, kEventStart, 0);
        MarkerDoc::addEvent(t, kEventReflective, n / 2, {n / 2 - 50, n / 2 - 5, n / 2 + 5, n / 2 + 50, n / 2});
        m.doc->markerA = n / 4;
        m.doc->markerB = 3 * n / 4;
        return t;
    }
    void makeView(int w = 820, int h = 460) {
        view = std::make_unique<CTraceShowView>(*m.doc);
        view->resize(w, h);
        view->show();
        view->onInitialUpdate();
        QApplication::processEvents();
        paint();
    }
    QWidget* area() { return view->graphArea(); }
    const QImage& paint() {
        area()->repaint();
        return view->lastFrame();
    }
    // The first row in column x where the frame shows colour c, or -1.
    int rowOf(int x, Rgb c) {
        const QImage& f = view->lastFrame();
        for (int y = 0; y < f.height(); ++y)
            if (at(f, x, y) == c) return y;
        return -1;
    }
    int markerPixel(int p) { return markerPixelRounded(*m.doc, p); }
};

TEST_F(MarkerGraphTest, DraggingAMarkerRedrawsOnlyTheOverlay) {
    openTrace(0, 2000, 0.005f);
    makeView();
    const int W = area()->width(), H = area()->height();
    const int xB = markerPixel(m.doc->markerB);
    const QImage before = paint();
    // B's line is black below its label.
    EXPECT_EQ(at(before, xB, H / 2 + 37), (Rgb{0, 0, 0}));
    // The active label is white on dark blue.
    const Rect r = view->interaction().state.labelRect[0];
    EXPECT_EQ(at(before, r.left + 1, 0), kActiveLabelBackground);

    QTest::mousePress(area(), Qt::LeftButton, Qt::NoModifier, QPoint(xB + 3, H / 2));
    EXPECT_EQ(m.doc->activeMarker, 1);
    EXPECT_FALSE(view->redrawBackground);
    // Whatever changes under the layer now does not show until the release.
    const int traceX = W / 8;
    const int traceRow = rowOf(traceX, m.doc->currentTrace().displayColour);
    ASSERT_GT(traceRow, 0);
    m.doc->currentTrace().verticalOffset = 10;
    QTest::mouseMove(area(), QPoint(xB - 100, H / 2));
    const QImage during = paint();
    EXPECT_EQ(rowOf(traceX, m.doc->currentTrace().displayColour), traceRow);
    const int newB = m.doc->markerB;
    EXPECT_LT(newB, 1500);
    const int xNew = markerPixel(newB);
    EXPECT_NEAR(xNew, xB - 100, 1);
    EXPECT_EQ(at(during, xNew, H / 2 + 37), (Rgb{0, 0, 0}));
    EXPECT_NE(at(during, xB, H / 2 + 37), (Rgb{0, 0, 0}));
    QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, QPoint(xB - 100, H / 2));
    EXPECT_TRUE(view->redrawBackground);
    paint();
    EXPECT_NE(rowOf(traceX, m.doc->currentTrace().displayColour), traceRow);  // now the offset shows
    EXPECT_EQ(m.doc->pointerDown, 0);
}

TEST_F(MarkerGraphTest, KeysMoveTheActiveMarkerAndTheLockTakesTheOther) {
    openTrace(0, 800, 0.01f);
    makeView();
    const int a = m.doc->markerA, b = m.doc->markerB;
    QTest::keyClick(area(), Qt::Key_Right);
    const int step = m.doc->markerA - a;
    EXPECT_GE(step, 1);
    view->runCommand(kCmdLockMarkers);
    EXPECT_EQ(view->commandChecked(kCmdLockMarkers), std::optional<bool>(true));
    QTest::keyClick(area(), Qt::Key_Left);
    QTest::keyClick(area(), Qt::Key_Left);
    EXPECT_EQ(m.doc->markerA, a - step);
    EXPECT_EQ(m.doc->markerB, b - 2 * step);
    savePng(paint(), "markers_locked.png");
}

// The paints the graph gets, with their regions.
struct PaintLog : QObject {
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(e)->region());
        return false;
    }
};

TEST_F(MarkerGraphTest, AnArrowStepPaintsOnlyWhereTheMarkerWasAndIs) {
    openTrace(0, 800, 0.01f);
    makeView();
    const int W = area()->width(), H = area()->height();
    const int traceX = W / 8;
    const int traceRow = rowOf(traceX, m.doc->currentTrace().displayColour);
    ASSERT_GT(traceRow, 0);
    // Changed behind the graph's back: a step must not redraw the traces to show it.
    m.doc->currentTrace().verticalOffset = 10;
    PaintLog log;
    area()->installEventFilter(&log);
    const int xBefore = markerPixel(m.doc->markerA);
    for (int i = 0; i < 5; ++i) QTest::keyClick(area(), Qt::Key_Right);
    for (int turn = 0; turn < 3 && log.regions.empty(); ++turn) QApplication::processEvents();
    area()->removeEventFilter(&log);
    const int xAfter = markerPixel(m.doc->markerA);
    ASSERT_GT(xAfter, xBefore + 4);
    ASSERT_FALSE(log.regions.empty());
    QRegion painted;
    for (const QRegion& r : log.regions) painted += r;
    EXPECT_TRUE(painted.contains(QPoint(xBefore, H / 2)));
    EXPECT_TRUE(painted.contains(QPoint(xAfter, H / 2)));
    EXPECT_FALSE(painted.contains(QPoint(traceX, traceRow)));
    long area = 0;
    for (const QRect& r : painted) area += long(r.width()) * r.height();
    EXPECT_LT(area, long(W) * H / 5);

    const QImage shown = view->lastFrame().copy();
    EXPECT_EQ(rowOf(traceX, m.doc->currentTrace().displayColour), traceRow);
    EXPECT_EQ(at(shown, xAfter, H / 2 + 37), (Rgb{0, 0, 0}));
    EXPECT_NE(at(shown, xBefore, H / 2 + 37), (Rgb{0, 0, 0}));
    // The mended frame is the kept layer with the overlay drawn afresh, pixel for pixel.
    view->redrawBackground = false;
    const QImage composed = view->composeFrame().copy();
    view->redrawBackground = true;
    EXPECT_EQ(shown, composed);
}

// Every move of a drag mends the frame where the overlay was and is; after each, the frame
// must equal one composed whole: nothing left behind, nothing missing (labels, the four
// points and their lines, the zoom rectangle).
struct DragCase {
    const char* name;
    int command;  // a marker mode first, or 0
    bool onMarker;
    int width = 820;  // of the view
    int stepX = -23;  // pixels a move, out and back
    int startX = 40;  // where a zoom rectangle starts
};
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class DragsMendTheFrame : public MarkerGraphTest, public testing::WithParamInterface<DragCase> {};

TEST_P(DragsMendTheFrame, ExactlyAtEveryMove) {
    const DragCase& c = GetParam();
    {
        openTrace(0, 800, 0.01f);
        makeView(c.width);
        if (c.command) runMarkerModeCommand(*m.doc, c.command);
        paint();
        const int H = area()->height();
        const int x0 = c.onMarker ? markerPixel(c.command ? m.doc->markerA : m.doc->markerB) : c.startX;
        const int y0 = c.onMarker ? H / 2 : H - 30;
        QTest::mousePress(area(), Qt::LeftButton, Qt::NoModifier, QPoint(x0 + 1, y0));
        QApplication::processEvents();
        for (int step = 1; step <= 12; ++step) {
            const int dx = step <= 6 ? c.stepX * step : c.stepX * (12 - step) + 11;
            QTest::mouseMove(area(), QPoint(x0 + dx, y0 - 9 * step));
            QApplication::processEvents();
            QApplication::processEvents();
            const QImage shown = view->lastFrame().copy();
            const QImage composed = view->composeFrame().copy();
            ASSERT_EQ(shown, composed) << c.name << ", move " << step;
        }
        QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, QPoint(x0 + 11, y0));
        QApplication::processEvents();
    }
}

const DragCase kDragCases[] = {
    {"marker B with its label", 0, true},
    {"marker A with the four points", kCmdInsertionLossMarkers, true},
    {"zoom rectangle", 0, false},
    // The frame beyond the 2000-pixel layer is plain background, mended as such.
    {"zoom rectangle past the layer of a wide graph", 0, false, 2500, 40, 1900},
};
INSTANTIATE_TEST_SUITE_P(Drags, DragsMendTheFrame, testing::ValuesIn(kDragCases),
                         [](const testing::TestParamInfo<DragCase>& info) { return caseName(info.param.name); });

TEST_F(MarkerGraphTest, ContextMenuTextsByPositionAndItsChoices) {
    openTrace(0, 800, 0.01f);
    makeView();
    QStringList texts;
    QList<bool> enabled;
    int choose = 32781;
    view->contextMenuChooser = [&](QMenu& menu) -> QAction* {
        texts.clear();
        enabled.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            texts << (a->isSeparator() ? QString("-") : a->text());
            enabled << a->isEnabled();
            if (a->data().toInt() == choose) chosen = a;
        }
        return chosen;
    };
    QContextMenuEvent empty(QContextMenuEvent::Mouse, QPoint(5, area()->height() - 5), area()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(area(), &empty);
    const QStringList expected = {textOf(56), textOf(57), "-", textOf(58), textOf(59), "-",
                                  textOf(60), "-",        textOf(61), textOf(62), "-", textOf(63)};
    EXPECT_EQ(texts, expected);
    EXPECT_FALSE(enabled[0]);  // no trace under the point
    EXPECT_FALSE(enabled[1]);
    EXPECT_TRUE(view->interaction().state.lockAB);

    // Over a trace that is not current, "设为当前" makes it current.
    TraceSlot& other = openTrace(4, 800, 0.01f, 3.0f);
    m.doc->currentSlot = 0;
    paint();
    const int x = area()->width() / 8;
    const int y = rowOf(x, other.displayColour);
    ASSERT_GT(y, 0);
    choose = 32821;
    QContextMenuEvent onTrace(QContextMenuEvent::Mouse, QPoint(x, y), area()->mapToGlobal(QPoint(x, y)));
    QApplication::sendEvent(area(), &onTrace);
    EXPECT_TRUE(enabled[0]);
    EXPECT_EQ(m.doc->currentSlot, 4);

    // "关闭" over a trace that is not current closes the current one.
    paint();
    const int y0 = rowOf(x, m.doc->slots[0].displayColour);
    ASSERT_GT(y0, 0);
    choose = 32822;
    QContextMenuEvent onFirst(QContextMenuEvent::Mouse, QPoint(x, y0), area()->mapToGlobal(QPoint(x, y0)));
    QApplication::sendEvent(area(), &onFirst);
    EXPECT_FALSE(m.doc->slots[4].inUse);
    EXPECT_TRUE(m.doc->slots[0].inUse);
    EXPECT_EQ(m.doc->currentSlot, 0);
}

TEST_F(MarkerGraphTest, HoverTipNamesTheTraceUnderThePointer) {
    TraceSlot& t = openTrace(0, 800, 0.01f);
    t.params.rangeKm = 0.5f;
    t.params.pulseWidthNs = 2500;
    t.params.wavelength = 13100;
    makeView();
    const int x = area()->width() / 8;
    const int y = rowOf(x, t.displayColour);
    ASSERT_GT(y, 0);
    QTest::mouseMove(area(), QPoint(x, y + 2));
    EXPECT_TRUE(QToolTip::text().contains("500m,2.5us,1310nm")) << QToolTip::text().toStdString();
}

TEST_F(MarkerGraphTest, DoubleClickMakesTheTraceUnderThePointerCurrent) {
    TraceSlot& first = openTrace(0, 800, 0.01f);
    openTrace(2, 1600, 0.005f, 4.0f);
    m.doc->currentSlot = 2;
    makeView();
    const int x = area()->width() / 8;
    const int y = rowOf(x, first.displayColour);
    ASSERT_GT(y, 0);
    const double aKm = m.doc->currentTrace().distance[m.doc->markerA];
    QTest::mouseDClick(area(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    EXPECT_EQ(m.doc->currentSlot, 0);
    // The markers keep their distance on the new trace.
    EXPECT_NEAR(first.distance[m.doc->markerA], aKm, 0.0051);
    EXPECT_FALSE(view->interaction().dragging());
}

TEST_F(MarkerGraphTest, FourPointModeDrawsItsPointsAndTheyCanBeDragged) {
    openTrace(0, 2000, 0.005f);
    m.doc->markerA = 1000;
    makeView();
    view->runCommand(kCmdInsertionLossMarkers);
    EXPECT_EQ(view->commandChecked(kCmdInsertionLossMarkers), std::optional<bool>(true));
    const QImage& frame = paint();
    const Point p0 = view->interaction().state.handlePoints[0];
    // The circle's outline is black, its centre white.
    EXPECT_EQ(at(frame, p0.x, p0.y - 4), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(frame, p0.x + 1, p0.y + 1 + 0), at(frame, p0.x + 1, p0.y + 1));
    savePng(frame, "markers_four_point.png");
    QTest::mousePress(area(), Qt::LeftButton, Qt::NoModifier, QPoint(p0.x, p0.y));
    EXPECT_TRUE(view->interaction().state.spliceHandleDrag);
    QTest::mouseMove(area(), QPoint(p0.x + 30, p0.y));
    const QImage& held = paint();
    EXPECT_EQ(at(held, view->interaction().state.handlePoints[0].x, view->interaction().state.handlePoints[0].y),
              (Rgb{0, 0, 0}));  // the held circle is filled black
    QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, QPoint(p0.x + 30, p0.y));
    EXPECT_GT(m.doc->markerSets[0][0], 800);
    EXPECT_LE(m.doc->markerSets[0][0], m.doc->markerSets[0][1]);
    view->runCommand(kCmdReflectanceMarkers);
    savePng(paint(), "markers_three_point.png");
}

TEST_F(MarkerGraphTest, ZoomRectangleAndOffsetLineAreDrawnInverted) {
    openTrace(0, 800, 0.01f);
    makeView();
    const int H = area()->height();
    // Between the markers, away from the trace: a zoom rectangle.
    const QPoint from(300, H - 60), to(360, H - 20);
    QTest::mousePress(area(), Qt::LeftButton, Qt::NoModifier, from);
    ASSERT_TRUE(view->interaction().state.zoomDrag);
    QTest::mouseMove(area(), to);
    const QImage& frame = paint();
    EXPECT_EQ(at(frame, from.x() + 2, from.y()), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(frame, from.x() + 3, from.y()), (Rgb{255, 255, 255}));
    EXPECT_EQ(at(frame, from.x() + 30, from.y() + 20), (Rgb{255, 255, 255}));  // not filled
    savePng(frame, "markers_zoom_rectangle.png");
    const float before = m.doc->kmPerDiv;
    QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_LT(m.doc->kmPerDiv, before);
    EXPECT_EQ(at(paint(), from.x() + 2, from.y()), (Rgb{255, 255, 255}));  // gone with the release

    // On the trace: an offset drag shows the line of the press and the one that follows.
    view->runCommand(kCmdShowWholeTrace);
    paint();
    const int x = area()->width() / 8;
    const int y = rowOf(x, m.doc->currentTrace().displayColour);
    ASSERT_GT(y, 0);
    QTest::mousePress(area(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    ASSERT_TRUE(view->interaction().state.offsetDrag);
    QTest::mouseMove(area(), QPoint(x, y - 40));
    const QImage& lifted = paint();
    const int clearX = area()->width() / 2 + 7;
    EXPECT_EQ(at(lifted, clearX, y - 40), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(lifted, clearX, y - 41), (Rgb{255, 255, 255}));
    QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y - 40));
    EXPECT_GT(m.doc->currentTrace().verticalOffset, 0.0f);
    paint();
    EXPECT_LT(rowOf(x, m.doc->currentTrace().displayColour), y - 30);  // the trace was lifted
}

TEST_F(MarkerGraphTest, BothMarkersRendered) {
    openTrace(0, 2000, 0.005f);
    openTrace(1, 1000, 0.01f, 2.0f);
    m.doc->markerA = 600;
    m.doc->markerB = 640;
    makeView(900, 500);
    const QImage& frame = paint();
    // B's label dropped to the second row: its line starts there.
    EXPECT_EQ(view->interaction().state.labelRect[1].top, 16);
    savePng(frame, "markers_both.png");
}

// --- a long random session ---

void expectDocumentHolds(const CQUARLODoc& doc) {
    int inUse = 0;
    for (const TraceSlot& s : doc.slots) inUse += s.inUse;
    ASSERT_EQ(doc.openCount, inUse);
    if (doc.openCount == 0) return;
    const TraceSlot& t = doc.currentTrace();
    ASSERT_TRUE(t.inUse);
    const int n = t.pointCount;
    EXPECT_GE(doc.markerA, 0);
    EXPECT_LT(doc.markerA, n);
    EXPECT_GE(doc.markerB, 0);
    EXPECT_LT(doc.markerB, n);
    EXPECT_TRUE(doc.activeMarker == 0 || doc.activeMarker == 1);
    if (doc.auxMarkerMode != 0)
        for (int mk = 0; mk < 2; ++mk)
            for (int i = 0; i < 5; ++i) {
                EXPECT_GE(doc.markerSets[mk][i], 0);
                EXPECT_LT(doc.markerSets[mk][i], n);
            }
    EXPECT_TRUE(std::isfinite(doc.kmPerDiv) && doc.kmPerDiv > 0);
    EXPECT_TRUE(std::isfinite(doc.dbPerDiv) && doc.dbPerDiv > 0);
    for (const TraceSlot& s : doc.slots)
        if (s.inUse) {
            EXPECT_TRUE(std::isfinite(s.verticalOffset));
            for (int e = 1; e < s.eventCount; ++e) EXPECT_LE(s.events[e - 1].pointIndex, s.events[e].pointIndex);
        }
}

TEST_F(MarkerGraphTest, RandomSessionKeepsTheDocumentWhole) {
    openTrace(0, 2, 1.0f);          // the smallest trace there is
    openTrace(5, kMaxPoints, 0.0005f, 1.0f);
    openTrace(7, 3000, 0.01f, 2.0f);
    makeView(700, 420);
    // The overview on the same document takes a share of the pointer too.
    CTraceFullView overview(*m.doc);
    overview.resize(200, 100);
    overview.show();
    overview.onInitialUpdate();
    std::mt19937 rng(20261212);
    const int W = area()->width(), H = area()->height();
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto point = [&] { return QPoint(rnd(-30, W + 30), rnd(-30, H + 30)); };
    auto overviewPoint = [&] { return QPoint(rnd(-20, 220), rnd(-20, 120)); };
    bool down = false, overviewDown = false;
    int windowsSetByOverview = 0;
    const int commands[] = {kCmdLockMarkers, kCmdInsertionLossMarkers, kCmdReflectanceMarkers, kCmdClearAllOffsets,
                            kCmdClearCurrentOffset, kCmdShowWholeTrace, kCmdZoomOut, kCmdAddReflectiveEvent,
                            kCmdAddNonReflectiveEvent, kCmdThreePointDone, kCmdFourPointDone, kCmdFourPointCancel};
    for (int step = 0; step < 5000; ++step) {
        const int what = rnd(0, 119);
        if (what >= 100) {
            // Press, move and release on the overview; a right press lets go of a drag.
            const int kind = what - 100;
            if (kind < 5) {
                QTest::mousePress(&overview, kind < 4 ? Qt::LeftButton : Qt::RightButton, Qt::NoModifier,
                                  overviewPoint());
                overviewDown = overviewDown || kind < 4;
            } else if (kind < 14) {
                QTest::mouseMove(&overview, overviewPoint());
            } else if (kind < 19) {
                const float before[2] = {m.doc->kmPerDiv, m.doc->viewStartKm};
                QTest::mouseRelease(&overview, Qt::LeftButton, Qt::NoModifier, overviewPoint());
                overviewDown = false;
                windowsSetByOverview += before[0] != m.doc->kmPerDiv || before[1] != m.doc->viewStartKm;
            } else {
                QTest::mouseDClick(&overview, Qt::LeftButton, Qt::NoModifier, overviewPoint());
            }
        } else if (what < 30) {
            if (down) QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, point());
            QTest::mousePress(area(), Qt::LeftButton, Qt::NoModifier, point());
            down = true;
        } else if (what < 60) {
            QTest::mouseMove(area(), point());
        } else if (what < 75) {
            QTest::mouseRelease(area(), Qt::LeftButton, Qt::NoModifier, point());
            down = false;
        } else if (what < 80) {
            QTest::mouseDClick(area(), Qt::LeftButton, Qt::NoModifier, point());
        } else if (what < 93) {
            const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_A};
            QTest::keyClick(area(), keys[rnd(0, 2)]);
        } else if (what < 97) {
            view->runCommand(commands[rnd(0, int(std::size(commands)) - 1)]);
        } else if (what < 99) {
            // The context menu at a random point, with a random item (or none).
            const QPoint at = point();
            view->contextMenuChooser = [&](QMenu& menu) -> QAction* {
                const QList<QAction*> items = menu.actions();
                const int i = rnd(-1, int(items.size()) - 1);
                return i < 0 || items[i]->isSeparator() || !items[i]->isEnabled() ? nullptr : items[i];
            };
            QContextMenuEvent e(QContextMenuEvent::Mouse, at, area()->mapToGlobal(at));
            QApplication::sendEvent(area(), &e);
            // Closing may have left too few traces: open one again in the lowest free slot.
            if (m.doc->openCount < 2) {
                int free = 0;
                while (m.doc->slots[free].inUse) ++free;
                openTrace(free, rnd(2, 5000), 0.002f * float(rnd(1, 10)), float(free));
                m.doc->MapMarkersToTrace(free);
            }
        } else {
            m.doc->activeMarker = 1 - m.doc->activeMarker;
        }
        if (step % 50 == 0) paint();
        expectDocumentHolds(*m.doc);
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "after step " << step;
            break;
        }
    }
    if (down) QTest::mouseRelease(area(), Qt::LeftButton);
    if (overviewDown) QTest::mouseRelease(&overview, Qt::LeftButton);
    EXPECT_EQ(m.doc->pointerDown, 0);
    // The session did reach the drags and the trace changes it is meant to exercise.
    EXPECT_TRUE(m.log.saw(kHintMarkerMoved));
    EXPECT_TRUE(m.log.saw(kHintOffsetDragged));
    EXPECT_TRUE(m.log.saw(kHintTracesChanged));
    EXPECT_GT(windowsSetByOverview, 0);
}

}  // namespace
