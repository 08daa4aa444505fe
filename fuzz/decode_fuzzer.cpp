// Arbitrary bytes into the trace reader; whatever decodes is written back and read again.
// The second reading must give what the first gave, and writing that again must give the
// same bytes: saving a file twice changes nothing.
#include "sorfile/bellcorefile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Two NaNs count as the same value. NaN never equals itself, so a NaN field that survives both
// readings would otherwise fail the round trip.
bool sameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool sameEvent(const fv::TraceEvent& a, const fv::TraceEvent& b) {
    return a.type == b.type && a.endFlag == b.endFlag && a.number == b.number && a.time == b.time &&
           a.pointIndex == b.pointIndex && sameFloat(a.distanceKm, b.distanceKm) && sameFloat(a.loss, b.loss) &&
           sameFloat(a.attenuation, b.attenuation) && sameFloat(a.reflectance, b.reflectance) &&
           std::memcmp(a.markers, b.markers, sizeof a.markers) == 0 && std::strcmp(a.comment, b.comment) == 0;
}

bool sameTrace(const fv::TraceSlot& a, const fv::TraceSlot& b) {
    // Counts are compared first because the byte comparisons and the event loop below take their
    // lengths from a alone. Samples are compared as raw bytes, so a NaN matches itself only with
    // the same bit pattern, and 0 and -0 differ.
    if (a.pointCount != b.pointCount || a.eventCount != b.eventCount) return false;
    if (std::memcmp(a.level, b.level, sizeof(float) * size_t(a.pointCount)) != 0) return false;
    if (std::memcmp(a.distance, b.distance, sizeof(float) * size_t(a.pointCount)) != 0) return false;
    for (int i = 0; i < a.eventCount; ++i)
        if (!sameEvent(a.events[i], b.events[i])) return false;
    return std::strcmp(a.gen.cableId, b.gen.cableId) == 0 && std::strcmp(a.gen.comment, b.gen.comment) == 0 &&
           a.gen.userOffset == b.gen.userOffset && a.fxd.acqOffset == b.fxd.acqOffset &&
           a.fxd.acqRange == b.fxd.acqRange && a.fxd.averagingTime == b.fxd.averagingTime &&
           sameFloat(a.params.rangeKm, b.params.rangeKm) && a.params.markerA == b.params.markerA &&
           a.params.markerB == b.params.markerB;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // These are held across inputs, so each run reuses the same two slots and buffers.
    static auto first = std::make_unique<fv::TraceSlot>();
    static auto second = std::make_unique<fv::TraceSlot>();
    static std::vector<uint8_t> once(fv::kFileBufferSize), twice(fv::kFileBufferSize);
    // Input that the reader rejects ends the run without any check.
    if (!fv::decodeTraceFile(std::span<const uint8_t>(data, size), *first)) return 0;
    const size_t written = fv::encodeTraceFile(once, *first, 0);
    // A zero length from the writer ends the run rather than trapping.
    if (written == 0) return 0;
    if (!fv::decodeTraceFile(std::span<const uint8_t>(once.data(), written), *second)) __builtin_trap();
    if (!sameTrace(*first, *second)) __builtin_trap();
    const size_t again = fv::encodeTraceFile(twice, *second, 0);
    // Writing the re-read trace must give back the first output byte for byte, length included.
    if (again != written || std::memcmp(once.data(), twice.data(), written) != 0) __builtin_trap();
    return 0;
}
