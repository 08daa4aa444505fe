// The RS232 upload of 100 files of 60 KB from the simulated instrument over a
// pseudo-terminal, at the simulator's full speed: the time of the whole upload and the
// share of it spent outside the line's read calls (the protocol's, the buffer's and the
// disk's own cost).

#include "support/InstrumentSimulator.h"
#include "support/TempDir.h"
#include "upload/UploadFolder.h"
#include "upload/UploadWorker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kFiles = 100;
constexpr size_t kFileBytes = 60 * 1024;

void BM_UploadHundredFilesOverPty(benchmark::State& state) {
    std::vector<fv::test::SimFile> files;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%04d.SOR", 1000 + i);
        files.push_back({name, fv::test::patternBytes(kFileBytes, unsigned(i))});
    }
    const std::vector<uint8_t> reply = fv::test::instrumentReply(30000 + kFiles, files, 32);
    std::vector<uint8_t> buffer(fv::kUploadBufferSize);
    double seconds = 0, readSeconds = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fv::test::TempDir parent;
        const std::string folder = parent.path() + "/up/";
        fv::createUploadFolder(folder);
        fv::test::InstrumentSimulator sim;
        sim.start(reply);
        fv::UploadProgress progress;
        fv::UploadSession s;
        s.uploadDir = folder;
        s.portName = sim.devicePath();
        s.fileBuffer = buffer;
        s.progress = &progress;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        fv::UploadOverSerial(s);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (progress.uploadIndex.load() != kFiles) state.SkipWithError("the upload did not complete");
        seconds += elapsed;
        readSeconds += double(s.readNanos) * 1e-9;
        ++runs;
        state.ResumeTiming();
    }
    state.counters["seconds"] = seconds / runs;
    state.counters["outside_reads_pct"] = 100.0 * (seconds - readSeconds) / seconds;
    state.SetBytesProcessed(int64_t(runs) * kFiles * int64_t(kFileBytes));
}
BENCHMARK(BM_UploadHundredFilesOverPty)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
