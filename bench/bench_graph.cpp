// Redrawing the trace graph with ten zoomed-out 128000-point traces at 1920 x 1080, the way
// the program does on every change of the window or the traces (grid, values at the grid
// lines, traces, event symbols into the graph's layer, then the frame with the markers),
// beside the plain way of drawing the same traces: one QPainter::drawLine per segment, same
// pens, same size. The program's redraw is meant to cost at most a tenth.
#include "BenchSupport.h"
#include "display/GraphPainter.h"
#include "document/CQUARLODoc.h"
#include "platform/QtCanvas.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

constexpr int kW = 1920, kH = 1080;

fv::bench::GraphScene& scene() {
    static fv::bench::GraphScene s(kW, kH);
    return s;
}

// What a paint does after the window or the traces changed: the layer drawn again and the
// frame composed from it.
void BM_GraphRedraw(benchmark::State& state) {
    fv::bench::GraphScene& s = scene();
    s.view->redrawBackground = true;
    for (auto _ : state) {
        const QImage& frame = s.view->composeFrame();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["traces"] = s.doc->openCount;
    state.counters["width"] = s.area()->width();
    state.counters["height"] = s.area()->height();
}
BENCHMARK(BM_GraphRedraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The traces alone, every segment through QtCanvas::drawLine, which is QPainter::drawLine.
void BM_DrawEverySegment(benchmark::State& state) {
    fv::CQUARLODoc& doc = *scene().doc;
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        fv::QtCanvas canvas(image);
        fv::drawTraces(doc, canvas, kW, kH, fv::TraceStroke::PerSegment);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["traces"] = doc.openCount;
}
BENCHMARK(BM_DrawEverySegment)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return fv::bench::runWithQt(argc, argv); }
