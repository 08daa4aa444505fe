#pragma once
// Traces put straight into a document's slots, as opening would leave them, for the view
// tests: straight lines of n points with a chosen spacing, 10 km long by default.

#include "document/CQUARLODoc.h"
#include "document/DocumentView.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace fv::test {

struct HandDoc {
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc;

    HandDoc() {
        dir.enter();
        doc = CQUARLODoc::create(prompts);
    }

    // n points `spacingKm` apart falling 0.1 dB a point from 40 dB above the floor; the
    // slot becomes current and the window shows it whole.
    TraceSlot& open(int s, const std::string& path, int n = 80, float spacingKm = 0.125f) {
        TraceSlot& t = doc->slots[s];
        t.pointCount = n;
        for (int j = 0; j < n; ++j) {
            t.distance[j] = spacingKm * float(j);
            t.level[j] = -10.0f - 0.1f * float(j) * (80.0f / float(n));
        }
        t.levelFloor = -50;
        t.verticalOffset = 0;
        t.spacingKm = spacingKm;
        t.totalLengthKm = double(t.distance[n - 1]) + spacingKm;
        t.colour = kSlotColours[s];
        t.path = path;
        t.eventCount = 0;
        t.inUse = 1;
        ++doc->openCount;
        doc->currentSlot = s;
        doc->markerA = n / 4;
        doc->markerB = n / 2;
        doc->kmPerDiv = float(t.totalLengthKm / 10);
        doc->kmPerDivFixed = int32_t(std::lround(t.totalLengthKm / 10 * 100000));
        doc->dbPerDiv = 5;
        doc->dbPerDivFixed = 500;
        doc->viewStartKm = doc->viewStartDb = 0;
        doc->zoomedH = doc->zoomedV = 0;
        return t;
    }
};

// A view that only listens: which hints reached it, from whom.
struct HintRecorder : DocumentView {
    explicit HintRecorder(CQUARLODoc& d) : doc(d) { doc.addView(this); }
    ~HintRecorder() override { doc.removeView(this); }
    void onUpdate(DocumentView* sender, int hint) override {
        hints.push_back(hint);
        senders.push_back(sender);
    }
    CQUARLODoc& doc;
    std::vector<int> hints;
    std::vector<DocumentView*> senders;
};

}  // namespace fv::test
