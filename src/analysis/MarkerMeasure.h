#pragma once
// What is measured at and between markers A and B of the current trace: the two-point
// readings, the nearest-event fallbacks, the insertion loss from four auxiliary points, the
// reflectance from three, and the routines that turn the auxiliary points into an event.
// The parameter panel and the report read every value from here.

#include "document/TraceRecords.h"

namespace fv {

class CQUARLODoc;

// Attenuations are shown only below this magnitude (dB/km).
inline constexpr float kShownAttenuationLimit = 1000.0f;

// The points of a slot that can be read, and point p held onto them (0 without points).
int tracePointCount(const TraceSlot& slot);
int pointOnTrace(const TraceSlot& slot, int p);
// The distance from the first point to the second (km); 0 with fewer than two points.
double pointSpacingKm(const TraceSlot& slot);

struct TwoPointReadings {
    float lossDb = 0;          // level at the earlier point minus level at the later one
    double distanceKm = 0;     // |distance[a] - distance[b]|
    bool attenuationDefined = false;  // false when both markers stand on one point
    float twoPointDbPerKm = 0;
    float lsaDbPerKm = 0;      // minus the slope of the least-squares line between the markers
    bool twoPointShown = false;  // defined and below the shown limit
    bool lsaShown = false;
};
// Markers at points a and b (clamped onto the trace). A trace without points reads zeros.
TwoPointReadings twoPointReadings(const TraceSlot& slot, int a, int b);

// Launch level (event 0's level) minus the level at point m; 0 without events.
float cumulativeLossAt(const TraceSlot& slot, int m);

// The event whose distance is nearest x km; ties keep the earlier event; -1 without events.
int nearestEventByDistance(const TraceSlot& slot, float xKm);
// The nearest event's loss, and its reflectance (0 for a non-reflective event). 0 when the
// trace has no events: `found` tells the two apart.
float nearestEventLoss(const TraceSlot& slot, float xKm, bool* found = nullptr);
float nearestEventReflectance(const TraceSlot& slot, float xKm, bool* found = nullptr);

// Which marker is active: 0 for A, 1 for B.
int activeMarkerIndex(const CQUARLODoc& doc);
// The active marker's point and its five auxiliary points, all clamped onto the current
// trace, so that nothing reads outside the trace whatever the sets hold.
struct ActiveMarkerPoints {
    int m = 0;
    int p[5] = {};
};
ActiveMarkerPoints activeMarkerPoints(const CQUARLODoc& doc);

// Insertion loss at the active marker from the four-point set: the step between the line
// before the event and the line after it, at the marker. 1 with `loss` set, or -1 (no
// value) when the four-point mode is not on.
int SpliceLossAtMarker(const CQUARLODoc& doc, float& loss);
// Reflectance at the active marker from the three-point set; always 1 (0 dB when the peak
// does not rise above the base).
int ReflectanceAtMarker(const CQUARLODoc& doc, float& reflectance);

// Everything read at and between the markers of the current trace, as the marker panel and
// the report show it.
struct MarkerReadings {
    TwoPointReadings between;      // A to B
    float cumulativeLoss = 0;      // to the active marker
    bool hasInsertionLoss = false; // false: no value ("-.--"), or no event to fall back on
    float insertionLoss = 0;       // four-point mode: SpliceLossAtMarker; else the nearest event's
    bool hasReflectance = false;   // false: no value, or the nearest event is non-reflective
    float reflectance = 0;         // three-point mode: ReflectanceAtMarker; else the nearest event's
};
MarkerReadings markerReadings(const CQUARLODoc& doc);

// Reflectance of a peak h dB above the base with the trace's parameters.
float reflectanceOfPeak(float h, const TraceParams& params);

// Turns the active marker and its points into an event of the current trace: added for
// set-up steps 5 and 6, replacing `editEvent` for steps 2 and 3. 1 when the list changed
// (values recomputed, set-up ended, hint 3001 sent), -1 when the points were refused.
int ApplyMarkerEvent(CQUARLODoc& doc);
// Inserts `record` into the current trace's list in point order. 1, or -1 when its points
// do not lie between the neighbouring events or the list is full (with a message).
int InsertEvent(CQUARLODoc& doc, TraceEvent record);

}  // namespace fv
