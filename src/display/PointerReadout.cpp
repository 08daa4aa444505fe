/*
 * Maps a pointer's pixel column to the current trace's point and formats that point's distance and
 * level for the status bar. pointerReadoutText relies on pointUnderColumn returning -1 whenever no
 * point applies.
 */
#include "display/PointerReadout.h"

#include "analysis/MarkerMeasure.h"
#include "display/GraphWindow.h"
#include "display/MarkerOverlay.h"
#include "document/TraceOrigin.h"

#include <cmath>
#include <cstdio>

namespace fv {

namespace {
constexpr const char* kReadoutGap = "   ";
}

int pointUnderColumn(const CQUARLODoc& doc, int x, int W) {
    if (!hasGraphWindow(doc) || W <= 0 || x < 0 || x >= W) return -1;
    const TraceSlot& t = doc.currentTrace();
    const int n = tracePointCount(t);
    const double step = pointSpacingKm(t);
    const double perKm = pixelScales(doc, W, 1).pixelsPerKm;
    // Each test is written as !(v > 0) so that a NaN scale is turned away as well.
    if (n < 1 || !(step > 0) || !std::isfinite(step) || !(perKm > 0)) return -1;
    // Point j lies at j x step on the axis, as the drawing places it.
    const double u = (x / perKm + doc.viewStartKm) / step;
    // This keeps columns up to half a step past either end.
    if (!(u > -0.5 && u < n - 0.5)) return -1;
    return std::min(roundedPixel(u), n - 1);
}

std::string pointerReadoutText(const CQUARLODoc& doc, int x, int W) {
    const int j = pointUnderColumn(doc, x, W);
    if (j < 0) return {};
    const TraceSlot& t = doc.currentTrace();
    const std::string distance =
        markerDistanceText(doc.lengthUnit, distanceFromOrigin(t, t.distance[j]), pointSpacingKm(t));
    char level[32];
    std::snprintf(level, sizeof level, "%1.3f dB", double(t.level[j]));
    return distance + kReadoutGap + level;
}

}  // namespace fv
