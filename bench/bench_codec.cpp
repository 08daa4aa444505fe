// Reading and writing the 128000-point long-haul trace, each beside its floor:
// - decoding against copying the file's bytes and filling the level and distance arrays
//   with a constant (decoding writes four times the bytes it reads);
// - encoding against the checksum alone over the encoded bytes;
// - the sliced checksum against the bit-by-bit form of the same CRC;
// - the same trace as an instrument's file with 300 KB of proprietary blocks: decoding it
//   against its floor (the copy the slot keeps of the file, and the two arrays), encoding it,
//   blocks carried over, against the checksum over what it writes.
#include "sorfile/bellcorefile.h"
#include "synth/TraceSynth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct LongHaul {
    std::unique_ptr<fv::TraceSlot> slot = std::make_unique<fv::TraceSlot>();
    std::unique_ptr<fv::TraceSlot> target = std::make_unique<fv::TraceSlot>();
    std::vector<uint8_t> file = std::vector<uint8_t>(fv::kFileBufferSize);
    std::vector<uint8_t> copy = std::vector<uint8_t>(fv::kFileBufferSize);
    size_t size = 0;
    LongHaul() {
        fv::SynthOptions o;
        o.preset = "longhaul";
        fv::synthesizeTrace(o, *slot);
        size = fv::encodeTraceFile(file, *slot, 0);
        file.resize(size);
    }
};
LongHaul& data() {
    static LongHaul d;
    return d;
}

// The file with three proprietary blocks of 100 KB before its data points, as instruments
// write them.
std::vector<uint8_t> withProprietaryBlocks(const std::vector<uint8_t>& file) {
    struct Entry {
        std::string name;
        uint16_t version;
        uint32_t size;
    };
    // Both readers are little-endian, as the map block stores its numbers: bytes 0x34 then 0x12
    // read as 0x1234.
    auto u16 = [&](size_t at) { return uint16_t(file[at] | file[at + 1] << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at) | uint32_t(u16(at + 2)) << 16); };
    // The map block's header is 12 bytes: its name "Map" and its terminator, a version at 4, the
    // map's own size at 6 (where the first block's bytes begin) and the block count at 10.
    const uint32_t mapSize = u32(6);
    const int count = u16(10);
    std::vector<Entry> entries;
    size_t at = 12;
    // The count includes the map itself, so entries run from 1; each takes its name, a terminator,
    // 2 version bytes and 4 size bytes.
    for (int i = 1; i < count; ++i) {
        Entry e;
        e.name = reinterpret_cast<const char*>(&file[at]);
        at += e.name.size() + 1;
        e.version = u16(at);
        e.size = u32(at + 2);
        at += 6;
        entries.push_back(e);
    }
    constexpr uint32_t kBlockSize = 100000;
    std::vector<Entry> out;
    std::vector<std::vector<uint8_t>> bodies;
    size_t from = mapSize;
    for (const Entry& e : entries) {
        if (e.name == "DataPts") {
            // The three new blocks go just before the data points, keeping every other block in
            // its original order.
            for (int k = 1; k <= 3; ++k) {
                const std::string name = "MakerProprietary 0" + std::to_string(k);
                std::vector<uint8_t> body(name.begin(), name.end());
                body.push_back(0);
                // The body is the name, its terminator, then a pattern up to 100000 bytes; for
                // block 1 the name takes 20 bytes, so the first pattern byte is (20 * 31 + 1)
                // truncated to 8 bits, 109.
                for (uint32_t i = uint32_t(body.size()); i < kBlockSize; ++i) body.push_back(uint8_t(i * 31 + k));
                out.push_back({name, 200, kBlockSize});
                bodies.push_back(body);
            }
        }
        out.push_back(e);
        // Blocks follow the map back to back in map order, so each body starts where the previous
        // one ended.
        bodies.emplace_back(file.begin() + long(from), file.begin() + long(from + e.size));
        from += e.size;
    }
    std::vector<uint8_t> result;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) result.push_back(uint8_t(v >> (8 * i)));
    };
    // Each entry costs its name plus 7 bytes, so each added "MakerProprietary 0k" entry adds 26
    // bytes to the map.
    uint32_t newMapSize = 12;
    for (const Entry& e : out) newMapSize += uint32_t(e.name.size()) + 7;
    for (char c : {'M', 'a', 'p', '\0'}) result.push_back(uint8_t(c));
    // The original map's version is kept; only the size and count are rewritten.
    put(u16(4), 2);
    put(newMapSize, 4);
    // Plus one for the map itself, matching how the count is read above.
    put(uint32_t(out.size() + 1), 2);
    for (const Entry& e : out) {
        result.insert(result.end(), e.name.begin(), e.name.end());
        result.push_back(0);
        put(e.version, 2);
        put(e.size, 4);
    }
    for (const auto& body : bodies) result.insert(result.end(), body.begin(), body.end());
    return result;
}

struct InstrumentFile {
    // Built from the long-haul file, so the first use also builds data().
    std::vector<uint8_t> file = withProprietaryBlocks(data().file);
    std::unique_ptr<fv::TraceSlot> slot = std::make_unique<fv::TraceSlot>();
    std::vector<uint8_t> out = std::vector<uint8_t>(fv::kFileBufferSize);
    size_t written = 0;
    InstrumentFile() {
        // Decoding once gives the slot the trace and the copy of the file that encoding then
        // carries the blocks over from; written is the size of that re-encoded file.
        fv::decodeTraceFile(file, *slot);
        written = fv::encodeTraceFile(out, *slot, 0);
        out.resize(written);
    }
};
InstrumentFile& instrumentFile() {
    static InstrumentFile d;
    return d;
}

void BM_DecodeWithProprietaryBlocks(benchmark::State& state) {
    auto& d = instrumentFile();
    // The decode destination is shared with the long-haul benchmarks, so each decode overwrites
    // what the last one left.
    auto& target = *data().target;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fv::decodeTraceFile(d.file, target));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.file.size()));
}
BENCHMARK(BM_DecodeWithProprietaryBlocks);

void BM_DecodeWithProprietaryBlocksFloor(benchmark::State& state) {
    auto& d = instrumentFile();
    auto& target = *data().target;
    // The point count comes from the decoded slot, so the floor fills exactly as many values as
    // decoding does.
    const int n = d.slot->pointCount;
    for (auto _ : state) {
        // The floor copies into the slot's own file copy, as decoding keeps one.
        std::memcpy(target.source.bytes, d.file.data(), d.file.size());
        std::fill(target.level, target.level + n, -1.0f);
        std::fill(target.distance, target.distance + n, 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.file.size()));
}
BENCHMARK(BM_DecodeWithProprietaryBlocksFloor);

void BM_EncodeWithProprietaryBlocks(benchmark::State& state) {
    auto& d = instrumentFile();
    for (auto _ : state) {
        // Encodes into the long-haul scratch buffer, which is kFileBufferSize long.
        benchmark::DoNotOptimize(fv::encodeTraceFile(data().copy, *d.slot, 0));
        benchmark::ClobberMemory();
    }
    // Throughput counts the bytes written, not the larger buffer.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.written));
}
BENCHMARK(BM_EncodeWithProprietaryBlocks);

void BM_ChecksumOfTheFileWithProprietaryBlocks(benchmark::State& state) {
    auto& d = instrumentFile();
    // The checksum runs over the re-encoded file, the same bytes the encode benchmark writes.
    for (auto _ : state) benchmark::DoNotOptimize(fv::crc16(d.out));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.written));
}
BENCHMARK(BM_ChecksumOfTheFileWithProprietaryBlocks);

void BM_DecodeLongHaul(benchmark::State& state) {
    auto& d = data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fv::decodeTraceFile(d.file, *d.target));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size));
}
BENCHMARK(BM_DecodeLongHaul);

void BM_DecodeFloor(benchmark::State& state) {
    auto& d = data();
    const int n = d.slot->pointCount;
    for (auto _ : state) {
        // This floor copies into the scratch buffer, since the long-haul target is only filled,
        // not given its file.
        std::memcpy(d.copy.data(), d.file.data(), d.size);
        std::fill(d.target->level, d.target->level + n, -1.0f);
        std::fill(d.target->distance, d.target->distance + n, 1.0f);
        // ClobberMemory keeps the copies and fills from being dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size));
}
BENCHMARK(BM_DecodeFloor);

void BM_EncodeLongHaul(benchmark::State& state) {
    auto& d = data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fv::encodeTraceFile(d.copy, *d.slot, 0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size));
}
BENCHMARK(BM_EncodeLongHaul);

void BM_ChecksumSliced(benchmark::State& state) {
    auto& d = data();
    // Both checksum benchmarks read the same encoded file, so their times compare directly.
    for (auto _ : state) benchmark::DoNotOptimize(fv::crc16(d.file));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size));
}
BENCHMARK(BM_ChecksumSliced);

void BM_ChecksumBitwise(benchmark::State& state) {
    auto& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(fv::crc16Bitwise(d.file));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size));
}
BENCHMARK(BM_ChecksumBitwise);

}  // namespace

// These benchmarks draw nothing, so the library's own main is enough, without a Qt application.
BENCHMARK_MAIN();
