// Filling the event table with a 1000-event trace, as opening such a trace does: the rows'
// texts alone, and the whole view update (rows, nearest-row selection, a painted frame).
// The view update is meant to stay within 50 ms; a marker move within 2 ms.
#include "BenchSupport.h"
#include "document/CQUARLODoc.h"
#include "document/EventTable.h"
#include "panels/EventView.h"
#include "panels/ListCtrlEx.h"
#include "synth/TraceSynth.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using fv::bench::SilentPrompts;

// A long-haul trace carrying the most events a trace can hold, of every kind.
fv::CQUARLODoc& thousandEvents() {
    static SilentPrompts prompts;
    static std::unique_ptr<fv::CQUARLODoc> doc = [] {
        auto d = fv::CQUARLODoc::create(prompts);
        fv::TraceSlot& t = d->slots[0];
        fv::SynthOptions o;
        o.preset = "longhaul";
        fv::synthesizeTrace(o, t);
        const int n = t.pointCount;
        const float T = float(t.params.dataSpacing / 10000.0);
        t.eventCount = fv::kMaxEvents;
        for (int i = 0; i < fv::kMaxEvents; ++i) {
            fv::TraceEvent& e = t.events[i];
            e = fv::TraceEvent{};
            e.type = i == 0 ? 0 : i == fv::kMaxEvents - 1 ? 1 : 2 + i % 2;
            e.endFlag = i == fv::kMaxEvents - 1 ? fv::kEndFlagFibreEnd : 0;
            e.number = i + 1;
            e.pointIndex = int(int64_t(i) * (n - 1) / (fv::kMaxEvents - 1));
            e.distanceKm = t.distance[e.pointIndex];
            e.time = int(float(e.pointIndex) * T);
            e.loss = i % 3 == 0 ? -0.05f : 0.12f;
            e.reflectance = -45.0f + float(i % 10);
            e.attenuation = 0.2f;
            e.cumulativeLoss = 0.1f * float(i);
        }
        t.spacingKm = double(t.distance[1]) - double(t.distance[0]);
        t.totalLengthKm = double(t.distance[n - 1]) + t.spacingKm;
        t.path = "longhaul.sor";
        t.inUse = 1;
        d->openCount = 1;
        d->currentSlot = 0;
        d->markerA = n / 3;
        d->markerB = 2 * n / 3;
        return d;
    }();
    return *doc;
}

void BM_EventRowTexts(benchmark::State& state) {
    fv::CQUARLODoc& doc = thousandEvents();
    std::vector<fv::EventRow> rows;
    for (auto _ : state) {
        fv::eventRowsOf(doc.currentTrace(), int(state.range(0)), rows);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_EventRowTexts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The table on screen at the size the main window gives it, after its first update.
void showTable(fv::CEventView& view) {
    view.resize(850, 270);
    view.show();
    view.onInitialUpdate();
    QApplication::processEvents();
}

void BM_FillEventTableView(benchmark::State& state) {
    fv::CQUARLODoc& doc = thousandEvents();
    fv::CEventView view(doc);
    showTable(view);
    for (auto _ : state) {
        // What opening the trace sends the table, and the frame that shows it.
        view.onUpdate(nullptr, fv::kHintTracesChanged);
        view.list()->viewport()->repaint();
    }
    state.counters["rows"] = view.list()->model()->rowCount();
}
BENCHMARK(BM_FillEventTableView)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A marker dragged across the trace: each move selects the nearest of the 1000 rows.
void BM_MarkerMoveSelectsNearestRow(benchmark::State& state) {
    fv::CQUARLODoc& doc = thousandEvents();
    fv::CEventView view(doc);
    showTable(view);
    fv::CEventView sender(doc);  // stands in for the graph
    const int n = doc.currentTrace().pointCount;
    int step = 0;
    for (auto _ : state) {
        doc.markerA = (step++ * 977) % n;
        view.onUpdate(&sender, fv::kHintMarkerMoved);
        QApplication::processEvents();  // the rows whose selection changed are painted
    }
    doc.markerA = n / 3;
}
BENCHMARK(BM_MarkerMoveSelectsNearestRow)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return fv::bench::runWithQt(argc, argv); }
