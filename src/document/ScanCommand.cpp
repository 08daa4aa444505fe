#include "document/ScanCommand.h"

#include <algorithm>
#include <vector>

#include "document/CQUARLODoc.h"
#include "document/DocumentView.h"
#include "document/MarkerDialogs.h"
#include "sorfile/bellcorefile.h"

namespace fv {

AnalysisContext analysisContextFor(const TraceSlot& slot, const float* distance)
{
    const TraceParams& p = slot.params;
    AnalysisContext c;
    c.rangeKm = p.rangeKm;
    c.pulseWidthNs = p.pulseWidthNs;
    c.dataSpacing = p.dataSpacing;
    c.wavelengthNm = p.wavelength / 10;
    c.backscatterDb = p.backscatterDb;
    c.endThresholdDb = p.endThresholdDb;
    c.suppressPoint = p.vendorWords[5];
    c.moduleCode = p.vendorWords[1];
    c.moduleVariant = p.vendorWords[3];
    c.pointCount = std::clamp(slot.pointCount, 0, kMaxPoints);
    c.distance = distance;
    c.searchStart = 0;
    c.moduleFlag = slot.moduleFlag;
    c.lossThresholdDb = usableLossThreshold(p.lossThresholdDb);
    c.reflThresholdDb = usableReflectanceThreshold(p.reflThresholdDb);
    // Times count from the origin, the user offset beyond the panel.
    if (slot.originTime - slot.gen.userOffset > 0) c.frontPanelPoint = pointOfTime(slot, -int64_t(slot.gen.userOffset));
    return c;
}

int scanSlot(TraceSlot& slot, const ProgressFn& progress)
{
    const int n = std::clamp(slot.pointCount, 0, kMaxPoints);
    std::fill(slot.derivative, slot.derivative + kMaxPoints, 1e-7f);
    std::fill(slot.workLevel, slot.workLevel + kMaxPoints, 1e-7f);
    // The run works on copies; the slot's own arrays stay as the file gave them.
    std::vector<float> levelCopy(slot.level, slot.level + n);
    std::vector<float> distance(slot.distance, slot.distance + n);
    std::vector<int32_t> detrendedFixed(static_cast<size_t>(n));
    AnalysisContext ctx = analysisContextFor(slot, distance.data());
    std::fill(slot.windowLog, slot.windowLog + kWindowLogSize, 0);

    const int count = DetectEvents(levelCopy.data(), slot.events, ctx, progress, slot.derivative, slot.detrended,
                                   &slot.fitSlope, &slot.fitIntercept, detrendedFixed.data(), slot.windowLog);
    slot.eventCount = count;
    for (int i = 0; i < count; ++i) {
        TraceEvent& e = slot.events[i];
        e.number = i + 1;
        // Stored so that reading the time back gives the same point.
        e.time = timeOfPoint(slot, e.pointIndex);
        if (e.endFlag == kEndFlagFibreEnd) slot.params.endToEndEnd = e.time;
    }
    if (slot.selectedEvent >= count) slot.selectedEvent = 0;
    return count;
}

void scanTraceFile(CQUARLODoc& doc)
{
    if (doc.openCount <= 0)
        return;
    TraceSlot& slot = doc.currentTrace();
    if (!slot.inUse)
        return;
    // No progress display: a scan of the longest trace takes a fraction of a second.
    scanSlot(slot);
    slot.modified = 1;
    cancelEventSetup(doc);  // the event being edited, or the place of a new one, is gone
    doc.updateAllViews(nullptr, kHintTracesChanged);
}

}  // namespace fv
