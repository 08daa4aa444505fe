/*
 * Turns pointer, wheel, key and context-menu input on the graph into changes to the document
 * (marker positions, trace offsets, the view window, the current trace) and into repaint requests
 * and hints to its host. A press picks one kind of drag and records it in `state`, each move
 * continues that drag, and release applies and ends it. Commands go through handlesCommand,
 * commandEnabled, commandChecked and runCommand. When the markers are locked,
 * `state.lockedMarkers` keeps unclamped positions, so the other marker can follow past the trace's
 * ends and come back.
 */
#include "display/GraphInteraction.h"

#include "analysis/MarkerMeasure.h"
#include "display/GraphWindow.h"
#include "display/MarkerModes.h"
#include "display/PointerReadout.h"
#include "document/DocumentCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fv {

namespace {

// Context-menu command ids handled only in this file.
constexpr int kCmdSetCurrent = 32821;
constexpr int kCmdCloseFromMenu = 32822;
constexpr int kCmdMenuReturn = 32827;
// Locked positions may run outside the trace, but never far enough to overflow.
constexpr int kLockedLimit = 1 << 30;
// A flung wheel may report many notches at once; past this many pages the scroll has long
// reached the trace's end.
constexpr int kMostPagesPerWheel = 100;

// Rejects NaN, infinities, zero and negative values.
bool usable(double v) { return std::isfinite(v) && v > 0; }

// The point index under pixel column x, as a real number; NaN when the scales are unusable.
double pointUnder(const CQUARLODoc& doc, int x) {
    const TraceSlot& t = doc.currentTrace();
    const double step = pointSpacingKm(t);
    if (!usable(step) || !usable(t.pixelsPerKm)) return std::nan("");
    // For example, x = 100, pixelsPerKm = 50, viewStartKm = 1 and a 0.01 km spacing give (2 + 1) /
    // 0.01 = point 300.
    return (x / t.pixelsPerKm + doc.viewStartKm) / step;
}

// A point lying on an edge counts as outside.
bool strictlyInside(const Rect& r, int x, int y) { return x > r.left && x < r.right && y > r.top && y < r.bottom; }

}  // namespace

// --- items ---

bool AuxPointsItem::take(CQUARLODoc& doc, MarkerViewState& s, int x, int y, int W, int H) {
    const int i = pickAuxiliaryPoint(doc, s, x, y, W, H);
    // A negative pick means no handle was near, so the press falls through to markers and traces.
    if (i < 0) return false;
    s.selectedHandle = i;
    // Exactly one drag flag is set, chosen by auxMarkerMode: mode 1 gives a splice-handle drag,
    // mode 2 a reflective-handle drag.
    s.spliceHandleDrag = doc.auxMarkerMode == 1;
    s.reflHandleDrag = doc.auxMarkerMode == 2;
    return true;
}

void AuxPointsItem::dragTo(CQUARLODoc& doc, MarkerViewState& s, int x) {
    const double u = pointUnder(doc, x);
    // With unusable scales the index is NaN and the drag step is ignored.
    if (std::isfinite(u)) dragAuxiliaryPoint(doc, s, u);
}

bool AuxPointsItem::release(MarkerViewState& s) {
    // Reports whether a handle was held, so the caller repaints only then.
    const bool held = s.spliceHandleDrag || s.reflHandleDrag;
    s.spliceHandleDrag = s.reflHandleDrag = false;
    return held;
}

bool MarkerItem::labelHit(int x, int y) const { return strictlyInside(s_.labelRect[which_], x, y); }

bool MarkerItem::lineHit(int x) const {
    // A hit is anything within 4 pixels either side. The values are widened to long before
    // subtracting, so the difference cannot overflow.
    return std::abs(long(pixel()) - long(x)) <= 4;
}

// A marker shown off the graph is grabbed from the edge it lies beyond: a negative position counts
// as 0, and one above 5000 counts as W.
int MarkerItem::grabX(int W) const {
    if (s_.markerX[which_] < 0) return 0;
    if (s_.markerX[which_] > 5000) return W;
    return pixel();
}

int MarkerItem::pixel() const { return markerPixelTruncated(doc_, which_ == 0 ? doc_.markerA : doc_.markerB); }

// --- pointer ---

void GraphInteraction::press(int x, int y) {
    doc_.pointerDown = 1;
    // pointerDown is set even with nothing open, so release always clears it.
    if (doc_.openCount <= 0) return;
    const int W = host_.clientWidth(), H = host_.clientHeight();
    state.pressPoint = state.lastPoint = Point{x, y};

    // Auxiliary handles take precedence over markers and traces.
    if ((doc_.auxMarkerMode == 1 || doc_.auxMarkerMode == 2) && AuxPointsItem::take(doc_, state, x, y, W, H)) {
        host_.setRedrawBackground(false);
        host_.invalidate();
        return;
    }

    int taken = -1;
    int grab = 0;
    // While a reflective event's four-point stage runs, the markers stay where they are.
    if (doc_.markerSetSource != 2) {
        // Tested in order: A's label, A's line, B's label, B's line, so A wins where both are hit.
        // Only a label grab records the offset between the marker line and the pointer.
        const MarkerItem a(doc_, state, 0), b(doc_, state, 1);
        if (a.labelHit(x, y)) {
            taken = 0;
            grab = a.grabX(W) - x;
        } else if (a.lineHit(x)) {
            taken = 0;
        } else if (b.labelHit(x, y)) {
            taken = 1;
            grab = b.grabX(W) - x;
        } else if (b.lineHit(x)) {
            taken = 1;
        }
    }
    if (taken >= 0) {
        state.markerDrag = true;
        state.grabOffsetX = grab;
        // Pressing the inactive marker makes it active and records fresh lock positions.
        if (taken != doc_.activeMarker) {
            doc_.activeMarker = taken;
            relock();
            host_.invalidate();
            hint(kHintRedraw);
        }
    } else {
        // On a press, the highest slot index under the pointer wins.
        const int s = pickTraceAt(x, y, true);
        if (s >= 0) {
            state.offsetDrag = true;
            doc_.dragSlot = s;
            // Release applies a lift only when |offsetPickY − y| > 1, so releasing on the press
            // row or up to two rows below changes nothing.
            state.offsetPickY = y + 1;
            state.offsetLineY = y;
            host_.invalidate();
        } else {
            state.zoomDrag = true;
        }
    }
    // The background stays unredrawn during any drag. Release and endDrags turn it back on.
    host_.setRedrawBackground(false);
    hint(kHintRedraw);
}

void GraphInteraction::moveMarkerTo(int x) {
    const TraceSlot& t = doc_.currentTrace();
    const int n = tracePointCount(t);
    const double u = pointUnder(doc_, x);
    if (n < 1 || !std::isfinite(u)) return;
    const int active = activeMarkerIndex(doc_), other = 1 - active;
    int* pos[2] = {&doc_.markerA, &doc_.markerB};
    const int oldA = doc_.markerA, oldB = doc_.markerB;
    const int before = *pos[active];
    *pos[active] = std::clamp(roundedPixel(u), 0, n - 1);
    if (state.lockAB) followLocked(other, long(*pos[active]) - before, n);
    shiftMarkerSets(doc_, 0, doc_.markerA - oldA);
    shiftMarkerSets(doc_, 1, doc_.markerB - oldB);
    host_.invalidate();
    if (doc_.markerA != oldA || doc_.markerB != oldB) hint(kHintMarkerMoved);
}

void GraphInteraction::move(int x, int y) {
    const int W = host_.clientWidth();
    // The readout updates on every move, even when no trace is open.
    host_.showReadout(pointerReadoutText(doc_, x, W));
    if (doc_.openCount <= 0) return;
    // A marker taken by its label stands where the pointer would stand had it been moved
    // onto the line: the offset applies before the clamp, so that the line still reaches
    // both edges of the window.
    const long lineX = long(x) + state.grabOffsetX;
    x = std::clamp(x, 0, std::max(W, 0));
    if (state.markerDrag) {
        const int active = activeMarkerIndex(doc_);
        const int ex = int(std::clamp<long>(lineX, 0, std::max(W, 0)));
        const int shown = state.markerX[active];
        // A marker shown beyond an edge stays there while the pointer sits at that edge, so
        // running along the border does not pull it back in.
        const bool heldLeft = shown == kMarkerLeftOfGraph && ex < 2;
        const bool heldRight = shown == kMarkerRightOfGraph && ex >= W - 1;
        if (ex != shown && !heldLeft && !heldRight) moveMarkerTo(ex);
        return;
    }
    if (state.zoomDrag) {
        state.lastPoint = Point{x, y};
        host_.invalidate();
    } else if (state.offsetDrag) {
        state.offsetLineY = y;
        host_.invalidate();
    } else if (state.spliceHandleDrag || state.reflHandleDrag) {
        AuxPointsItem::dragTo(doc_, state, x);
        host_.invalidate();
        hint(kHintRedraw);
    } else {
        // Only when no drag is in progress does the pointer show a trace's tip.
        hover(x, y);
    }
}

void GraphInteraction::hover(int x, int y) {
    // Unlike press, the lowest slot index wins here.
    const int s = pickTraceAt(x, y, false);
    if (s < 0) {
        host_.hideTip();
        return;
    }
    const TraceSlot& t = doc_.slots[s];
    host_.showTip(hoverTipText(t.params), t.colour);
}

void GraphInteraction::release(int x, int y) {
    (void)x;
    state.markerDrag = false;
    doc_.pointerDown = 0;
    const int H = host_.clientHeight();
    const bool open = doc_.openCount > 0;
    if (state.zoomDrag) {
        // A click without movement does not zoom.
        if (open && !(state.pressPoint == state.lastPoint))
            zoomTo(state.pressPoint.x, state.pressPoint.y, state.lastPoint.x, state.lastPoint.y);
        state.zoomDrag = false;
    }
    if (state.offsetDrag) {
        state.offsetDrag = false;
        // The release row is clamped to H−20, so dropping near the bottom cannot lift further than
        // that.
        const int yp = std::min(y, H - 20);
        const int s = doc_.dragSlot;
        if (open && std::abs(long(state.offsetPickY) - long(y)) > 1 && s >= 0 && s < kMaxSlots &&
            doc_.slots[s].inUse) {
            // For example, dbPerDiv = 5, H = 399, offsetPickY = 101 and yp = 21 give 10·5·80/400 =
            // 10 dB. Dragging upward raises the offset.
            const double lift = 10.0 * doc_.dbPerDiv * (double(state.offsetPickY) - yp) / (H + 1);
            if (std::isfinite(lift)) doc_.slots[s].verticalOffset += float(lift);
        }
        host_.invalidate();
        if (open) hint(kHintOffsetDragged);
    }
    if (AuxPointsItem::release(state)) host_.invalidate();
    host_.setRedrawBackground(true);
    if (open) {
        host_.invalidate();
        hint(kHintRedraw);
    }
}

void GraphInteraction::zoomTo(int left, int top, int right, int bottom) {
    // windowChanged is called only when the zoom actually changed the window. The repaint and hint
    // happen either way.
    if (zoomToRect(doc_, left, top, right, bottom, host_.clientWidth(), host_.clientHeight())) host_.windowChanged();
    host_.invalidate();
    hint(kHintRedraw);
}

void GraphInteraction::doubleClick(int x, int y) {
    if (doc_.openCount <= 0) return;
    const int s = pickTraceAt(x, y, false);
    if (s >= 0) makeCurrent(s);
}

void GraphInteraction::makeCurrent(int s) {
    // The document cancels an event set-up: it belonged to the other trace.
    if (!doc_.makeTraceCurrent(s)) return;
    doc_.updateCaptions();
    tracesChanged();
    doc_.updateAllViews(nullptr, kHintTracesChanged);
    host_.invalidate();
}

void GraphInteraction::key(GraphKey k) {
    if (doc_.openCount <= 0) return;
    const TraceSlot& t = doc_.currentTrace();
    const int n = tracePointCount(t);
    const int oldA = doc_.markerA, oldB = doc_.markerB;
    if (n >= 1 && k != GraphKey::Other) {
        const double spacing = pointSpacingKm(t);
        const double perPixel = usable(t.pixelsPerKm) && usable(spacing) ? 1.0 / t.pixelsPerKm / spacing : 1.0;
        // The step is the number of points per pixel, kept between 1 and n. For example,
        // pixelsPerKm = 10 and a 0.02 km spacing give a step of 5. With unusable scales the step
        // is 1.
        const int step = std::max(1, std::min(roundedPixel(perPixel), n));
        const int dir = k == GraphKey::Left ? -1 : 1;
        const int active = activeMarkerIndex(doc_), other = 1 - active;
        int* pos[2] = {&doc_.markerA, &doc_.markerB};
        int& a = *pos[active];
        if (dir < 0 && a > 0) a = std::max(a - step, 0);
        if (dir > 0 && a < n - 1) a = std::min(a + step, n - 1);
        // This also pulls back a marker that began outside the trace.
        a = std::clamp(a, 0, n - 1);
        // The other marker moves even when the active one stood at the end.
        if (state.lockAB) followLocked(other, long(dir) * step, n);
    }
    if (doc_.markerA != oldA || doc_.markerB != oldB) {
        // A step moves a marker as a drag does: the traces stand, the other views hear of a
        // moved marker (the overview keeps its trace), and the graph redraws its overlay.
        host_.invalidateOverlay();
        hint(kHintMarkerMoved);
        return;
    }
    // Reached when no marker moved (GraphKey::Other, or the active marker at an end without a
    // lock).
    host_.invalidate();
    hint(kHintRedraw);
}

// Partial deltas carry over between calls. Integer division truncates toward zero, so the
// remainder keeps the sign of the turn: 2.5 notches' worth returns 2 and keeps half a notch. The
// store is capped at 100 notches either way.
int WheelNotches::take(int delta) {
    // Turning back drops what was kept of the other way.
    if ((delta > 0 && rest_ < 0) || (delta < 0 && rest_ > 0)) rest_ = 0;
    rest_ = std::clamp(rest_ + delta, -100 * kPerNotch, 100 * kPerNotch);
    const int notches = rest_ / kPerNotch;
    rest_ -= notches * kPerNotch;
    return notches;
}

void GraphInteraction::wheel(WheelGesture gesture, int notches, int x, int y) {
    if (doc_.openCount <= 0 || notches == 0 || dragging()) return;
    const int W = host_.clientWidth(), H = host_.clientHeight();
    if (gesture == WheelGesture::Scroll) {
        // A page of the scroll bar per notch, as clicking beside its thumb moves it.
        const ScrollAction page = notches > 0 ? ScrollAction::PageLeft : ScrollAction::PageRight;
        const float start = doc_.viewStartKm;
        for (int i = std::min(std::abs(notches), kMostPagesPerWheel); i > 0; --i)
            applyHorizontalScroll(doc_, page, 0, 0, 0, W);
        // At either end of the trace nothing moved: nothing to repaint or tell.
        if (doc_.viewStartKm == start) return;
        host_.windowChanged();
        host_.invalidate();
        hint(kHintScrolled);
    } else {
        const ZoomAxis axis = gesture == WheelGesture::ZoomDistance ? ZoomAxis::Distance : ZoomAxis::Level;
        // When the zoom did nothing, the readout is left as it was.
        if (!zoomAtPixel(doc_, axis, notches, x, y, W, H)) return;
        host_.windowChanged();
        host_.invalidate();
        hint(kHintRedraw);
    }
    // The value under the pointer changed with the window, so the readout is refreshed.
    host_.showReadout(pointerReadoutText(doc_, x, W));
}

int GraphInteraction::pickTraceAt(int x, int y, bool highest) const {
    bool match[kMaxSlots] = {};
    // Pixels the host cannot read are skipped. A slot matches only on an exact displayColour
    // match.
    auto test = [&](int px, int py) {
        Rgb c;
        if (!host_.screenPixel(px, py, c)) return;
        for (int s = 0; s < kMaxSlots; ++s)
            if (doc_.slots[s].inUse && c == doc_.slots[s].displayColour) match[s] = true;
    };
    // A cross of radius 3 around the pointer, 13 distinct pixels, with the centre tested twice.
    for (int d = -3; d <= 3; ++d) test(x + d, y);
    for (int d = -3; d <= 3; ++d) test(x, y + d);
    // highest chooses the highest matching slot index, otherwise the lowest.
    if (highest) {
        for (int s = kMaxSlots - 1; s >= 0; --s)
            if (match[s]) return s;
    } else {
        for (int s = 0; s < kMaxSlots; ++s)
            if (match[s]) return s;
    }
    return -1;
}

// --- context menu ---

std::optional<ContextMenuState> GraphInteraction::contextMenu(int x, int y) const {
    if (doc_.openCount <= 0) return std::nullopt;
    ContextMenuState m;
    m.slot = pickTraceAt(x, y, false);
    // The pick item is enabled only over a trace. The slot found here is the one passed to
    // contextCommand.
    m.pickEnabled = m.slot >= 0;
    m.lockChecked = state.lockAB;
    return m;
}

void GraphInteraction::contextCommand(int chosen, int slot) {
    switch (chosen) {
        case kCmdSetCurrent: makeCurrent(slot); break;
        // Closes the current trace, whichever trace was under the pointer.
        case kCmdCloseFromMenu: host_.documentCommand(kCmdClose); break;
        case kCmdShowWholeTrace:
        case kCmdZoomOut:
        // These go to the host as document commands. Lock and clear-offset are handled here by
        // runCommand.
        case kCmdLengthUnit: host_.documentCommand(chosen); break;
        case kCmdLockMarkers:
        case kCmdClearCurrentOffset: runCommand(chosen); break;
        case kCmdMenuReturn:
        // The return item and unknown ids do nothing.
        default: break;
    }
}

// --- commands ---

bool GraphInteraction::handlesCommand(int id) const {
    switch (id) {
        case kCmdLockMarkers: case kCmdClearCurrentOffset: case kCmdClearAllOffsets:
        case kCmdInsertionLossMarkers: case kCmdReflectanceMarkers: case kCmdFourPointMode: case kCmdThreePointMode:
        case kCmdAddNonReflectiveEvent: case kCmdAddReflectiveEvent: case kCmdThreePointDone:
        case kCmdFourPointDone: case kCmdFourPointCancel:
            return true;
        default: return false;
    }
}

std::optional<bool> GraphInteraction::commandEnabled(int id) const {
    // Answers only for these five ids and returns nullopt for the rest.
    switch (id) {
        case kCmdLockMarkers: case kCmdClearCurrentOffset: case kCmdClearAllOffsets:
        case kCmdInsertionLossMarkers: case kCmdReflectanceMarkers:
            return doc_.openCount > 0;
        default: return std::nullopt;
    }
}

std::optional<bool> GraphInteraction::commandChecked(int id) const {
    switch (id) {
        case kCmdLockMarkers: return state.lockAB;
        case kCmdInsertionLossMarkers: return doc_.auxMarkerMode == 1;
        case kCmdReflectanceMarkers: return doc_.auxMarkerMode == 2;
        default: return std::nullopt;
    }
}

bool GraphInteraction::runCommand(int id) {
    const bool open = doc_.openCount > 0;
    switch (id) {
        case kCmdLockMarkers:
            // Handled ids return true even with nothing open, counting the command as handled
            // although nothing changes.
            if (!open) return true;
            state.lockAB = !state.lockAB;
            // Turning the lock on records the starting positions. Turning it off leaves the stored
            // ones unused.
            relock();
            return true;
        case kCmdClearCurrentOffset:
            if (!open) return true;
            doc_.currentTrace().verticalOffset = 0;
            host_.invalidate();
            hint(kHintRedraw);
            return true;
        case kCmdClearAllOffsets:
            if (!open) return true;
            for (TraceSlot& s : doc_.slots) s.verticalOffset = 0;
            host_.invalidate();
            hint(kHintRedraw);
            return true;
        case kCmdInsertionLossMarkers: case kCmdReflectanceMarkers: case kCmdFourPointMode: case kCmdThreePointMode:
            if (runMarkerModeCommand(doc_, id)) {
                host_.invalidate();
                hint(kHintRedraw);
            }
            return true;
        case kCmdAddNonReflectiveEvent: case kCmdAddReflectiveEvent: case kCmdThreePointDone:
        case kCmdFourPointDone: case kCmdFourPointCancel:
            if (runEventSetupCommand(doc_, id)) {
                host_.invalidate();
                // The repaint request is always made. The hint is sent only while a trace is open.
                if (open) hint(kHintRedraw);
            }
            return true;
        default: return false;
    }
}

// Fresh traces restart the locked positions from the current markers.
void GraphInteraction::tracesChanged() { relock(); }

void GraphInteraction::relock() {
    // Positions are recorded only while locked.
    if (state.lockAB) {
        state.lockedMarkers[0] = doc_.markerA;
        state.lockedMarkers[1] = doc_.markerB;
    }
}

void GraphInteraction::followLocked(int other, long moved, int n) {
    // The stored position is unclamped. For example, with n = 100, A = 10 and B = 95 locked,
    // moving A by +10 stores 105 and shows B at 99, and moving A back stores 95 and shows B at 95
    // again. The ±2^30 limit keeps the sum from overflowing int.
    state.lockedMarkers[other] = int(std::clamp<long>(state.lockedMarkers[other] + moved, -kLockedLimit, kLockedLimit));
    (other == 0 ? doc_.markerA : doc_.markerB) = std::clamp(state.lockedMarkers[other], 0, n - 1);
}

void GraphInteraction::endDrags() {
    // Clears every drag kind at once and turns background redraw back on.
    state.markerDrag = state.zoomDrag = state.offsetDrag = false;
    state.spliceHandleDrag = state.reflHandleDrag = false;
    host_.setRedrawBackground(true);
}

bool GraphInteraction::dragging() const {
    // wheel ignores input while this holds.
    return state.markerDrag || state.zoomDrag || state.offsetDrag || state.spliceHandleDrag || state.reflHandleDrag;
}

}  // namespace fv
