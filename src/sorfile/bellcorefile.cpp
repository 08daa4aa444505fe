#include "sorfile/bellcorefile.h"

#include "analysis/EventValues.h"
#include "sorfile/ByteCursor.h"
#include "sorfile/SorBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fv {
namespace {

using namespace sor;

// ---------------------------------------------------------------------------------------
// The map

BlockKind kindOfName(const char* name) {
    struct Prefix {
        const char* text;
        BlockKind kind;
    };
    static constexpr Prefix kPrefixes[] = {{"Gen", BlockKind::Gen}, {"Sup", BlockKind::Sup}, {"Fxd", BlockKind::Fxd},
                                           {"Key", BlockKind::Key}, {"Lnk", BlockKind::Lnk}, {"Dat", BlockKind::Dat},
                                           {"Use", BlockKind::Use}, {"Cks", BlockKind::Cks}};
    for (const Prefix& p : kPrefixes)
        if (std::strncmp(name, p.text, 3) == 0) return p.kind;
    return BlockKind::Other;
}

bool decodeMapInto(std::span<const uint8_t> file, SorMap& map, uint32_t& clipped) {
    map = SorMap{};
    if (file.size() < 4 || std::memcmp(file.data(), "Map", 4) != 0) return false;
    ByteReader r(file.data(), 4, file.size());
    if (!r.readI16(map.version) || !isIssue2MapVersion(map.version)) return false;
    if (!r.readI32(map.size) || !r.readI16(map.listedCount)) return false;
    map.entriesEnd = r.position();
    if (map.size < 12 || map.size > int64_t(file.size())) {
        clipped |= kClipBlocks;  // no block can be located
        return true;
    }
    // The entries lie inside the map's own size; the first block starts right after it.
    r = ByteReader(file.data(), r.position(), size_t(map.size));
    const int listed = std::max<int>(map.listedCount - 1, 0);
    if (listed > kMaxMapBlocks) clipped |= kClipBlocks;
    bool seen[int(BlockKind::Cks) + 1] = {};
    int64_t offset = map.size;
    for (int i = 0; i < listed && map.count < kMaxMapBlocks; ++i) {
        SorBlock b;
        b.entryBegin = r.position();
        bool nameClipped = false;  // the whole name is written back from the file
        r.readString(b.name, sizeof b.name, nameClipped);
        b.entryNameEnd = r.position();
        r.readI16(b.version);
        r.readI32(b.size);
        if (r.failed() || b.size < 0) {
            clipped |= kClipBlocks;  // later blocks cannot be located
            break;
        }
        b.offset = offset;
        offset += b.size;
        // The first block of a kind is the one read and rewritten; a second is kept as it is.
        const BlockKind kind = kindOfName(b.name);
        if (kind != BlockKind::Other && !seen[int(kind)]) {
            seen[int(kind)] = true;
            b.kind = kind;
        }
        map.blocks[map.count++] = b;
        map.entriesEnd = r.position();
    }
    return true;
}

// The bytes of block b that the file holds.
std::span<const uint8_t> blockBytes(std::span<const uint8_t> file, const SorBlock& b) {
    if (b.offset >= int64_t(file.size())) return {};
    const int64_t end = std::min<int64_t>(b.offset + b.size, int64_t(file.size()));
    return file.subspan(size_t(b.offset), size_t(end - b.offset));
}

// ---------------------------------------------------------------------------------------
// Reading

void decodeBlock(const SorBlock& b, std::span<const uint8_t> file, DecodeState& st) {
    if (b.size == 0) return;  // listed without content: nothing to read, nothing missing
    if (b.offset + b.size > int64_t(file.size())) st.clipped |= kClipBlocks;
    const std::span<const uint8_t> bytes = blockBytes(file, b);
    if (bytes.empty()) return;
    const size_t begin = size_t(b.offset);
    ByteReader r(file.data(), begin, begin + bytes.size());
    switch (b.kind) {
    case BlockKind::Gen: decodeGenParams(r, st); break;
    case BlockKind::Sup: decodeSupParams(r, st); break;
    case BlockKind::Fxd: decodeFxdParams(r, st); break;
    case BlockKind::Key: decodeKeyEvents(r, st); break;
    case BlockKind::Dat: decodeDataPoints(r, st); break;
    case BlockKind::Use: decodeUserName(r, st, st.slot.source.vendorBlockIsOurs); break;
    default: break;  // landmarks and makers' blocks are kept as they are; the checksum is not verified
    }
}

// distance[i] = i x step in single precision. The indices are carried as doubles, four
// lanes at once (exact: they stay far below 2^53), so the loop needs no integer conversion
// per point and runs a vector at a time; the values are those of float(i * step).
void fillDistances(float* __restrict distance, int n, double step) {
    int i = 0;
    double x0 = 0, x1 = 1, x2 = 2, x3 = 3;
    for (; i + 4 <= n; i += 4) {
        distance[i] = float(x0 * step);
        distance[i + 1] = float(x1 * step);
        distance[i + 2] = float(x2 * step);
        distance[i + 3] = float(x3 * step);
        x0 += 4;
        x1 += 4;
        x2 += 4;
        x3 += 4;
    }
    for (; i < n; ++i) distance[i] = float(i * step);
}

// The range shown: the acquisition range, a time in the file's unit, which every maker fills
// the same way (the range's distance field is filled in several units). A value that does
// not agree with the points the file holds within a factor of two gives way to their span.
float acquisitionRangeKm(const FxdParams& f, int pointCount, float T, double C) {
    const double span = double(pointCount) * double(T);
    const double range = f.acqRange > 0 && f.acqRange >= span / 2 && f.acqRange <= span * 2 ? double(f.acqRange) : span;
    return float(range * C);
}

// Working values of the parameters, from the blocks' records.
void deriveParams(TraceSlot& slot) {
    TraceParams& p = slot.params;
    const FxdParams& f = slot.fxd;
    p.dateTime = f.dateTime;
    p.ior = float(f.groupIndex) / 100000.0f;
    p.pulseWidthNs = f.pulseWidth[0];
    p.wavelength = slot.gen.wavelengthNm * 10;
    p.averagingTimeS = float(f.averagingTime) / 10.0f;
    p.backscatterDb = float(f.backscatter) / 10.0f;
    p.reflThresholdDb = float(f.reflThreshold) / 1000.0f;
    p.lossThresholdDb = float(f.lossThreshold) / 1000.0f;
    p.endThresholdDb = float(f.endThreshold) / 1000.0f;
    p.dataSpacing = f.dataSpacing[0];
    p.noiseFloorDb = -float(f.noiseFloor) / 1000.0f;
}

// Where the front panel lies from the first point, in the file's time unit. The acquisition
// offset says where the first point lies from the panel (negative before it); instruments
// that leave it 0 and record points ahead of the panel give the panel's place in the front
// panel offset instead (and write more points than the pulse's point count says). Where a
// file fills both they tell the same place, and the acquisition offset is taken.
int64_t frontPanelFromFirst(const FxdParams& f) {
    if (f.acqOffset != 0 || f.frontPanelOffset <= 0) return -int64_t(f.acqOffset);
    return int64_t(f.frontPanelOffset);
}

// Events, their markers and the stored markers on the trace. Times in the file count from
// its origin: the user offset (the end of a launch cable, say) from the front panel, while
// the panel lies where frontPanelFromFirst says from the first point. So a time t lies
// t + UO + panel from the first point; the graph's axis starts at the first point and the
// distances users read are taken back to the origin (see document/TraceOrigin.h).
void placeOnTrace(TraceSlot& slot, double C) {
    const int n = slot.pointCount;
    slot.originTime = int64_t(slot.gen.userOffset) + frontPanelFromFirst(slot.fxd);
    slot.originKm = double(slot.originTime) * C;
    for (int i = 0; i < slot.eventCount; ++i) {
        TraceEvent& e = slot.events[i];
        e.pointIndex = pointOfTime(slot, e.time);
        // An event without a time sits at the first point; its distance shows as no value.
        e.distanceKm = e.time == kNoTime ? 0.0f : float(double(int64_t(e.time) + slot.originTime) * C);
        for (int k = 0; k < 5; ++k) e.markers[k] = pointOfTime(slot, e.stored.markerTimes[k]);
    }
    TraceParams& p = slot.params;
    if (p.markerA < 0 || p.markerA >= n || p.markerB < 0 || p.markerB >= n) {
        p.markerA = n / 3;
        p.markerB = 2 * n / 3;
    }
}

// What opening computes: the levels and cumulative losses, which files do not hold. The
// losses, reflectances and attenuations stay the instrument's.
void computeOpeningValues(TraceSlot& slot, const DecodeState& st) {
    for (int i = 1; i < slot.eventCount; ++i) slot.events[i].level = slot.level[slot.events[i].markers[1]];
    const int32_t* v = slot.vendor.v;
    slot.params.vendorValue = v[0] >= 200 && v[1] == kVendorIdentifier ? float(v[2] / 1000) : 0.0f;

    if (slot.eventCount > 0) slot.events[0].cumulativeLoss = 0;
    // Our own files carry the values of their first 200 events; those need no fits.
    const bool stored = v[0] > 201 && st.vendorEventValues >= 0;
    const int storedEvents = stored ? st.vendorEventValues : 0;
    ComputeLaunchAndCumulative(slot.level, slot.distance, slot.events, slot.eventCount, slot.params.wavelength / 10,
                               storedEvents);
    if (stored) {
        slot.vendor.v[35] = slot.eventCount;
        if (slot.eventCount > 0) {
            TraceEvent* e = slot.events;
            e[0].level = milliValue(v[36]);
            for (int i = 1; i < slot.eventCount && i < storedEvents; ++i) {
                e[i].cumulativeLoss = milliValue(v[37 + i]);
                e[i].level = e[0].level - e[i].cumulativeLoss;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Writing

// One block of the file being written: copied from the source, or written from the records.
struct PlannedBlock {
    BlockKind kind = BlockKind::Other;
    const SorBlock* from = nullptr;  // its place in the source; null for a block the program adds
    bool copied = false;             // the source's bytes as they are
};

constexpr const char* kCanonicalNames[] = {"GenParams", "SupParams", "FxdParams", "KeyEvents",
                                           "LnkParams", "DataPts",   "UserName",  "Cksum"};
constexpr BlockKind kCanonicalKinds[] = {BlockKind::Gen, BlockKind::Sup, BlockKind::Fxd, BlockKind::Key,
                                         BlockKind::Lnk, BlockKind::Dat, BlockKind::Use, BlockKind::Cks};

const char* canonicalName(BlockKind kind) {
    for (size_t i = 0; i < std::size(kCanonicalKinds); ++i)
        if (kCanonicalKinds[i] == kind) return kCanonicalNames[i];
    return "";
}

// Whether the records hold anything for a block the program writes: a block the file listed
// empty, or left out, stays so while there is nothing to put in it.
bool recordsFill(const TraceSlot& slot, BlockKind kind) {
    if (kind == BlockKind::Key) {
        const TraceParams& p = slot.params;
        return slot.eventCount > 0 || p.endToEndLoss || p.endToEndStart || p.endToEndEnd || p.orl || p.orlStart ||
               p.orlEnd;
    }
    if (kind == BlockKind::Gen) {
        const GenParams& g = slot.gen;
        for (const char* text : {g.cableId, g.fiberId, g.origLocation, g.termLocation, g.cableCode, g.operatorName,
                                 g.comment})
            if (text[0]) return true;
        return g.fiberType || g.wavelengthNm || g.userOffset || g.userOffsetDistance;
    }
    return true;
}

// The blocks of the file to write, in order. A trace with a source keeps its file's blocks
// in their places: the program rewrites the general parameters, the key events, its own
// "UserName" block (an empty one of that name too) and the checksum, and copies every other
// block. What the source lacks of those is added before the checksum, the checksum last.
int planBlocks(const TraceSlot& slot, const SorMap& map, PlannedBlock* plan) {
    int n = 0;
    if (slot.source.size == 0) {
        for (BlockKind kind : kCanonicalKinds) plan[n++] = {kind, nullptr, false};
        return n;
    }
    const std::span<const uint8_t> source(slot.source.bytes, slot.source.size);
    bool have[int(BlockKind::Cks) + 1] = {};
    int checksumAt = -1;
    for (int i = 0; i < map.count; ++i) {
        const SorBlock& b = map.blocks[i];
        bool rewritten = false;
        switch (b.kind) {
        case BlockKind::Gen:
        case BlockKind::Key: rewritten = b.size > 0 || recordsFill(slot, b.kind); break;
        // A "UserName" block with nothing in it (listed empty, or lying past the end of a
        // file cut short) is free for the program's own.
        case BlockKind::Use: rewritten = slot.source.vendorBlockIsOurs || blockBytes(source, b).empty(); break;
        // The program does not change a trace's points; should they differ from the file's
        // all the same, they are written with the file's own scale factor.
        case BlockKind::Dat: rewritten = !levelsAsRead(slot); break;
        case BlockKind::Cks:
            rewritten = true;
            if (checksumAt < 0) checksumAt = n;
            break;
        default: break;
        }
        have[int(b.kind)] = true;
        plan[n++] = {b.kind, &b, !rewritten};
    }
    PlannedBlock added[3];
    int addedCount = 0;
    for (BlockKind kind : {BlockKind::Gen, BlockKind::Key, BlockKind::Use})
        if (!have[int(kind)] && recordsFill(slot, kind)) added[addedCount++] = {kind, nullptr, false};
    const int at = checksumAt >= 0 ? checksumAt : n;
    std::copy_backward(plan + at, plan + n, plan + n + addedCount);
    std::copy(added, added + addedCount, plan + at);
    n += addedCount;
    if (checksumAt < 0) plan[n++] = {BlockKind::Cks, nullptr, false};
    return n;
}

std::span<const uint8_t> sourceRange(const TraceSlot& slot, size_t begin, size_t end) {
    if (end <= begin || end > slot.source.size) return {};
    return std::span<const uint8_t>(slot.source.bytes + begin, end - begin);
}

// Writes one planned block; for the checksum block, `checksumAt` receives where its value goes.
void writeBlock(ByteWriter& w, const PlannedBlock& b, TraceSlot& slot, std::span<const uint8_t> source, int count,
                size_t& checksumAt) {
    if (b.copied) {
        const std::span<const uint8_t> bytes = blockBytes(source, *b.from);
        w.bytes(bytes.data(), bytes.size());
        return;
    }
    switch (b.kind) {
    case BlockKind::Gen:
        encodeGenParams(w, slot.gen, sourceRange(slot, slot.source.genTailBegin, slot.source.genTailEnd));
        break;
    case BlockKind::Sup: encodeSupParams(w, slot.sup); break;
    case BlockKind::Fxd: encodeFxdParams(w, slot.fxd); break;
    case BlockKind::Key:
        encodeKeyEvents(w, slot, sourceRange(slot, slot.source.keyTailBegin, slot.source.keyTailEnd));
        break;
    case BlockKind::Lnk: encodeLnkParams(w); break;
    case BlockKind::Dat: encodeDataPts(w, slot, slot.source.size > 0 ? slot.source.dataScale : uint16_t(1000)); break;
    case BlockKind::Use: encodeUserName(w, slot, count); break;
    case BlockKind::Cks: {
        // The block's own name as the file wrote it, the checksum, and whatever the file's
        // block carried after it.
        std::span<const uint8_t> bytes = b.from ? blockBytes(source, *b.from) : std::span<const uint8_t>();
        const uint8_t* zero = bytes.empty() ? nullptr : static_cast<const uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
        if (zero && size_t(zero - bytes.data()) + 3 <= bytes.size()) {
            const size_t nameEnd = size_t(zero - bytes.data()) + 1;
            w.bytes(bytes.data(), nameEnd);
            checksumAt = w.position();
            w.u16(0);
            w.bytes(bytes.data() + nameEnd + 2, bytes.size() - nameEnd - 2);
        } else {
            w.string("Cksum");
            checksumAt = w.position();
            w.u16(0);
        }
        break;
    }
    case BlockKind::Other: break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------

bool decodeMap(std::span<const uint8_t> file, SorMap& map) {
    uint32_t clipped = 0;
    if (file.size() > size_t(kFileBufferSize)) file = file.first(kFileBufferSize);
    return decodeMapInto(file, map, clipped);
}

int decodeTraceFile(std::span<const uint8_t> file, TraceSlot& slot) {
    slot.clearRecords();
    DecodeState st{slot};
    if (file.size() > size_t(kFileBufferSize)) {
        file = file.first(kFileBufferSize);
        st.clipped |= kClipFileSize;
    }
    // The blocks are read from the slot's own copy, which the writer later copies from.
    if (!file.empty() && file.data() != slot.source.bytes) std::memmove(slot.source.bytes, file.data(), file.size());
    slot.source.size = file.size();
    file = std::span<const uint8_t>(slot.source.bytes, file.size());

    SorMap map;
    if (!decodeMapInto(file, map, st.clipped)) {
        slot.source.size = 0;
        return 0;
    }
    for (int i = 0; i < map.count; ++i) decodeBlock(map.blocks[i], file, st);
    slot.clipped = st.clipped;

    const FxdParams& f = slot.fxd;
    const int n = slot.pointCount;
    // A trace that cannot be shown is refused like a wrong version.
    if (!st.sawDataPoints || st.scale == 0 || n < 2 || f.groupIndex <= 0 || f.dataSpacing[0] <= 0) {
        slot.source.size = 0;
        return 0;
    }
    deriveParams(slot);
    const float T = pointTime(slot.params.dataSpacing);
    const double C = 2.99792458 / f.groupIndex;
    slot.params.rangeKm = acquisitionRangeKm(f, n, T, C);
    fillDistances(slot.distance, n, double(T) * C);
    placeOnTrace(slot, C);
    computeOpeningValues(slot, st);
    return 1;
}

size_t encodeTraceFile(std::span<uint8_t> out, TraceSlot& slot, int count) {
    const std::span<const uint8_t> source(slot.source.bytes, slot.source.size);
    SorMap map;
    uint32_t ignored = 0;
    if (slot.source.size > 0 && !decodeMapInto(source, map, ignored)) slot.source.size = 0;
    if (slot.source.size == 0) rebuildFxd(slot);
    prepareVendor(slot);

    PlannedBlock plan[kMaxMapBlocks + 4];
    const int blocks = planBlocks(slot, map, plan);

    ByteWriter w(out);
    // The map, with its sizes patched once the blocks are written.
    w.string("Map");
    w.i16(slot.source.size > 0 ? map.version : int16_t(200));
    const size_t mapSizeAt = w.position();
    w.i32(0);
    w.i16(int16_t(blocks + 1));
    size_t sizeAt[kMaxMapBlocks + 4];
    for (int i = 0; i < blocks; ++i) {
        const PlannedBlock& b = plan[i];
        if (b.from) {
            w.bytes(source.data() + b.from->entryBegin, b.from->entryNameEnd - b.from->entryBegin);
            w.i16(b.from->version);
        } else {
            w.string(canonicalName(b.kind));
            w.i16(200);
        }
        sizeAt[i] = w.position();
        w.i32(0);
    }
    // Bytes the file's map carried after its entries stay with it.
    if (slot.source.size > 0 && map.count == map.listedCount - 1 && map.size > int64_t(map.entriesEnd))
        w.bytes(source.data() + map.entriesEnd, size_t(map.size) - map.entriesEnd);
    const size_t mapSize = w.position();

    size_t start[kMaxMapBlocks + 5];
    size_t checksumAt = 0, checksumBlock = 0;
    for (int i = 0; i < blocks; ++i) {
        start[i] = w.position();
        if (plan[i].kind == BlockKind::Cks && !plan[i].copied) checksumBlock = start[i];
        writeBlock(w, plan[i], slot, source, count, checksumAt);
    }
    start[blocks] = w.position();
    // Bytes the file carried past its last block stay at its end.
    if (slot.source.size > 0 && map.count > 0) {
        const SorBlock& last = map.blocks[map.count - 1];
        const int64_t end = last.offset + last.size;
        if (map.count == map.listedCount - 1 && end < int64_t(source.size()))
            w.bytes(source.data() + end, source.size() - size_t(end));
    }
    if (w.failed()) return 0;
    const size_t total = w.position();

    w.patchI32(mapSizeAt, int32_t(mapSize));
    for (int i = 0; i < blocks; ++i) w.patchI32(sizeAt[i], int32_t(start[i + 1] - start[i]));
    // The checksum covers everything before the checksum block.
    const uint16_t crc = crc16(std::span<const uint8_t>(out.data(), checksumBlock));
    out[checksumAt] = uint8_t(crc);
    out[checksumAt + 1] = uint8_t(crc >> 8);
    return total;
}

}  // namespace fv
