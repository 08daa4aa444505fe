#pragma once
// Documents and files for the report tests: a current trace with n events, and trace files
// with n events written to a folder.

#include "document/CQUARLODoc.h"
#include "print/ReportRun.h"
#include "support/HandTraces.h"
#include "support/RecordingCanvas.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace fv::test {

// A4 in hundredths of an inch, and the report area inside it.
inline constexpr Rect kA4{0, 0, 827, 1169};
inline constexpr Rect kA4Area{50, 40, 777, 1129};

// Makes the current trace of `h` a straight fibre of `points` points with `events` events:
// the start, non-reflective steps and a reflective end.
inline TraceSlot& openTraceWithEvents(HandDoc& h, int events, int points = 1000) {
    TraceSlot& t = h.open(0, "/data/route-7.sor", points, 0.01f);
    t.eventCount = events;
    for (int i = 0; i < events; ++i) {
        TraceEvent& e = t.events[i];
        e = TraceEvent{};
        e.type = i == 0 ? kEventStart : (i == events - 1 ? kEventEnd : kEventNonReflective);
        e.endFlag = i == events - 1 && i > 0 ? kEndFlagFibreEnd : 0;
        e.number = i + 1;
        e.pointIndex = int(int64_t(i) * (points - 1) / std::max(events - 1, 1));
        e.distanceKm = t.distance[e.pointIndex];
        e.loss = 0.1f;
        e.attenuation = 0.2f;
        e.cumulativeLoss = 0.1f * float(i);
    }
    return t;
}

// Texts that are whole numbers at x, in drawing order after the first text `after`.
inline std::vector<int> numbersAt(const RecordingCanvas& c, int x, const std::string& after) {
    std::vector<int> out;
    bool seen = false;
    for (const DrawCall& call : c.calls) {
        if (call.kind != CallKind::Text) continue;
        if (call.text == after) seen = true;
        if (!seen || call.points[0].x != x || call.text.empty()) continue;
        if (call.text.find_first_not_of("0123456789") == std::string::npos) out.push_back(std::atoi(call.text.c_str()));
    }
    return out;
}

inline const DrawCall* firstTextStarting(const RecordingCanvas& c, const std::string& prefix) {
    for (const DrawCall& call : c.calls)
        if (call.kind == CallKind::Text && call.text.rfind(prefix, 0) == 0) return &call;
    return nullptr;
}

// A trace file of `points` points with `events` events spread along it.
inline std::vector<uint8_t> traceFileWithEvents(int events, int points = 1000) {
    SorFile f;
    std::vector<EventSpec> list;
    for (int i = 0; i < events; ++i) {
        EventSpec e;
        e.code = i == 0 ? "1F9999" : "0F9999";
        e.time = int32_t(int64_t(i) * (points - 2) / std::max(events, 1)) * 10;
        e.loss = 100;
        list.push_back(e);
    }
    f.blocks = {genBlock(), supBlock(), fxdBlock(), keyEventsBlock(list), dataPtsBlockOf(points), checksumBlock()};
    return f.build();
}

}  // namespace fv::test
