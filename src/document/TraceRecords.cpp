#include "document/TraceRecords.h"

#include <algorithm>

namespace fv {

void TraceSlot::clearRecords() {
    pointCount = 0;
    // Events past the count hold nothing anyone reads; those the last file used are cleared.
    std::fill(events, events + std::clamp(eventCount, 0, kMaxEvents), TraceEvent{});
    eventCount = 0;
    selectedEvent = 0;
    totalLengthKm = spacingKm = originKm = 0;
    originTime = 0;
    gen = {};
    fxd = {};
    sup = {};
    vendor = {};
    params = {};
    moduleFlag = 0;
    modified = 0;
    clipped = kClipNone;
    source.size = source.genTailBegin = source.genTailEnd = source.keyTailBegin = source.keyTailEnd = 0;
    source.eventCount = 0;
    source.vendorBlockIsOurs = false;
    source.dataScale = 0;
    source.dataValuesBegin = 0;
}

void TraceSlot::renumberEvents() {
    for (int i = 0; i < std::clamp(eventCount, 0, kMaxEvents); ++i) events[i].number = i + 1;
}

}  // namespace fv
