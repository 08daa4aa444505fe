// Arbitrary bytes into the trace reader; whatever decodes is scanned by the event
// detector, whose event list must stay within the trace and the records' limits.
#include "document/ScanCommand.h"
#include "sorfile/bellcorefile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto slot = std::make_unique<fv::TraceSlot>();
    if (!fv::decodeTraceFile(std::span<const uint8_t>(data, size), *slot)) return 0;
    const int count = fv::scanSlot(*slot);
    if (count < 0 || count > fv::kMaxEvents) __builtin_trap();
    for (int i = 0; i < count; ++i) {
        const fv::TraceEvent& e = slot->events[i];
        if (e.pointIndex < 0 || e.pointIndex >= slot->pointCount) __builtin_trap();
        for (int m : e.markers)
            if (m < 0 || m >= slot->pointCount) __builtin_trap();
    }
    return 0;
}
