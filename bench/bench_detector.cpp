// The event detector: its cost on the 128000-point long-haul trace beside decoding that
// trace's file, with the share of each stage, and how well it finds known events.
//
// Before the timings the program prints an accuracy report: for every synthetic preset
// over ten seeds, and for the third-party trace files against their maker's own event
// table, the events found, matched (within max(10 m, one pulse width in distance)),
// missed and spurious, and the mean position error, once for each threshold table a
// module without its own table could use. Run: build-bench/bench/bench_detector
#include "analysis/AnalysisContext.h"
#include "analysis/EventValues.h"
#include "analysis/TraceLevels.h"
#include "document/ScanCommand.h"
#include "sorfile/bellcorefile.h"
#include "synth/TraceSynth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Found {
    int type;
    float km;
};

// One detector run over a slot with the given fallback table; the slot is not changed.
std::vector<Found> Detect(const fv::TraceSlot& slot, int fallback, const fv::ProgressFn& progress = {})
{
    static auto work = std::make_unique<fv::TraceSlot>();
    const int n = slot.pointCount;
    std::vector<float> level(slot.level, slot.level + n), distance(slot.distance, slot.distance + n);
    std::vector<int32_t> fixed(static_cast<size_t>(n));
    fv::AnalysisContext ctx = fv::analysisContextFor(slot, distance.data());
    ctx.fallbackModuleCode = fallback;
    const int count = fv::DetectEvents(level.data(), work->events, ctx, progress, work->derivative, work->detrended,
                                       &work->fitSlope, &work->fitIntercept, fixed.data(), work->windowLog);
    std::vector<Found> out;
    for (int i = 0; i < count; ++i) out.push_back({work->events[i].type, distance[static_cast<size_t>(work->events[i].pointIndex)]});
    return out;
}

struct Score {
    int found = 0, reference = 0, matched = 0;
    double errorKm = 0;
    void add(const std::vector<Found>& got, const std::vector<Found>& want, float toleranceKm)
    {
        found += static_cast<int>(got.size());
        reference += static_cast<int>(want.size());
        std::vector<bool> used(got.size(), false);
        for (const Found& w : want) {
            int best = -1;
            float bestErr = toleranceKm;
            for (size_t i = 0; i < got.size(); ++i) {
                const float e = std::fabs(got[i].km - w.km);
                if (!used[i] && e <= bestErr) {
                    bestErr = e;
                    best = static_cast<int>(i);
                }
            }
            if (best >= 0) {
                used[static_cast<size_t>(best)] = true;
                ++matched;
                errorKm += bestErr;
            }
        }
    }
    void print(const char* what, const char* table) const
    {
        std::printf("%-48s %5s %6d %6d %7d %6d %8d %9.2f\n", what, table, reference, found, matched, reference - matched,
                    found - matched, matched ? errorKm / matched * 1000 : 0.0);
    }
};

float Tolerance(const fv::TraceSlot& s) { return std::max(0.010f, s.params.pulseWidthNs / 10000.0f); }

const char* TableName(int code) { return code == '+' ? "'+'" : code == '1' ? "'1'" : "'7'"; }

void AccuracyReport()
{
    std::printf("Detector accuracy (matched within max(10 m, one pulse width); error in metres)\n");
    std::printf("%-48s %5s %6s %6s %7s %6s %8s %9s\n", "trace", "table", "known", "found", "matched", "missed", "spurious",
                "mean err");
    const int tables[] = {'+', '1', '7'};
    auto slot = std::make_unique<fv::TraceSlot>();
    Score totals[3];
    for (const std::string& preset : fv::synthPresetNames()) {
        for (int t = 0; t < 3; ++t) {
            Score s;
            for (uint64_t seed = 1; seed <= 10; ++seed) {
                fv::SynthOptions o;
                o.preset = preset;
                o.seed = seed;
                const fv::SynthResult truth = fv::synthesizeTrace(o, *slot);
                std::vector<Found> want;
                for (const fv::SynthEvent& e : truth.truth) want.push_back({e.type, slot->distance[e.pointIndex]});
                s.add(Detect(*slot, tables[t]), want, Tolerance(*slot));
            }
            s.print(("synth " + preset + " x10 seeds").c_str(), TableName(tables[t]));
            totals[t].found += s.found;
            totals[t].reference += s.reference;
            totals[t].matched += s.matched;
            totals[t].errorKm += s.errorKm;
        }
    }
    const std::filesystem::path interop = std::filesystem::path(FIBROVUE_SOURCE_DIR) / ".." / "shared" / "interop";
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(interop, ec))
        if (entry.path().extension() == ".sor") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) std::printf("(no third-party files at %s)\n", interop.c_str());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!fv::decodeTraceFile(bytes, *slot)) {
            std::printf("%-48s not an issue-2 file, skipped\n", path.filename().c_str());
            continue;
        }
        std::vector<Found> want;
        for (int i = 0; i < slot->eventCount; ++i) want.push_back({slot->events[i].type, slot->distance[slot->events[i].pointIndex]});
        for (int t = 0; t < 3; ++t) {
            Score s;
            s.add(Detect(*slot, tables[t]), want, Tolerance(*slot));
            s.print(path.filename().c_str(), TableName(tables[t]));
            totals[t].found += s.found;
            totals[t].reference += s.reference;
            totals[t].matched += s.matched;
            totals[t].errorKm += s.errorKm;
        }
    }
    for (int t = 0; t < 3; ++t) totals[t].print("all traces", TableName(tables[t]));
    std::printf("\n");
    std::fflush(stdout);
}

struct LongHaul {
    std::unique_ptr<fv::TraceSlot> slot = std::make_unique<fv::TraceSlot>();
    std::unique_ptr<fv::TraceSlot> target = std::make_unique<fv::TraceSlot>();
    std::vector<uint8_t> file = std::vector<uint8_t>(fv::kFileBufferSize);
    LongHaul()
    {
        fv::SynthOptions o;
        o.preset = "longhaul";
        fv::synthesizeTrace(o, *slot);
        file.resize(fv::encodeTraceFile(file, *slot, 0));
    }
};
LongHaul& Data()
{
    static LongHaul d;
    return d;
}

// Decoding the file and scanning the trace side by side in one run: the decode is warmed
// first, then each iteration decodes the file kRepeats times in a row and scans the trace
// kRepeats times in a row (each repeatedly, not alternately). The stage shares come from
// the progress marks and add up to the whole scan: set-up (work arrays, copies, levels and
// the end of the signal, up to mark 15), fibre slope (to the last slope window), reflective
// candidates, their ends and merging (to 80), levelling, steps and assembly with the first
// clean-up stages (to 90), and the rest of the clean-up and the end of the fibre.
void BM_ScanBesideDecode(benchmark::State& state)
{
    constexpr int kRepeats = 5;
    auto& d = Data();
    for (int i = 0; i < kRepeats; ++i) benchmark::DoNotOptimize(fv::decodeTraceFile(d.file, *d.target));
    double decodeS = 0, scanS = 0;
    double stageS[5] = {};
    std::vector<std::pair<int, Clock::time_point>> marks;
    marks.reserve(64);
    const fv::ProgressFn progress = [&](int, int done) { marks.emplace_back(done, Clock::now()); };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kRepeats; ++i) benchmark::DoNotOptimize(fv::decodeTraceFile(d.file, *d.target));
        decodeS += std::chrono::duration<double>(Clock::now() - t0).count();
        for (int i = 0; i < kRepeats; ++i) {
            marks.clear();
            const auto s0 = Clock::now();
            benchmark::DoNotOptimize(fv::scanSlot(*d.target, progress));
            const auto s1 = Clock::now();
            scanS += std::chrono::duration<double>(s1 - s0).count();
            const size_t k = marks.size();
            if (k < 7) continue;
            auto at = [&](size_t m) { return marks[m].second; };
            const Clock::time_point bounds[6] = {s0, at(0), at(k - 6), at(k - 3), at(k - 2), s1};
            for (int b = 0; b < 5; ++b) stageS[b] += std::chrono::duration<double>(bounds[b + 1] - bounds[b]).count();
        }
    }
    const double runs = static_cast<double>(state.iterations()) * kRepeats;
    state.counters["decode_ms"] = decodeS / runs * 1e3;
    state.counters["scan_ms"] = scanS / runs * 1e3;
    state.counters["scan_per_decode"] = decodeS > 0 ? scanS / decodeS : 0;
    const char* names[5] = {"setup_pct", "slope_pct", "reflective_pct", "steps_pct", "cleanup_pct"};
    for (int b = 0; b < 5; ++b) state.counters[names[b]] = scanS > 0 ? 100 * stageS[b] / scanS : 0;
}
BENCHMARK(BM_ScanBesideDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecodeLongHaul(benchmark::State& state)
{
    auto& d = Data();
    for (auto _ : state) benchmark::DoNotOptimize(fv::decodeTraceFile(d.file, *d.target));
}
BENCHMARK(BM_DecodeLongHaul)->Unit(benchmark::kMillisecond);

void BM_ScanLongHaul(benchmark::State& state)
{
    auto& d = Data();
    fv::decodeTraceFile(d.file, *d.target);
    for (auto _ : state) benchmark::DoNotOptimize(fv::scanSlot(*d.target));
}
BENCHMARK(BM_ScanLongHaul)->Unit(benchmark::kMillisecond);

// The fibre-slope vote alone, over the long-haul trace's 16 windows of 8000 points.
void BM_WindowSlopeLongHaul(benchmark::State& state)
{
    auto& d = Data();
    const fv::TraceSlot& t = *d.slot;
    const float upper = fv::UpperNoiseLevel();
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::WindowSlope(t.level, t.distance, t.pointCount, t.pointCount - 1, upper));
}
BENCHMARK(BM_WindowSlopeLongHaul)->Unit(benchmark::kMicrosecond);

// Measuring the launch and noise levels of the long-haul trace (part of the scan's set-up).
void BM_MeasureLevelsLongHaul(benchmark::State& state)
{
    const fv::TraceSlot& t = *Data().slot;
    for (auto _ : state)
        benchmark::DoNotOptimize(fv::MeasureTraceLevels(t.level, t.distance, t.pointCount, t.params.pulseWidthNs));
}
BENCHMARK(BM_MeasureLevelsLongHaul)->Unit(benchmark::kMicrosecond);

// The slope vote that an event edit runs (RecomputeEvents), on a short trace, where the
// grid's set-up and scan weigh most against the votes.
void BM_QuarterSlopeShort(benchmark::State& state)
{
    static auto slot = [] {
        auto s = std::make_unique<fv::TraceSlot>();
        fv::SynthOptions o;
        o.preset = "short";
        fv::synthesizeTrace(o, *s);
        return s;
    }();
    const float threshold = fv::UpperNoiseLevel() + 0.2f;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            fv::QuarterSlope(slot->level, slot->distance, 0, slot->pointCount - 1, threshold, slot->pointCount));
}
BENCHMARK(BM_QuarterSlopeShort)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    AccuracyReport();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
