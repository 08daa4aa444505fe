// The marker panel's in-place refresh while a marker moves over a 128000-point trace, with
// the markers far apart so the least-squares fit covers most of the trace; the full refill
// beside it. The refresh is meant to stay under 2 ms a move.
#include "BenchSupport.h"
#include "document/CQUARLODoc.h"
#include "panels/ParaView.h"
#include "synth/TraceSynth.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using fv::bench::SilentPrompts;

struct Sender : fv::DocumentView {
    void onUpdate(fv::DocumentView*, int) override {}
};

struct Setup {
    SilentPrompts prompts;
    std::unique_ptr<fv::CQUARLODoc> doc = fv::CQUARLODoc::create(prompts);
    std::unique_ptr<fv::CParaView> panel;
    Sender graph;
    Setup() {
        fv::TraceSlot& t = doc->slots[0];
        fv::SynthOptions o;
        o.preset = "longhaul";
        fv::synthesizeTrace(o, t);
        t.inUse = 1;
        doc->openCount = 1;
        doc->currentSlot = 0;
        doc->markerA = t.pointCount / 10;
        doc->markerB = t.pointCount * 9 / 10;
        doc->activeMarker = 1;
        panel = std::make_unique<fv::CParaView>(*doc, 1);
        panel->resize(300, 200);
        panel->show();
        doc->initialUpdateAllViews();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_MarkerPanelRefreshInPlace(benchmark::State& state) {
    Setup& s = setup();
    const int n = s.doc->currentTrace().pointCount;
    int step = 0;
    for (auto _ : state) {
        s.doc->markerB = n * 9 / 10 - (step++ % 100);
        s.doc->updateAllViews(&s.graph, fv::kHintMarkerMoved);
        QApplication::processEvents();  // the list's repaint
    }
}
BENCHMARK(BM_MarkerPanelRefreshInPlace)->Unit(benchmark::kMicrosecond);

void BM_MarkerPanelFullRefill(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        s.doc->updateAllViews(nullptr, fv::kHintTracesChanged);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_MarkerPanelFullRefill)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return fv::bench::runWithQt(argc, argv); }
