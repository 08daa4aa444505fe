// An arrow-key step of marker A in the whole program, ten 128000-point traces open in a
// 1600 x 1000 main window: the CPU time from the key until every window has painted what
// the step changed (graph, overview, event table, panels). Meant to stay within 8 ms.
#include "BenchSupport.h"
#include "app/CQUARLOApp.h"
#include "app/MainFrm.h"
#include "display/qt/TraceShowView.h"
#include "document/CQUARLODoc.h"
#include "synth/TraceSynth.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using fv::bench::SilentPrompts;

struct Program {
    QTemporaryDir folder;  // a fresh working folder: the configuration starts empty
    SilentPrompts prompts;
    std::unique_ptr<fv::CQUARLOApp> app;

    Program() {
        QDir::setCurrent(folder.path());
        ::setenv("XDG_CONFIG_HOME", folder.filePath("config").toLocal8Bit().constData(), 1);
        app = std::make_unique<fv::CQUARLOApp>(&prompts);
        app->startUp({}, false);
        app->mainFrame().resize(1600, 1000);
        app->mainFrame().show();
        QApplication::processEvents();
        for (int s = 0; s < fv::kMaxSlots; ++s) {
            fv::SynthOptions o;
            o.preset = "longhaul";
            o.points = 128000;
            o.seed = uint64_t(s + 1);
            fv::TraceSlot& scratch = app->document().scratch;
            fv::synthesizeTrace(o, scratch);
            const std::string path = folder.filePath(QString("longhaul%1.sor").arg(s)).toStdString();
            std::string error;
            if (!app->document().saveTraceFile(scratch, path, error)) std::abort();
            app->openDocumentFile(path);
        }
        QApplication::processEvents();
        graph()->setFocus();
        QApplication::processEvents();
    }

    QWidget* graph() const { return app->traceView()->graphArea(); }

    void press(Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier), up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(graph(), &down);
        QApplication::sendEvent(graph(), &up);
        QApplication::processEvents();  // the paints the step asked for
    }
};

void BM_ArrowKeyStep(benchmark::State& state) {
    static Program program;
    int step = 0, paints = 0;
    // Proof that each step reached the screen: the graph's paints are counted.
    const QMetaObject::Connection counting = QObject::connect(
        program.app->traceView(), &fv::CTraceShowView::traceFramePainted, [&paints] { ++paints; });
    for (auto _ : state) {
        // Forty steps right, forty back: the marker stays in the same stretch of trace.
        program.press((step++ / 40) % 2 == 0 ? Qt::Key_Right : Qt::Key_Left);
    }
    QObject::disconnect(counting);
    state.counters["traces"] = program.app->document().openCount;
    state.counters["graph_paints_per_step"] = double(paints) / double(state.iterations());
}
BENCHMARK(BM_ArrowKeyStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return fv::bench::runWithQt(argc, argv); }
