/*
 * Takes readings at and between markers A and B of the current trace, and turns a marker set into
 * an event. Every point index is clamped onto the trace by pointOnTrace before it is read, so
 * marker values that fall outside the trace cannot index past its arrays. markerReadings combines
 * the two-point readings, the cumulative loss and either the auxiliary-point results or the
 * nearest-event values, depending on auxMarkerMode. ApplyMarkerEvent builds a TraceEvent from the
 * active marker's five points, then inserts it or replaces editEvent, recomputes the list and ends
 * the set-up.
 */
#include "analysis/MarkerMeasure.h"

#include "analysis/EventValues.h"
#include "analysis/LineFit.h"
#include "document/CQUARLODoc.h"
#include "document/MarkerDialogs.h"
#include "document/TextTable.h"
#include "sorfile/bellcorefile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace fv {

namespace {

// Level of the line fitted over a..b (either order) at x km.
float lineAt(const TraceSlot& slot, int a, int b, float x) {
    // The fit always runs from the lower to the higher index, so callers may pass the two points
    // in either order.
    const LineFitResult f = FitLine(slot.level, slot.distance, std::min(a, b), std::max(a, b));
    return f.slope * x + f.intercept;
}

// A side with a single point has no line of its own: take a line of the usual fibre
// slope, -0.3 dB/km, through that point. This is what a user expects of a one-point
// stretch; the level then falls with distance as on any fibre.
float singlePointLineAt(const TraceSlot& slot, int p, float x) {
    return slot.level[p] - 0.3f * (x - slot.distance[p]);
}

bool finiteOr(float v) { return std::isfinite(v); }

}  // namespace

// pointCount is clamped into 0..kMaxPoints, so a corrupt count never lets a reader run past the
// level and distance arrays.
int tracePointCount(const TraceSlot& slot) { return std::clamp(slot.pointCount, 0, kMaxPoints); }
// With no points the upper bound becomes 0, so every index maps to point 0.
int pointOnTrace(const TraceSlot& slot, int p) { return std::clamp(p, 0, std::max(tracePointCount(slot) - 1, 0)); }
double pointSpacingKm(const TraceSlot& slot) {
    return tracePointCount(slot) > 1 ? double(slot.distance[1]) - double(slot.distance[0]) : 0.0;
}

TwoPointReadings twoPointReadings(const TraceSlot& slot, int a, int b) {
    TwoPointReadings r;
    if (tracePointCount(slot) < 1) return r;
    a = pointOnTrace(slot, a);
    b = pointOnTrace(slot, b);
    const int first = std::min(a, b), last = std::max(a, b);
    // The loss is always the earlier point minus the later one, whatever the marker order. For
    // example, a=120 and b=80 give level[80] - level[120].
    r.lossDb = slot.level[first] - slot.level[last];
    r.distanceKm = std::fabs(double(slot.distance[a]) - double(slot.distance[b]));
    // With both markers on one point there is no span, so only loss and distance are set.
    if (a == b) return r;
    r.attenuationDefined = true;
    // For example, a loss of 3 dB over 10 km gives 0.3 dB/km. Two distinct points at equal
    // distance divide by zero, and the non-finite result fails the shown test below.
    r.twoPointDbPerKm = float(r.lossDb / r.distanceKm);
    // The slope is negated because the level falls with distance, which makes a normal fibre read
    // as positive dB/km.
    r.lsaDbPerKm = -FitLine(slot.level, slot.distance, first, last).slope;
    r.twoPointShown = finiteOr(r.twoPointDbPerKm) && std::fabs(r.twoPointDbPerKm) < kShownAttenuationLimit;
    r.lsaShown = finiteOr(r.lsaDbPerKm) && std::fabs(r.lsaDbPerKm) < kShownAttenuationLimit;
    return r;
}

float cumulativeLossAt(const TraceSlot& slot, int m) {
    if (slot.eventCount <= 0 || tracePointCount(slot) < 1) return 0;
    // The launch level is taken from event 0 as stored, not from the trace.
    return slot.events[0].level - slot.level[pointOnTrace(slot, m)];
}

int nearestEventByDistance(const TraceSlot& slot, float xKm) {
    int best = -1;
    float bestDiff = 10000;
    const int count = std::clamp(slot.eventCount, 0, kMaxEvents);
    for (int i = 0; i < count; ++i) {
        const float d = std::fabs(slot.events[i].distanceKm - xKm);
        // Starting from 10000 km, the first event that lies strictly closer wins.
        if (d < bestDiff) {  // strictly closer: ties keep the earlier event
            bestDiff = d;
            best = i;
        }
    }
    return best;
}

float nearestEventLoss(const TraceSlot& slot, float xKm, bool* found) {
    const int e = nearestEventByDistance(slot, xKm);
    if (found) *found = e >= 0;
    return e >= 0 ? slot.events[e].loss : 0.0f;
}

float nearestEventReflectance(const TraceSlot& slot, float xKm, bool* found) {
    const int e = nearestEventByDistance(slot, xKm);
    // A non-reflective event has no reflectance to show, so `found` is false even though an event
    // exists.
    if (found) *found = e >= 0 && slot.events[e].type != kEventNonReflective;
    if (e < 0 || slot.events[e].type == kEventNonReflective) return 0.0f;
    return slot.events[e].reflectance;
}

// Any nonzero activeMarker selects B.
int activeMarkerIndex(const CQUARLODoc& doc) { return doc.activeMarker == 0 ? 0 : 1; }

ActiveMarkerPoints activeMarkerPoints(const CQUARLODoc& doc) {
    const TraceSlot& t = doc.currentTrace();
    ActiveMarkerPoints r;
    const int which = activeMarkerIndex(doc);
    r.m = pointOnTrace(t, which == 0 ? doc.markerA : doc.markerB);
    // The active marker's row of markerSets supplies the five auxiliary points: p[0..1] before the
    // event, p[2..3] after it, and p[4] the peak.
    for (int i = 0; i < 5; ++i) r.p[i] = pointOnTrace(t, doc.markerSets[which][i]);
    return r;
}

int SpliceLossAtMarker(const CQUARLODoc& doc, float& loss) {
    if (doc.auxMarkerMode != 1) return -1;
    const TraceSlot& t = doc.currentTrace();
    if (tracePointCount(t) < 1) return -1;
    const ActiveMarkerPoints a = activeMarkerPoints(doc);
    const float x = t.distance[a.m];
    const int p1 = a.p[0], p2 = a.p[1], p3 = a.p[2], p4 = a.p[3];
    // Both lines are evaluated at the marker's distance, so the loss is the vertical step there.
    // For example, -10.2 dB before and -10.6 dB after give 0.4 dB.
    const float before = p1 != p2 ? lineAt(t, p1, p2, x) : singlePointLineAt(t, p2, x);
    const float after = p3 != p4 ? lineAt(t, p3, p4, x) : singlePointLineAt(t, p3, x);
    loss = before - after;
    return 1;
}

float reflectanceOfPeak(float h, const TraceParams& params) {
    // The negated comparison also turns away a NaN height.
    if (!(h > 0.001f)) return 0.0f;
    const double pulseTerm = params.pulseWidthNs > 0 ? 10.0 * std::log10(double(params.pulseWidthNs)) : 0.0;
    // The first term turns the peak height into a ratio: h = 3 dB gives 10^0.6 - 1 ≈ 2.98, or
    // about 4.75 dB. Backscatter, the pulse width in dB and the vendor value then shift it.
    const double r = 10.0 * std::log10(std::pow(10.0, 2.0 * h / 10.0) - 1.0) -
                     (double(params.backscatterDb) - pulseTerm) + double(params.vendorValue);
    return std::isfinite(r) ? float(r) : 0.0f;
}

int ReflectanceAtMarker(const CQUARLODoc& doc, float& reflectance) {
    const TraceSlot& t = doc.currentTrace();
    reflectance = 0;
    if (tracePointCount(t) < 1) return 1;
    const ActiveMarkerPoints a = activeMarkerPoints(doc);
    const int p1 = a.p[0], p2 = a.p[1], p5 = a.p[4];
    // When the active marker stands on point 0, the base is the level at that marker.
    float base = t.level[a.m];
    const float peak = t.level[p5];
    if (a.m != 0) {
        base = t.level[p2];
        // A before-stretch of more than ten points is fitted with a line and evaluated under the
        // peak. A shorter one uses the level at p2 alone.
        if (p2 - p1 > 10) base = lineAt(t, p1, p2, t.distance[p5]);
    }
    reflectance = reflectanceOfPeak(peak - base, t.params);
    return 1;
}

MarkerReadings markerReadings(const CQUARLODoc& doc) {
    MarkerReadings r;
    if (doc.openCount <= 0) return r;
    const TraceSlot& t = doc.currentTrace();
    if (tracePointCount(t) < 1) return r;
    const int m = activeMarkerPoints(doc).m;
    const float x = t.distance[m];
    r.between = twoPointReadings(t, doc.markerA, doc.markerB);
    r.cumulativeLoss = cumulativeLossAt(t, m);
    // Four-point mode (1) measures at the marker. Any other mode falls back to the nearest event's
    // loss.
    if (doc.auxMarkerMode == 1) r.hasInsertionLoss = SpliceLossAtMarker(doc, r.insertionLoss) == 1;
    else r.insertionLoss = nearestEventLoss(t, x, &r.hasInsertionLoss);
    if (doc.auxMarkerMode == 2) r.hasReflectance = ReflectanceAtMarker(doc, r.reflectance) == 1;
    else r.reflectance = nearestEventReflectance(t, x, &r.hasReflectance);
    return r;
}

int InsertEvent(CQUARLODoc& doc, TraceEvent record) {
    TraceSlot& t = doc.currentTrace();
    const int count = std::clamp(t.eventCount, 0, kMaxEvents);
    // An empty list takes the event as its first, with nothing to lie between.
    if (count == 0) {
        record.number = 1;
        t.events[0] = record;
        t.eventCount = 1;
        return 1;
    }
    // A full table has no room: say so and leave it as it is.
    if (count >= kMaxEvents) {
        doc.prompts().message(textOf(145), textOf(137));
        return -1;
    }
    const int p = record.pointIndex;
    int i = 0;
    while (i < count && t.events[i].pointIndex <= p) ++i;
    const int* m = record.markers;
    bool fits;
    if (i == 0) {
        // Nothing goes before the start of the fibre.
        fits = false;
    } else {
        const int previous = t.events[i - 1].pointIndex;
        // The before-points must lie past the previous event, and the after-points before the next
        // one. In the example, m[0] and m[1] must exceed 200, and m[2] and m[3] must be below 500.
        fits = previous < m[0] && previous < m[1];
        if (i < count) fits = fits && m[2] < t.events[i].pointIndex && m[3] < t.events[i].pointIndex;
    }
    if (!fits) {
        doc.prompts().message(textOf(146), textOf(145));
        return -1;
    }
    // Entries shift up from the end, so none is overwritten before it is copied. count <
    // kMaxEvents keeps events[count] within the table.
    for (int k = count; k > i; --k) t.events[k] = t.events[k - 1];
    t.events[i] = record;
    t.eventCount = count + 1;
    t.renumberEvents();
    return 1;
}

int ApplyMarkerEvent(CQUARLODoc& doc) {
    if (doc.openCount <= 0) return -1;
    TraceSlot& t = doc.currentTrace();
    if (tracePointCount(t) < 1) return -1;
    const ActiveMarkerPoints a = activeMarkerPoints(doc);
    const int m = a.m;
    const float x = t.distance[m];
    const int source = doc.markerSetSource;
    // Set-up sources 5 and 6 add an event; all other sources replace editEvent.
    const bool adding = source == 5 || source == 6;
    const int count = std::clamp(t.eventCount, 0, kMaxEvents);
    const int e = doc.editEvent;
    // Replacing needs an event to replace.
    if (!adding && (e < 0 || e >= count)) return -1;

    TraceEvent r;
    // Only a replacement of event 0 through source 2 builds a start event. It sits at the first
    // point and has no before-points.
    const bool startEvent = !adding && e == 0 && source == 2;
    if (source == 3 || source == 6) {
        r.type = kEventNonReflective;
        r.distanceKm = x;
        for (int i = 0; i < 4; ++i) r.markers[i] = a.p[i];
        r.markers[4] = 0;
    } else {
        if (startEvent) {
            r.type = kEventStart;
            r.distanceKm = t.distance[0];
            r.markers[0] = r.markers[1] = 0;
        } else {
            r.type = kEventReflective;
            r.distanceKm = x;
            r.markers[0] = a.p[0];
            r.markers[1] = a.p[1];
        }
        r.markers[2] = a.p[2];
        r.markers[3] = a.p[3];
        r.markers[4] = a.p[4];
    }
    r.endFlag = 0;
    r.pointIndex = m;
    // pointIndex and time follow the active marker even for a start event, whose distance is that
    // of point 0.
    r.time = timeOfPoint(t, m);

    if (r.type == kEventNonReflective) {
        r.reflectance = 0;
        r.level = t.level[m];
        float loss = 0;
        // A loss is set only in four-point mode, because SpliceLossAtMarker returns -1 otherwise.
        if (SpliceLossAtMarker(doc, loss) == 1) r.loss = loss;
    } else if (startEvent) {
        const int m3 = r.markers[2], m4 = r.markers[3];
        // With m3 == m4, this is the same -0.3 dB/km line through point m3 that singlePointLineAt
        // uses.
        r.level = m3 != m4 ? lineAt(t, m3, m4, x) : t.level[m3] + 0.3f * t.distance[m3] - 0.3f * x;
        float peak = -10000;
        for (int j = 0; j < m3; ++j) peak = std::max(peak, t.level[j]);
        // Only a peak above the launch level has a reflectance; one below it (or no point
        // before m3 at all) would take the logarithm of a negative number.
        const float h = peak - r.level;
        r.reflectance = h > 0.001f ? reflectanceOfPeak(h, t.params) : -70.0f;
        r.loss = 0.0000001f;
    } else {
        r.level = t.level[m];
        float loss = 0;
        if (SpliceLossAtMarker(doc, loss) == 1) r.loss = loss;
        float refl = 0;
        ReflectanceAtMarker(doc, refl);
        r.reflectance = refl;
    }

    if (adding) {
        if (InsertEvent(doc, r) != 1) return -1;
    } else {
        bool fits = true;
        // The same ordering rule as InsertEvent applies, checked against the replaced event's
        // neighbours. Event 0 has only a next neighbour to check.
        if (e > 0) {
            const int previous = t.events[e - 1].pointIndex;
            fits = previous < r.markers[0] && previous < r.markers[1];
            if (e < count - 1)
                fits = fits && r.markers[2] < t.events[e + 1].pointIndex && r.markers[3] < t.events[e + 1].pointIndex;
        } else if (count > 1) {
            fits = r.markers[2] < t.events[1].pointIndex && r.markers[3] < t.events[1].pointIndex;
        }
        if (!fits) {
            // The set-up stays as it is, so that the user can move the points or cancel.
            doc.prompts().message(textOf(145), textOf(146));
            return -1;
        }
        // The replaced event's end flag and list position carry over, so numbering needs no
        // renumbering pass.
        r.endFlag = t.events[e].endFlag;
        r.number = e + 1;
        // A re-measured event keeps the note the file gave it.
        std::memcpy(r.comment, t.events[e].comment, sizeof r.comment);
        t.events[e] = r;
    }

    // Losses, levels and reflectances of the whole list depend on their neighbours, so they are
    // recomputed after any change before views are told.
    RecomputeEvents(t);
    t.modified = 1;
    cancelEventSetup(doc);
    doc.updateAllViews(nullptr, kHintTracesChanged);
    return 1;
}

}  // namespace fv
