#pragma once
// A trace in the document with every kind of event the table shows, at known distances
// and with known values, for the event-table tests.

#include "document/CQUARLODoc.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fv::test {

struct EventSpecRow {
    int type;
    int endFlag;
    float distanceKm;
    float reflectance, loss, attenuation, cumulative;
};

// Start, a loss step, a gain step, a reflective event, the end, a type the list does not
// have (7) and type 4, on a fibre of `points` points 10 m apart.
inline constexpr EventSpecRow kEveryKind[] = {
    {0, 0, 0.0f, -45.678f, 0.0f, 0.0f, 0.0f},
    {3, 0, 1.5f, 0.0f, 0.123f, 0.2f, 0.423f},
    {3, 0, 2.25f, 0.0f, -0.05f, 0.21f, 0.53f},
    {2, 0, 3.0f, -40.5f, 0.5f, 0.19f, 1.2f},
    {1, 3, 5.0f, -14.2f, 0.0f, 0.2f, 2.0f},
    {7, 0, 6.0f, -30.0f, 0.3f, 0.2f, 2.5f},
    {4, 0, 7.0f, -31.0f, 0.25f, 0.2f, 2.8f},
};
inline constexpr float kEveryKindSpacingKm = 0.01f;
inline constexpr int kEveryKindTimePerPoint = 10;  // dataSpacing 100000

// Fills slot 0 with a straight fibre and the given events, and makes it the one open trace.
template <size_t N>
TraceSlot& openEventTrace(CQUARLODoc& doc, const EventSpecRow (&events)[N], int points = 1000,
                          const std::string& path = "/tmp/every-kind.sor") {
    TraceSlot& t = doc.slots[0];
    t.clearRecords();
    t.pointCount = points;
    for (int i = 0; i < points; ++i) {
        t.distance[i] = float(i) * kEveryKindSpacingKm;
        t.level[i] = -5.0f - 0.2f * t.distance[i];
    }
    t.spacingKm = kEveryKindSpacingKm;
    t.totalLengthKm = points * double(kEveryKindSpacingKm);
    t.params.dataSpacing = kEveryKindTimePerPoint * 10000;
    t.params.wavelength = 15500;
    t.params.pointCount = points;
    t.eventCount = int(N);
    for (size_t i = 0; i < N; ++i) {
        TraceEvent& e = t.events[i];
        const EventSpecRow& s = events[i];
        e.type = s.type;
        e.endFlag = s.endFlag;
        e.number = int(i) + 1;
        e.distanceKm = s.distanceKm;
        e.reflectance = s.reflectance;
        e.loss = s.loss;
        e.attenuation = s.attenuation;
        e.cumulativeLoss = s.cumulative;
        e.pointIndex = std::min(int(std::lround(s.distanceKm / kEveryKindSpacingKm)), points - 1);
        e.time = e.pointIndex * kEveryKindTimePerPoint;
        const int p = e.pointIndex;
        const int m[5] = {p - 20, p - 5, p + 5, p + 20, p + 25};
        for (int k = 0; k < 5; ++k) e.markers[k] = std::clamp(m[k], 0, points - 1);
    }
    t.path = path;
    t.inUse = 1;
    t.colour = kSlotColours[0];
    doc.currentSlot = 0;
    doc.openCount = 1;
    doc.markerA = points / 3;
    doc.markerB = 2 * points / 3;
    doc.activeMarker = 0;
    return t;
}

}  // namespace fv::test
