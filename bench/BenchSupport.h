#pragma once
// What the benchmark programs share: prompts that answer nothing, and a main for the
// programs that draw with Qt (offscreen unless a platform is set).

#include "display/qt/TraceShowView.h"
#include "document/CQUARLODoc.h"
#include "document/Prompts.h"
#include "synth/TraceSynth.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace fv::bench {

// Every message is answered OK and every chooser chooses nothing.
class SilentPrompts : public Prompts {
public:
    PromptAnswer message(std::string_view, std::string_view, PromptButtons) override { return PromptAnswer::Ok; }
    std::vector<std::string> chooseOpenFiles(std::string_view, const std::vector<FileFilter>&, bool) override {
        return {};
    }
    std::string chooseSavePath(std::string_view, std::string_view, const std::vector<FileFilter>&) override {
        return {};
    }
    std::string chooseFolder(std::string_view) override { return {}; }
};

// Ten 128000-point long-haul traces in every slot, spread apart by their offsets, as
// opening them would leave the document: slot 0 current, the full window.
inline void openTenLongHaulTraces(CQUARLODoc& doc) {
    for (int s = 0; s < kMaxSlots; ++s) {
        TraceSlot& t = doc.slots[s];
        SynthOptions o;
        o.preset = "longhaul";
        o.points = 128000;
        o.seed = uint64_t(s + 1);
        synthesizeTrace(o, t);
        t.levelFloor = 5 * std::log10(0.00005) - 35;
        t.spacingKm = double(t.distance[1]) - double(t.distance[0]);
        t.totalLengthKm = double(t.distance[t.pointCount - 1]) + t.spacingKm;
        t.colour = kSlotColours[s];
        t.verticalOffset = float(-s);  // spread out, as a user would
        t.path = "longhaul" + std::to_string(s) + ".sor";
        t.inUse = 1;
        ++doc.openCount;
    }
    doc.currentSlot = 0;
    doc.kmPerDiv = float(doc.slots[0].totalLengthKm / 10);
    doc.dbPerDiv = 5;
    doc.viewStartKm = doc.viewStartDb = 0;
}

// The program's trace graph with ten long-haul traces, shown, its drawing area (the view
// less its scroll bars) grown to exactly w x h.
struct GraphScene {
    SilentPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc = CQUARLODoc::create(prompts);
    std::unique_ptr<CTraceShowView> view;

    GraphScene(int w, int h) {
        openTenLongHaulTraces(*doc);
        view = std::make_unique<CTraceShowView>(*doc);
        view->resize(w, h);
        view->show();
        const QSize area = view->graphArea()->size();
        view->resize(w + (w - area.width()), h + (h - area.height()));
        view->onInitialUpdate();
        QApplication::processEvents();
    }
    QWidget* area() const { return view->graphArea(); }
};

// Runs the registered benchmarks inside a Qt application.
inline int runWithQt(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace fv::bench
