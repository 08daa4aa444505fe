// Dragging marker A over ten 128000-point traces in a 1920 x 1080 graph: what one pointer
// move costs the widget, from the move event to the pixels painted, beside a plain copy of a
// 1920 x 1080 layer, and the full redraw that a drag avoids. The move is meant to cost at
// most twice the plain copy.
#include "BenchSupport.h"
#include "display/GraphPainter.h"
#include "display/MarkerModes.h"
#include "display/MarkerOverlay.h"
#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "platform/QtCanvas.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int kW = 1920, kH = 1080;

struct Scene : fv::bench::GraphScene {
    Scene() : GraphScene(kW, kH) {
        const int n = doc->slots[0].pointCount;
        doc->markerA = n / 3;
        doc->markerB = n / 3 + n / 50;  // close enough that B's label drops a row
        fv::runMarkerModeCommand(*doc, fv::kCmdInsertionLossMarkers);  // four points and their lines
        area()->repaint();
    }
    void send(QEvent::Type type, int x) {
        const QPointF at(x, kH / 2);
        QMouseEvent e(type, at, area()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area(), &e);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// A drag of marker A: each move is sent as the pointer sends it and painted before the next.
void BM_MarkerDragMove(benchmark::State& state) {
    Scene& s = scene();
    const int x0 = fv::markerPixelRounded(*s.doc, s.doc->markerA);
    int paints = 0;
    const QMetaObject::Connection counting =
        QObject::connect(s.view.get(), &fv::CTraceShowView::traceFramePainted, [&paints] { ++paints; });
    s.send(QEvent::MouseButtonPress, x0);
    QApplication::processEvents();
    paints = 0;
    int step = 0;
    for (auto _ : state) {
        // Forty pixels right in steps of four and back, as under the pointer.
        const int k = step++ % 20;
        const int before = paints;
        s.send(QEvent::MouseMove, x0 + 4 * (k < 10 ? k + 1 : 19 - k));
        // Until the move is on the screen: the paint request may wait for the next turn.
        for (int turn = 0; turn < 4 && paints == before; ++turn) QApplication::processEvents();
    }
    s.send(QEvent::MouseButtonRelease, x0);
    QApplication::processEvents();
    QObject::disconnect(counting);
    state.counters["paints_per_move"] = double(paints) / double(state.iterations());
}
BENCHMARK(BM_MarkerDragMove)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The floor: copying a 1920 x 1080 layer of the same traces into a frame and nothing else.
void BM_PlainLayerCopy(benchmark::State& state) {
    Scene& s = scene();
    QImage layer(kW, kH, QImage::Format_RGB32);
    {
        fv::QtCanvas canvas(layer);
        fv::drawBackgroundLayer(*s.doc, canvas, kW, kH);
    }
    QImage frame(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&frame);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, layer);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PlainLayerCopy)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// What a drag avoids: the whole graph painted again, layer and all.
void BM_FullRepaint(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.area()->repaint();
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return fv::bench::runWithQt(argc, argv); }
