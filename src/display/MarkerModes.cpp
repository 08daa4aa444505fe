#include "display/MarkerModes.h"

#include "analysis/MarkerMeasure.h"
#include "display/GraphWindow.h"
#include "document/DocumentCommands.h"
#include "document/MarkerDialogs.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace fv {

void resetReflMarkerSets(CQUARLODoc& doc) {
    const int n = tracePointCount(doc.currentTrace());
    const int d = n / 10;
    const int markers[2] = {doc.markerA, doc.markerB};
    for (int m = 0; m < 2; ++m) {
        const int p = markers[m];
        doc.markerSets[m][0] = std::max(p - d, 0);
        doc.markerSets[m][1] = p;
        doc.markerSets[m][4] = p;
    }
    std::memcpy(doc.markerSetsSaved, doc.markerSets, sizeof doc.markerSets);
}

// The default points of a new event stay between the events on either side of its marker:
// the finish refuses points that reach past a neighbour, and the user should not have to
// move them before it is accepted the first time.
void holdMarkerSetsBetweenEvents(CQUARLODoc& doc) {
    const TraceSlot& t = doc.currentTrace();
    const int n = tracePointCount(t);
    const int markers[2] = {doc.markerA, doc.markerB};
    for (int m = 0; m < 2; ++m) {
        const int p = markers[m];
        int lo = 0, hi = n - 1;
        for (int i = 0; i < std::min(t.eventCount, kMaxEvents); ++i) {
            const int e = t.events[i].pointIndex;
            if (e < p) lo = std::max(lo, e + 1);
            else if (e > p) hi = std::min(hi, e - 1);
        }
        for (int& point : doc.markerSets[m]) point = std::clamp(point, std::min(lo, p), std::max(hi, p));
    }
    std::memcpy(doc.markerSetsSaved, doc.markerSets, sizeof doc.markerSets);
}

void shiftMarkerSets(CQUARLODoc& doc, int m, int d) {
    if (m < 0 || m > 1) return;
    const TraceSlot& t = doc.currentTrace();
    int* S = doc.markerSetsSaved[m];
    int* P = doc.markerSets[m];
    for (int i = 0; i < 5; ++i) S[i] += d;
    // Each point can only leave the trace on its own side while the order holds; the
    // other bound matters only after the keys broke the order, and keeps it on the trace.
    for (int i = 0; i < 5; ++i) P[i] = pointOnTrace(t, S[i]);
}

int pickAuxiliaryPoint(const CQUARLODoc& doc, const MarkerViewState& s, int x, int y, int W, int H) {
    if (doc.openCount <= 0) return -1;
    static constexpr int kFourPointOrder[] = {0, 1, 2, 3};
    static constexpr int kThreePointOrder[] = {4, 0, 1};
    std::span<const int> order;
    if (doc.auxMarkerMode == 1) order = kFourPointOrder;
    else if (doc.auxMarkerMode == 2) order = kThreePointOrder;
    else return -1;
    for (int i : order) {
        const Point p = s.handlePoints[i];
        if (p.x < 0 || p.x > W || p.y < 0 || p.y > H) continue;
        const long dx = long(x) - p.x, dy = long(y) - p.y;
        if (dx * dx + dy * dy <= 16) return i;
    }
    return -1;
}

void dragAuxiliaryPoint(CQUARLODoc& doc, MarkerViewState& s, double u) {
    const TraceSlot& t = doc.currentTrace();
    const int n = tracePointCount(t);
    if (doc.openCount <= 0 || n < 1) return;
    const int a = activeMarkerIndex(doc);
    int* P = doc.markerSets[a];
    const int M = activeMarkerPoints(doc).m;
    const int held = std::clamp(int(s.selectedHandle), 0, 4);
    const int delta = truncatedPixel(u - P[held]);
    int h = held;

    if (doc.auxMarkerMode == 1) {
        // Coinciding points are pulled apart by the direction of the drag.
        if (P[0] == P[1] && P[1] == P[2] && P[2] == P[3]) h = delta > 0 ? 3 : 0;
        else if (held == 0 && P[0] == P[1] && delta > 0) h = 1;
        else if (held == 2 && P[2] == P[3] && delta > 0) h = 3;
        else if (held == 1 && P[1] == P[2] && delta > 0) h = 2;
        if (h == 4) return;  // the peak belongs to the three-point mode
        long v = std::min<long>(long(P[h]) + delta, n - 1);
        switch (h) {
            case 0: v = std::min<long>(std::max<long>(v, 0), P[1]); break;
            case 1: v = std::min<long>(std::max<long>(v, P[0]), M); break;
            case 2: v = std::max<long>(std::min<long>(v, P[3]), M); break;
            case 3: v = std::min<long>(std::max<long>(v, P[2]), n - 1); break;
        }
        P[h] = int(std::clamp<long>(v, 0, n - 1));
    } else if (doc.auxMarkerMode == 2) {
        // The three-point drag leaves P2 alone: it is neither drawn nor measured in this
        // mode, so it must not take a drag away from the point the user holds.
        if (h == 2 || h == 3) return;
        if (held == 0 && P[0] == P[1] && delta > 0) h = 1;
        long v = std::min<long>(long(P[h]) + delta, n - 1);
        switch (h) {
            case 0: v = std::min<long>(std::max<long>(v, 0), P[1]); break;
            case 1: v = std::min<long>(std::max<long>(v, P[0]), M); break;
            default: break;  // the peak may stand on either side of the marker
        }
        P[h] = int(std::clamp<long>(v, 0, n - 1));
    } else {
        return;
    }
    s.selectedHandle = h;
    doc.markerSetsSaved[a][h] = P[h];
}

bool runMarkerModeCommand(CQUARLODoc& doc, int id) {
    if (doc.openCount <= 0) return false;
    // While an event is modified, the points loaded from it survive the switch into the
    // mode of its stage.
    const bool keepFour = doc.markerSetSource == 2 || doc.markerSetSource == 3;
    const bool keepThree = doc.markerSetSource == 1;
    switch (id) {
        case kCmdInsertionLossMarkers:
            if (doc.auxMarkerMode == 1) {
                doc.auxMarkerMode = 0;
                return true;
            }
            [[fallthrough]];
        case kCmdFourPointMode:
            if (!keepFour) doc.resetMarkerSets();
            doc.auxMarkerMode = 1;
            return true;
        case kCmdReflectanceMarkers:
            if (doc.auxMarkerMode == 2) {
                doc.auxMarkerMode = 0;
                return true;
            }
            [[fallthrough]];
        case kCmdThreePointMode:
            if (!keepThree) resetReflMarkerSets(doc);
            doc.auxMarkerMode = 2;
            return true;
        default: return false;
    }
}

bool runEventSetupCommand(CQUARLODoc& doc, int id) {
    switch (id) {
        case kCmdAddReflectiveEvent:
            if (doc.openCount <= 0 || doc.markerSetSource != 0) return false;
            runMarkerModeCommand(doc, kCmdThreePointMode);
            holdMarkerSetsBetweenEvents(doc);
            doc.markerSetSource = 4;
            if (doc.reflDialog) doc.reflDialog->showDialog();
            return true;
        case kCmdAddNonReflectiveEvent:
            if (doc.openCount <= 0 || doc.markerSetSource != 0) return false;
            runMarkerModeCommand(doc, kCmdFourPointMode);
            holdMarkerSetsBetweenEvents(doc);
            doc.markerSetSource = 6;
            if (doc.spliceDialog) doc.spliceDialog->showDialog();
            return true;
        case kCmdThreePointDone:
            // Only from the three-point stage: elsewhere it would start a stage out of turn.
            if (doc.openCount <= 0 || (doc.markerSetSource != 1 && doc.markerSetSource != 4)) return false;
            doc.markerSetSource = doc.markerSetSource == 1 ? 2 : 5;
            if (doc.reflDialog) doc.reflDialog->hideDialog();
            if (doc.spliceDialog) doc.spliceDialog->showDialog();
            runMarkerModeCommand(doc, kCmdInsertionLossMarkers);
            if (doc.markerSetSource == 5) holdMarkerSetsBetweenEvents(doc);  // a new event's points
            return true;
        case kCmdFourPointDone: {
            // Without a four-point stage in progress there is nothing to finish; finishing
            // anyway would overwrite whatever event `editEvent` still names.
            const int src = doc.markerSetSource;
            if (doc.openCount <= 0 || (src != 2 && src != 3 && src != 5 && src != 6)) return false;
            ApplyMarkerEvent(doc);
            return true;
        }
        case kCmdFourPointCancel:
            cancelEventSetup(doc);
            return true;
        default: return false;
    }
}

}  // namespace fv
