#pragma once
// A document with hand-made traces for the marker, measurement and interaction tests:
// straight or stepped levels, events placed by hand, and a view that records the hints.

#include "document/CQUARLODoc.h"
#include "document/DocumentView.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fv::test {

struct HintLog : DocumentView {
    std::vector<int> hints;
    void onUpdate(DocumentView*, int hint) override { hints.push_back(hint); }
    bool saw(int hint) const {
        for (int h : hints)
            if (h == hint) return true;
        return false;
    }
};

struct MarkerDoc {
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc;
    HintLog log;

    MarkerDoc() {
        dir.enter();
        doc = CQUARLODoc::create(prompts);
        doc->addView(&log);
    }
    ~MarkerDoc() { doc->removeView(&log); }

    // n points `spacing` km apart in slot s, levels from `level`, made current and shown whole.
    TraceSlot& open(int s, int n, float spacing, const std::function<float(int)>& level) {
        TraceSlot& t = doc->slots[s];
        t.clearRecords();
        t.pointCount = n;
        for (int j = 0; j < n; ++j) {
            t.distance[j] = spacing * float(j);
            t.level[j] = level(j);
        }
        t.spacingKm = double(t.distance[1]) - double(t.distance[0]);
        t.totalLengthKm = double(t.distance[n - 1]) + t.spacingKm;
        t.levelFloor = -50;
        t.colour = kSlotColours[s];
        t.verticalOffset = 0;
        t.path = "trace" + std::to_string(s) + ".sor";
        t.params.dataSpacing = 10000;
        t.params.pulseWidthNs = 100;
        t.params.backscatterDb = 50;
        t.params.wavelength = 15500;
        t.eventCount = 0;
        t.modified = 0;
        t.inUse = 1;
        ++doc->openCount;
        doc->currentSlot = s;
        doc->kmPerDiv = float(t.totalLengthKm / 10);
        doc->dbPerDiv = 5;
        doc->viewStartKm = doc->viewStartDb = 0;
        doc->zoomedH = doc->zoomedV = 0;
        return t;
    }
    // An event of `type` at point p with its auxiliary points.
    static void addEvent(TraceSlot& t, int type, int p, std::initializer_list<int> markers = {}) {
        TraceEvent& e = t.events[t.eventCount];
        e = TraceEvent{};
        e.type = type;
        e.pointIndex = p;
        e.distanceKm = t.distance[p];
        e.number = t.eventCount + 1;
        int i = 0;
        for (int m : markers) e.markers[i++] = m;
        ++t.eventCount;
    }
};

}  // namespace fv::test
