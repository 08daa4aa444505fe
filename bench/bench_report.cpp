// A batch PDF of 100 long-haul traces (128000 points, 30 events each), reported in seconds
// per report page, beside one full background redraw of the same trace at 1920 x 1080; a
// page is meant to cost at most five redraws. Also the size of a one-page report of such a
// trace, meant to stay within 300 KB. The ratio and the size are printed after the run.
#include "BenchSupport.h"
#include "display/GraphPainter.h"
#include "document/CQUARLODoc.h"
#include "platform/QtCanvas.h"
#include "print/ReportRun.h"
#include "print/qt/ReportPrinting.h"
#include "sorfile/bellcorefile.h"
#include "synth/TraceSynth.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using fv::bench::SilentPrompts;

constexpr int kFiles = 100;
constexpr int kEvents = 30;
constexpr int kW = 1920, kH = 1080;
constexpr double kMaxRedrawsPerPage = 5.0;
constexpr double kMaxOnePagePdfBytes = 300.0 * 1024;

// A long-haul trace with exactly kEvents events: the start, splices along the fibre, the end.
void makeLongHaul(fv::TraceSlot& t, uint64_t seed) {
    fv::SynthOptions o;
    o.preset = "longhaul";
    o.points = 128000;
    o.seed = seed;
    fv::synthesizeTrace(o, t);
    const int n = t.pointCount;
    t.eventCount = kEvents;
    for (int i = 0; i < kEvents; ++i) {
        fv::TraceEvent& e = t.events[i];
        e = fv::TraceEvent{};
        e.type = i == 0 ? fv::kEventStart : (i == kEvents - 1 ? fv::kEventEnd : fv::kEventNonReflective);
        e.endFlag = i == kEvents - 1 ? fv::kEndFlagFibreEnd : 0;
        e.number = i + 1;
        e.pointIndex = int(int64_t(i) * (n * 9 / 10) / (kEvents - 1));
        e.distanceKm = t.distance[e.pointIndex];
        e.time = fv::timeOfPoint(t, e.pointIndex);
        e.loss = i == 0 ? 0.0f : 0.05f;
        e.attenuation = 0.19f;
        e.cumulativeLoss = 0.19f * e.distanceKm;
        e.reflectance = i == kEvents - 1 ? -14.5f : 0.0f;
        for (int& m : e.markers) m = e.pointIndex;
    }
    t.modified = 1;
}

struct Fixture {
    SilentPrompts prompts;
    std::unique_ptr<fv::CQUARLODoc> doc = fv::CQUARLODoc::create(prompts);
    std::string dir;
    std::vector<std::string> files;

    Fixture() {
        char tmpl[] = "/tmp/fibrovue-bench-report-XXXXXX";
        dir = ::mkdtemp(tmpl);
        for (int f = 0; f < kFiles; ++f) {
            fv::TraceSlot& t = doc->scratch;
            makeLongHaul(t, uint64_t(f + 1));
            char name[64];
            std::snprintf(name, sizeof name, "/route-%03d.sor", f);
            std::string error;
            if (!doc->saveTraceFile(t, dir + name, error)) std::fprintf(stderr, "%s\n", error.c_str());
            files.push_back(dir + name);
        }
        doc->report = fv::ReportFlags{};
        doc->report.reportCompact = 0;
        doc->openTraceFile(files[0]);  // the same trace in the graph, for the redraw
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double gOnePageBytes = 0;

void BM_BatchReportPdf(benchmark::State& state) {
    Fixture& f = fixture();
    fv::PrintState plan;
    int pages = 0;
    const std::string out = f.dir + "/batch.pdf";
    for (auto _ : state) {
        fv::planFiles(*f.doc, plan, f.files);
        std::string error;
        if (!fv::writeReportPdf(*f.doc, plan, out, error)) state.SkipWithError(error.c_str());
        pages = plan.pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["s_per_page"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pdf_MB"] = double(std::filesystem::file_size(out)) / 1e6;
}
BENCHMARK(BM_BatchReportPdf)->Unit(benchmark::kSecond)->Iterations(2);

// One full background redraw of the batch's first trace: grid, trace and symbols.
void BM_BackgroundRedraw(benchmark::State& state) {
    Fixture& f = fixture();
    QImage image(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        fv::QtCanvas canvas(image);
        fv::drawBackgroundLayer(*f.doc, canvas, kW, kH);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BackgroundRedraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The first report page alone of that trace as a PDF: its size.
void BM_OnePageReportPdf(benchmark::State& state) {
    Fixture& f = fixture();
    fv::PrintState plan;
    const std::string out = f.dir + "/one.pdf";
    for (auto _ : state) {
        fv::planFiles(*f.doc, plan, {f.files[0]});
        plan.pagePlan.resize(1);
        std::string error;
        if (!fv::writeReportPdf(*f.doc, plan, out, error)) state.SkipWithError(error.c_str());
    }
    gOnePageBytes = double(std::filesystem::file_size(out));
    state.counters["pdf_KB"] = gOnePageBytes / 1024;
}
BENCHMARK(BM_OnePageReportPdf)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps the times the summary needs while the console reporter prints as usual.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (r.benchmark_name().rfind("BM_BatchReportPdf", 0) == 0) {
                const auto pages = r.counters.find("pages");
                if (pages != r.counters.end() && pages->second.value > 0) secondsPerPage = seconds / pages->second.value;
            } else if (r.benchmark_name().rfind("BM_BackgroundRedraw", 0) == 0) {
                redraw = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double secondsPerPage = 0, redraw = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.secondsPerPage > 0 && reporter.redraw > 0) {
        const double ratio = reporter.secondsPerPage / reporter.redraw;
        std::printf("report page: %.2f ms = %.2f background redraws at %dx%d (at most %.0f): %s\n",
                    reporter.secondsPerPage * 1e3, ratio, kW, kH, kMaxRedrawsPerPage,
                    ratio <= kMaxRedrawsPerPage ? "ok" : "TOO SLOW");
    }
    if (gOnePageBytes > 0)
        std::printf("one-page report of a 128000-point trace: %.1f KB of PDF (at most %.0f KB): %s\n",
                    gOnePageBytes / 1024, kMaxOnePagePdfBytes / 1024,
                    gOnePageBytes <= kMaxOnePagePdfBytes ? "ok" : "TOO LARGE");
    return 0;
}
