// Dragging a marker over ten 128000-point traces in a 1920 x 1080 graph: one repaint of the
// composed frame (background layer copied in, markers, labels, auxiliary points) beside a
// plain copy of that layer, and the full background redraw that a drag avoids. The repaint
// is meant to cost at most twice the plain copy.
#include "BenchSupport.h"
#include "display/GraphPainter.h"
#include "display/MarkerModes.h"
#include "display/qt/TraceShowView.h"
#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "platform/QtCanvas.h"
#include "synth/TraceSynth.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using fv::bench::SilentPrompts;

constexpr int kW = 1920, kH = 1080;

struct Scene {
    SilentPrompts prompts;
    std::unique_ptr<fv::CQUARLODoc> doc = fv::CQUARLODoc::create(prompts);
    std::unique_ptr<fv::CTraceShowView> view;

    Scene() {
        fv::bench::openTenLongHaulTraces(*doc);
        const int n = doc->slots[0].pointCount;
        doc->markerA = n / 3;
        doc->markerB = n / 3 + n / 50;  // close enough that B's label drops a row
        view = std::make_unique<fv::CTraceShowView>(*doc);
        view->resize(kW, kH);
        view->show();
        // The graph area is the view less its scroll bars: grow the view until it is 1920 x 1080.
        const QSize area = view->graphArea()->size();
        view->resize(kW + (kW - area.width()), kH + (kH - area.height()));
        view->onInitialUpdate();
        QApplication::processEvents();
        fv::runMarkerModeCommand(*doc, fv::kCmdInsertionLossMarkers);  // four points and their lines
        view->redrawBackground = true;
        view->composeFrame();  // the layer as a press leaves it
        view->redrawBackground = false;
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// What a drag repaints: the kept layer copied in, then the overlay.
void BM_OverlayRepaint(benchmark::State& state) {
    Scene& s = scene();
    const int n = s.doc->slots[0].pointCount;
    int step = 0;
    for (auto _ : state) {
        // The marker moves a little every frame, as under the pointer.
        s.doc->markerA = n / 3 + (step++ % 200) * 5;
        const QImage& frame = s.view->composeFrame();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["width"] = s.view->graphArea()->width();
    state.counters["height"] = s.view->graphArea()->height();
}
BENCHMARK(BM_OverlayRepaint)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The floor: copying the same 1920 x 1080 layer into a frame and nothing else.
void BM_PlainLayerCopy(benchmark::State& state) {
    Scene& s = scene();
    QImage layer(2000, 2000, QImage::Format_RGB32);
    layer.fill(Qt::white);
    {
        fv::QtCanvas canvas(layer);
        fv::drawBackgroundLayer(*s.doc, canvas, kW, kH);
    }
    QImage frame(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&frame);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, layer, 0, 0, kW, kH);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PlainLayerCopy)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// What a drag avoids: redrawing the grid, the ten traces and the symbols, then the overlay.
void BM_FullRepaint(benchmark::State& state) {
    Scene& s = scene();
    s.view->redrawBackground = true;
    for (auto _ : state) {
        const QImage& frame = s.view->composeFrame();
        benchmark::DoNotOptimize(frame.constBits());
    }
    s.view->redrawBackground = false;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return fv::bench::runWithQt(argc, argv); }
