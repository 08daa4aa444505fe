// Painting the graph's background layer with ten zoomed-out 128000-point traces into a
// 1920 x 1080 image, beside the plain way of drawing the same traces: one
// QPainter::drawLine per segment, same pens. The layer is meant to cost at most a tenth.
#include "BenchSupport.h"
#include "display/GraphPainter.h"
#include "document/CQUARLODoc.h"
#include "platform/QtCanvas.h"
#include "synth/TraceSynth.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using fv::bench::SilentPrompts;

constexpr int kW = 1920, kH = 1080;

// Ten long-haul traces, as opening them would leave the document: the full window.
fv::CQUARLODoc& tenTraces() {
    static SilentPrompts prompts;
    static std::unique_ptr<fv::CQUARLODoc> doc = [] {
        auto d = fv::CQUARLODoc::create(prompts);
        fv::bench::openTenLongHaulTraces(*d);
        return d;
    }();
    return *doc;
}

void BM_DrawBackgroundLayer(benchmark::State& state) {
    fv::CQUARLODoc& doc = tenTraces();
    QImage image(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        fv::QtCanvas canvas(image);
        fv::drawBackgroundLayer(doc, canvas, kW, kH);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["traces"] = doc.openCount;
}
BENCHMARK(BM_DrawBackgroundLayer)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The traces alone, every segment through QtCanvas::drawLine, which is QPainter::drawLine.
void BM_DrawEverySegment(benchmark::State& state) {
    fv::CQUARLODoc& doc = tenTraces();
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
