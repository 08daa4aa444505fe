/*
 * Maps the whole current trace onto a small W×H view with fixed scales, and lets the user move,
 * resize or redraw a rectangle that stands for the graph's visible window. overviewWindowRect
 * derives the rectangle from the document's view start and per-division steps, overviewHandles
 * places up to eight handles around it, and the hit test and cursor lookup classify the pointer
 * against both. OverviewInteraction carries a drag: leftPress re-reads the rectangle and picks
 * Moving, Drawing or Resizing, mouseMove updates the dragged shape, and leftRelease writes the
 * result back through overviewMoveWindow or overviewZoomToRect. Painting is split into a trace
 * layer and an overlay that refreshes the interaction's rectangle each time.
 */
#include "display/OverviewGeometry.h"

#include "analysis/MarkerMeasure.h"
#include "display/ColumnReducer.h"
#include "display/GraphWindow.h"
#include "display/MarkerOverlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fv {

namespace {

constexpr double kFixedPerKm = 100000.0;  // kmPerDivFixed counts centimetres
constexpr double kFixedPerDb = 100.0;     // dbPerDivFixed counts 0.01 dB
constexpr int kMinZoomPixels = 10;        // a rectangle must be wider and higher than this
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kDragOutline{30, 30, 30};

// floor(v + 0.5) kept well inside int, so that sums and H - y cannot overflow; NaN gives 0.
int pixel(double v) {
    // Only NaN compares unequal to itself.
    if (!(v == v)) return 0;
    // A value of 1e12 becomes 10000000, so H - y and sums of two pixels stay inside int.
    return int(std::clamp(std::floor(v + 0.5), -1.0e7, 1.0e7));
}

// The window counts its right and bottom edges and a handle does not, so a handle {x, y, x + 4, y
// + 4} covers 4 by 4 pixels and the all-equal kNoHandle covers none.
bool containsClosed(const Rect& r, Point p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }
bool containsHalfOpen(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

Rect normalised(Rect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

}  // namespace

bool overviewHasTrace(const CQUARLODoc& doc) {
    // The slot index is checked before currentTrace is called on it.
    if (doc.openCount <= 0 || doc.currentSlot < 0 || doc.currentSlot >= kMaxSlots) return false;
    const TraceSlot& t = doc.currentTrace();
    return t.inUse && t.pointCount >= 1 && t.pointCount <= kMaxPoints && std::isfinite(t.totalLengthKm) &&
           t.totalLengthKm > 0;
}

bool overviewScales(const CQUARLODoc& doc, int W, int H, OverviewScales& scales) {
    scales = {};
    if (!overviewHasTrace(doc) || W <= 0 || H <= 0) return false;
    // The whole trace fills the width: 800 pixels over 40 km give 20 px/km.
    scales.pixelsPerKm = W / doc.currentTrace().totalLengthKm;
    scales.pixelsPerDb = H / kOverviewSpanDb;
    return true;
}

Rect overviewWindowRect(const CQUARLODoc& doc, int W, int H) {
    OverviewScales s;
    if (!overviewScales(doc, W, H, s)) return {0, 0, std::max(W, 0), std::max(H, 0)};
    Rect r;
    // The left edge is the view start at the overview's scale, so 10 km at 20 px/km is 200. The
    // right edge adds the width of all divisions, and the level edges are flipped from H.
    r.left = pixel(double(doc.viewStartKm) * s.pixelsPerKm);
    r.right = pixel((kDivisions * double(doc.kmPerDiv) + doc.viewStartKm) * s.pixelsPerKm);
    r.bottom = H - pixel(double(doc.viewStartDb) * s.pixelsPerDb);
    r.top = H - pixel((kDivisions * double(doc.dbPerDiv) + doc.viewStartDb) * s.pixelsPerDb);
    // A window that reaches past the trace or the 50 dB span is clipped to the client area.
    r.top = std::max(r.top, 0);
    r.bottom = std::min(r.bottom, H);
    r.left = std::max(r.left, 0);
    r.right = std::min(r.right, W);
    return r;
}

OverviewHandles overviewHandles(const Rect& w, bool zoomed) {
    OverviewHandles h;
    h.fill(kNoHandle);
    if (!zoomed) return h;
    // Corner handles are 4-pixel squares one pixel outside the window's corners.
    h[4] = {w.left - 5, w.top - 5, w.left - 1, w.top - 1};
    h[5] = {w.right + 1, w.top - 5, w.right + 5, w.top - 1};
    h[6] = {w.right + 1, w.bottom + 1, w.right + 5, w.bottom + 5};
    h[7] = {w.left - 5, w.bottom + 1, w.left - 1, w.bottom + 5};
    // Middle handles appear only on a side longer than 25 pixels. With left 100 and right 200, the
    // top handle starts at pixel(147.5) = 148.
    if (w.right - w.left > 25) {
        const int mx = pixel((w.left + w.right - 5) / 2.0);
        h[0] = {mx, w.top - 5, mx + 4, w.top - 1};
        h[2] = {mx, w.bottom + 1, mx + 4, w.bottom + 5};
    }
    if (w.bottom - w.top >= 26) {
        const int my = (w.top + w.bottom - 5) / 2;
        h[1] = {w.right + 1, my, w.right + 5, my + 4};
        h[3] = {w.left - 5, my, w.left - 1, my + 4};
    }
    return h;
}

OverviewHit overviewHitTest(Point p, const Rect& window, const OverviewHandles& handles, bool zoomed) {
    if (!zoomed) return {OverviewHitKind::NewRect, -1};
    // containsClosed makes the window's own edge pixels count as a move.
    if (containsClosed(window, p)) return {OverviewHitKind::Move, -1};
    // The middles before the corners, so that a middle handle wins where two would touch.
    for (int k : {0, 2, 1, 3, 4, 6, 7, 5})
        if (containsHalfOpen(handles[size_t(k)], p)) return {OverviewHitKind::Handle, k};
    return {OverviewHitKind::NewRect, -1};
}

OverviewCursor overviewCursorAt(Point p, const Rect& window, const OverviewHandles& handles, bool zoomed) {
    // Handles are tested even when unzoomed; they are all kNoHandle then and match nothing.
    if (zoomed && containsClosed(window, p)) return OverviewCursor::FourWay;
    auto over = [&](int k) { return containsHalfOpen(handles[size_t(k)], p); };
    if (over(0) || over(2)) return OverviewCursor::Vertical;
    if (over(1) || over(3)) return OverviewCursor::Horizontal;
    if (over(4) || over(6)) return OverviewCursor::DiagonalFalling;
    if (over(7) || over(5)) return OverviewCursor::DiagonalRising;
    return OverviewCursor::Unchanged;
}

// Each handle moves the edges it touches, and a corner moves two. An edge stops kMinResizeGap
// short of the opposite one: dragging the top handle of a window spanning 50 to 150 down to y 190
// gives top 138.
Rect overviewResizeRect(int handle, Point p, const Rect& w) {
    Rect r = w;
    const bool top = handle == 0 || handle == 4 || handle == 5;
    const bool right = handle == 1 || handle == 5 || handle == 6;
    const bool bottom = handle == 2 || handle == 6 || handle == 7;
    const bool left = handle == 3 || handle == 4 || handle == 7;
    if (top) r.top = std::min(p.y, w.bottom - kMinResizeGap);
    if (right) r.right = std::max(p.x, w.left + kMinResizeGap);
    if (bottom) r.bottom = std::max(p.y, w.top + kMinResizeGap);
    if (left) r.left = std::min(p.x, w.right - kMinResizeGap);
    return r;
}

void overviewMoveWindow(CQUARLODoc& doc, const Rect& window, int dx, int dy, int W, int H) {
    if (!overviewHasTrace(doc) || W <= 0 || H <= 0) return;
    const TraceSlot& t = doc.currentTrace();
    const double last = t.distance[t.pointCount - 1];
    const long w = long(window.right) - window.left;
    const long h = long(window.bottom) - window.top;
    // Keeps the moved rectangle inside the view: left from 0 to W - w, bottom from h to H.
    long left = std::max(long(window.left) + dx, 0L);
    if (left + w > W) left = W - w;
    long bottom = std::min(long(window.bottom) + dy, long(H));
    if (bottom < h) bottom = h;
    if (left == W - w) {
        // Against the right edge the window ends on the last point. A rectangle as wide as
        // the view (a window zoomed in level only) would start before the first point:
        // the window never starts before it.
        doc.viewStartKm = float(std::max(last - kDivisions * double(doc.kmPerDiv), 0.0));
    } else {
        // The left pixel is scaled back by the last point's distance: left 200 of W 800 with the
        // last point at 40 km gives 10 km.
        doc.viewStartKm = float(double(left) * last / W);
    }
    // The bottom pixel becomes the level start: bottom 400 of H 400 gives 0 dB, and bottom 200
    // gives 25 dB.
    doc.viewStartDb = float((1.0 - double(bottom) / H) * kOverviewSpanDb);
}

OverviewZoomResult overviewZoomToRect(CQUARLODoc& doc, Rect r, int W, int H) {
    OverviewZoomResult result;
    if (!overviewHasTrace(doc) || W <= 0 || H <= 0) return result;
    // A drag gives its corners in press order; normalising lets any order work, and clipping keeps
    // the rectangle inside the view.
    r = normalised(r);
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, W);
    r.bottom = std::min(r.bottom, H);
    // In long: corners far outside the view must not overflow.
    const long width = long(r.right) - r.left, height = long(r.bottom) - r.top;
    // When the rectangle is too small either way, used stays false and the document is untouched.
    if (width <= kMinZoomPixels || height <= kMinZoomPixels) return result;
    result.used = true;

    const double L = doc.currentTrace().totalLengthKm;
    // The distance per division implied by the rectangle's width: 200 pixels of 800 over 40 km
    // cover 10 km across the divisions. fitKmStep turns this into a step in centimetres.
    doc.kmPerDivFixed = fitKmStep(double(width) * L / (double(W) * kDivisions));
    const double k = doc.kmPerDivFixed / kFixedPerKm;
    // The distance window changes only when that step makes the divisions shorter than the whole
    // trace, that is, when it zooms in.
    if (L / kDivisions > k) {
        // The centre pixel in whole pixels, as the rectangle's own coordinates are.
        const double c = double((r.left + r.right) / 2) * L / W;
        // The window starts five steps before the centre, never before 0 and never ending past the
        // trace's length.
        double s = std::max(c - 5 * k, 0.0);
        if (kDivisions * k + s > L) s = L - kDivisions * k;
        doc.kmPerDiv = float(k);
        doc.viewStartKm = float(s);
        doc.zoomedH = 1;
        result.horizontal = true;
    }

    // The same for level: fitDbStep gives a step in 0.01 dB, and the level window changes only
    // below 500, which is 5 dB per division.
    const int32_t g = fitDbStep(double(height) * kOverviewSpanDb / (double(H) * kDivisions));
    if (g < 500) {
        doc.dbPerDivFixed = g;
        const double d = g / kFixedPerDb;
        // Centre level, flipped from the row: rows 100 to 200 of H 400 centre on 150, which is 50
        // - 18.75 = 31.25 dB.
        const double c = kOverviewSpanDb - double((r.top + r.bottom) / 2) * kOverviewSpanDb / H;
        double b = std::max(c - 5 * d, 0.0);
        if (kDivisions * d + b > kOverviewSpanDb) b = kOverviewSpanDb - kDivisions * d;
        doc.dbPerDiv = float(d);
        doc.viewStartDb = float(b);
        doc.zoomedV = 1;
        result.vertical = true;
    }
    return result;
}

// --- the drag state ---

void OverviewInteraction::initialise(int W, int H) { windowRect = {0, 0, std::max(W, 0), std::max(H, 0)}; }

void OverviewInteraction::refresh(const CQUARLODoc& doc, int W, int H) {
    // Without a drawable trace, the last rectangle, handles and zoomed flag stay.
    if (!overviewHasTrace(doc)) return;
    zoomed = doc.zoomedH || doc.zoomedV;
    windowRect = overviewWindowRect(doc, W, H);
    handles = overviewHandles(windowRect, zoomed);
}

OverviewInteraction::Reaction OverviewInteraction::leftPress(const CQUARLODoc& doc, Point p, int W, int H) {
    Reaction r;
    if (!overviewHasTrace(doc) || W <= 0 || H <= 0) return r;
    // The rectangle as the document has it now, which is what the last paint showed.
    refresh(doc, W, H);
    // A new press clears any drag given up by an earlier right press.
    captureReleased = false;
    const OverviewHit hit = overviewHitTest(p, windowRect, handles, zoomed);
    switch (hit.kind) {
        case OverviewHitKind::Move:
            // Press and drag point start equal, so the outline first sits on the window.
            pressPoint = dragPoint = p;
            action = Moving;
            r.repaintOverlay = true;
            r.cursor = OverviewCursor::FourWay;
            break;
        case OverviewHitKind::NewRect:
            newRect = {p.x, p.y, p.x, p.y};
            action = Drawing;
            break;
        case OverviewHitKind::Handle:
            grabbedHandle = hit.handle;
            action = Resizing;
            // Computed at once from the press point, so grabbing a handle already moves its edge
            // to the pointer.
            resizeRect = overviewResizeRect(grabbedHandle, p, windowRect);
            r.repaintAll = true;
            r.cursor = overviewCursorAt(p, windowRect, handles, zoomed);
            break;
    }
    // Every kind of press asks for the pointer, including one that starts a new rectangle.
    r.capture = true;
    return r;
}

OverviewInteraction::Reaction OverviewInteraction::mouseMove(Point p) {
    Reaction r;
    // After a right press nothing changes: no shape update and no cursor.
    if (captureReleased) return r;
    switch (action) {
        case Moving:
            r.cursor = overviewCursorAt(p, windowRect, handles, zoomed);
            dragPoint = p;
            r.repaintOverlay = true;
            break;
        case Drawing:
            newRect.right = p.x;
            newRect.bottom = p.y;
            r.repaintOverlay = true;
            break;
        case Resizing:
            resizeRect = overviewResizeRect(grabbedHandle, p, windowRect);
            r.repaintOverlay = true;
            break;
        default: r.cursor = overviewCursorAt(p, windowRect, handles, zoomed); break;
    }
    return r;
}

OverviewInteraction::Reaction OverviewInteraction::leftRelease(CQUARLODoc& doc, Point, bool inside, int W, int H) {
    Reaction r;
    // The release is logged even when no drag was on.
    r.logRelease = true;
    r.releasedAction = action;
    if (action == None) return r;
    const bool released = captureReleased;
    captureReleased = false;
    if ((released && !inside) || !overviewHasTrace(doc) || W <= 0 || H <= 0) {
        // After a right press the pointer was let go: a release outside the view is not the
        // view's, so the drag ends without touching the window. Likewise when the trace
        // went away during the drag.
        action = None;
        r.invalidate = true;
        return r;
    }
    switch (action) {
        case Moving:
            overviewMoveWindow(doc, windowRect, dragPoint.x - pressPoint.x, dragPoint.y - pressPoint.y, W, H);
            break;
        case Drawing:
            if (newRect.left == newRect.right && newRect.top == newRect.bottom) {
                action = None;  // a click without a drag
                return r;
            }
            // The result goes unchecked: a rectangle of 10 pixels or less changes nothing, but the
            // view is still invalidated and the hint still sent.
            overviewZoomToRect(doc, newRect, W, H);
            break;
        case Resizing: r.logResizeZoom = overviewZoomToRect(doc, resizeRect, W, H).horizontal; break;
        default: break;
    }
    r.invalidate = true;
    // Sent after every finished drag, whether or not the window moved.
    r.sendHint0 = true;
    action = None;
    return r;
}

void OverviewInteraction::rightPress() {
    if (action != None) captureReleased = true;
}

// --- painting ---

void drawOverviewTrace(const CQUARLODoc& doc, Canvas& canvas, int W, int H) {
    canvas.setRasterOp(RasterOp::Copy);
    // The background is cleared before the scale check, so an empty or traceless view still shows
    // white.
    canvas.fillRect({0, 0, W, H}, kWhite);
    OverviewScales s;
    if (!overviewScales(doc, W, H, s)) return;
    const TraceSlot& t = doc.currentTrace();
    std::vector<Point> path;
    path.reserve(size_t(4 * W + 16));
    // Many points share a column of this small picture: each column keeps at most its entry,
    // its extremes and its exit, which draw the same pixels as every point would.
    ColumnReducer reducer(path);
    for (int i = 0; i < t.pointCount; ++i) {
        const Point p{pixel(double(t.distance[i]) * s.pixelsPerKm),
                      H - pixel((double(t.level[i]) - t.levelFloor + double(t.verticalOffset)) * s.pixelsPerDb)};
        reducer.add(p);
        // The point past the edge is added before the break, so the line runs on to the edge.
        if (p.x >= W) break;  // the first point past the right edge ends the line
    }
    reducer.flush();
    canvas.setPen({t.colour, 1, PenStyle::Solid});
    if (path.size() == 1) path.push_back(path.front());  // a single pixel still shows
    canvas.drawPolyline(path);
}

void drawOverviewOverlay(const CQUARLODoc& doc, Canvas& canvas, int W, int H, OverviewInteraction& state) {
    OverviewScales s;
    if (!overviewScales(doc, W, H, s)) return;
    const TraceSlot& t = doc.currentTrace();
    canvas.setRasterOp(RasterOp::Copy);

    // The inactive marker first, so that the active one is on top.
    canvas.setFont(Font{"Arial", 12, 400});
    const int markers[2] = {doc.markerA, doc.markerB};
    const char* letters[2] = {"A", "B"};
    const int active = activeMarkerIndex(doc);
    for (int m : {1 - active, active}) {
        // The whole trace is shown, so no view start is subtracted from the marker's pixel.
        const int x = pixel(double(t.distance[pointOnTrace(t, markers[m])]) * s.pixelsPerKm);
        canvas.setPen({kBlack, 1, PenStyle::Solid});
        canvas.drawLine({x, H - 1}, {x, 0});
        if (m == active) {
            canvas.setTextColour(kWhite);
            canvas.setTextBackground(kActiveLabelBackground, true);
        } else {
            canvas.setTextColour(kBlack);
            canvas.setTextBackground(kWhite, true);
        }
        // The letter sits 4 pixels left of its line and one pixel below the top.
        canvas.drawText(x - 4, 1, letters[m]);
    }
    canvas.setTextBackground(kWhite, true);

    // Re-reading the rectangle and handles here keeps them equal to the document's window at the
    // last paint, which leftPress also reads.
    state.refresh(doc, W, H);
    canvas.setPen({kBlack, 1, PenStyle::Solid});
    canvas.setBrush({kBlack, BrushStyle::None});
    canvas.drawRect(state.windowRect);
    canvas.setBrush({kBlack, BrushStyle::Solid});
    for (const Rect& h : state.handles)
        if (h != kNoHandle) canvas.drawRect(h);

    Rect outline;
    switch (state.action) {
        case OverviewInteraction::Moving: {
            const int dx = state.dragPoint.x - state.pressPoint.x, dy = state.dragPoint.y - state.pressPoint.y;
            // The moving outline follows the pointer unclamped; it is kept inside the view only
            // when overviewMoveWindow runs on release.
            outline = {state.windowRect.left + dx, state.windowRect.top + dy, state.windowRect.right + dx,
                       state.windowRect.bottom + dy};
            break;
        }
        case OverviewInteraction::Drawing: outline = normalised(state.newRect); break;
        case OverviewInteraction::Resizing: outline = normalised(state.resizeRect); break;
        default: return;
    }
    canvas.setPen({kDragOutline, 1, PenStyle::Alternate});
    canvas.setBrush({kDragOutline, BrushStyle::None});
    canvas.drawRect(outline);
}

}  // namespace fv
