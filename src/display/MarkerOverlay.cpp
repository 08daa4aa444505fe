/*
 * Draws the graph's overlay in three passes that drawOverlay runs in order: markers A and B with
 * labels and vertical lines, the handle points of the active marker with their fitted lines, and
 * the drag feedback in invert mode. Positions come from the current trace's distances and levels,
 * its pixelsPerKm and pixelsPerDb, and the document's view start. The first two passes record what
 * they drew in MarkerViewState. The active marker is laid out before the other so that the other
 * can move out of the way of the active label.
 */
#include "display/MarkerOverlay.h"

#include "analysis/LineFit.h"
#include "analysis/MarkerMeasure.h"
#include "display/GraphWindow.h"
#include "document/Formatters.h"
#include "document/TraceOrigin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace fv {

namespace {

// Far outside any client area; keeps every shape's arithmetic inside int.
constexpr int kCoordLimit = 1 << 22;
// A point mapped to pixel 10^9 after a deep zoom is drawn at 4194304, so the ±4 of a handle circle
// and the line ends stay inside int.
int bounded(int v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

// Arial with a character cell 16 pixels high, the height of a label row: an em of 14.
const Font kLabelFont{"Arial", 14, 400};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// One label's layout: its text, the origin it is drawn at, the rectangle kept in labelRect,
// whether a vertical line marks the position, and where that line starts (1 in the top row,
// kLabelRowHeight in the second).
struct LabelPlan {
    std::string text;
    int x = 0, y = 0;
    Rect rect;
    bool line = false;
    int lineTop = 1;
};

}  // namespace

std::string markerDistanceText(int unit, double d, double r) {
    if (unit == 2) return format(r > 0.001287448 ? "%1.3f mi" : "%1.4f mi", kmToMiles(d));
    if (unit == 1) {
        const double feet = kmToFeet(d);
        if (feet < 1000) return format("%1.1f ft", feet);
        return format(r > 0.0008 ? "%1.3f kft" : "%1.4f kft", feet / 1000);
    }
    if (d < 1) return format("%1.2f m", d * 1000);
    return format("%1.4f km", d);
}

namespace {

// Pixel of point p of the current trace held onto it, before rounding; 0 without points.
double markerPixel(const CQUARLODoc& doc, int p) {
    const TraceSlot& t = doc.currentTrace();
    if (tracePointCount(t) < 1) return 0;
    // Point distance minus the view start, scaled: a distance of 3.0 km, a view start of 2.0 km
    // and 100 px/km give 100.0.
    return (double(t.distance[pointOnTrace(t, p)]) - doc.viewStartKm) * t.pixelsPerKm;
}

}  // namespace

int markerPixelRounded(const CQUARLODoc& doc, int p) { return roundedPixel(markerPixel(doc, p)); }
int markerPixelTruncated(const CQUARLODoc& doc, int p) { return truncatedPixel(markerPixel(doc, p)); }

void drawMarkers(const CQUARLODoc& doc, MarkerViewState& s, Canvas& canvas, int W, int H) {
    const TraceSlot& t = doc.currentTrace();
    // With nothing open or no points, returns before touching markerX or labelRect, which keep
    // their last values.
    if (doc.openCount <= 0 || tracePointCount(t) < 1) return;
    const int active = activeMarkerIndex(doc);
    const int other = 1 - active;
    const int pos[2] = {doc.markerA, doc.markerB};
    const char* letter[2] = {"A", "B"};
    const double resolution = pointSpacingKm(t);

    canvas.setRasterOp(RasterOp::Copy);
    canvas.setPen(Pen{kBlack, 2, PenStyle::Solid});
    canvas.setFont(kLabelFont);
    // Labels are measured with the font they are drawn in, and kept inside the window.
    auto widthOf = [&](const std::string& text) { return canvas.textWidth(text); };
    // Clamps a label's left edge so that a label of width w ends inside the window; a label wider
    // than W starts at 0.
    auto inside = [W](int x, int w) { return std::clamp(x, 0, std::max(W - w, 0)); };

    // The line runs from lineTop to the bottom row. The text is drawn after it on an opaque
    // background, so the label covers the line where they cross.
    auto draw = [&](const LabelPlan& plan, int x, Rgb background, Rgb textColour) {
        if (plan.line) canvas.drawLine({x, plan.lineTop}, {x, H - 1});
        canvas.setTextBackground(background, true);
        canvas.setTextColour(textColour);
        canvas.drawText(plan.x, plan.y, plan.text);
    };

    // The active marker first: its label keeps the top row.
    {
        const int x = markerPixelRounded(doc, pos[active]);
        LabelPlan plan;
        // Left of the window: an arrow label in the top-left corner, no line, and the left
        // sentinel in markerX. A marker at x == W still counts as inside and gets a line.
        if (x < 0) {
            plan.text = std::string(letter[active]) + "<- ";
            plan.rect = {0, 0, widthOf(plan.text), kLabelRowHeight};
            s.markerX[active] = kMarkerLeftOfGraph;
        } else if (x > W) {
            plan.text = std::string("->") + letter[active] + " ";
            const int w = widthOf(plan.text);
            plan.x = inside(W - w, w);
            plan.rect = {plan.x, 0, plan.x + w, kLabelRowHeight};
            s.markerX[active] = kMarkerRightOfGraph;
        } else {
            s.markerX[active] = x;
            plan.text = std::string(letter[active]) + " " +
                        markerDistanceText(doc.lengthUnit, distanceFromOrigin(t, t.distance[pointOnTrace(t, pos[active])]),
                                           resolution);
            const int w = widthOf(plan.text);
            // On the left half the label starts at the line; on the right half it ends 8 pixels
            // before it. With W 800, x 600 and w 60 it starts at 532.
            plan.x = inside(x < W / 2 ? x : x - w - 8, w);
            plan.rect = {plan.x, 0, plan.x + w, kLabelRowHeight};
            plan.line = true;
        }
        s.labelRect[active] = plan.rect;
        draw(plan, x, kActiveLabelBackground, kWhite);
    }

    // The other marker moves to the second row where it would meet the active label.
    {
        const Rect R = s.labelRect[active];
        const int x = markerPixelRounded(doc, pos[other]);
        LabelPlan plan;
        if (x < 0) {
            plan.text = std::string(letter[other]) + "<- ";
            const int w = widthOf(plan.text);
            // The arrow label sits at the left edge, so it drops to the second row when the active
            // label starts less than w pixels from that edge.
            const bool low = R.left < w;
            plan.y = low ? kLabelRowHeight : 0;
            plan.rect = {0, plan.y, w, plan.y + kLabelRowHeight};
            s.markerX[other] = kMarkerLeftOfGraph;
        } else if (x > W) {
            plan.text = std::string("->") + letter[other] + " ";
            const int w = widthOf(plan.text);
            const bool low = W - R.right < w;
            plan.x = inside(W - w, w);
            plan.y = low ? kLabelRowHeight : 0;
            plan.rect = {plan.x, plan.y, plan.x + w, plan.y + kLabelRowHeight};
            s.markerX[other] = kMarkerRightOfGraph;
        } else {
            s.markerX[other] = x;
            plan.text = std::string(letter[other]) + " " +
                        markerDistanceText(doc.lengthUnit, distanceFromOrigin(t, t.distance[pointOnTrace(t, pos[other])]),
                                           resolution);
            const int w = widthOf(plan.text);
            const int lx = inside(x < W / 2 ? x - 1 : x - w - 6, w);
            // Overlap with a 4-pixel margin: with R from 100 to 160, w 50 and lx 150, both parts
            // hold and the label drops. With lx 170 the second part fails, since 170 is not below
            // 164, and the label stays in the top row.
            const bool collides = w + 4 > R.left - lx && lx < R.right + 4;
            plan.x = lx;
            plan.y = collides ? kLabelRowHeight : 0;
            // The line starts at the second row so that it does not cut through the active label
            // above.
            plan.lineTop = collides ? kLabelRowHeight : 1;
            plan.rect = {lx, plan.y, lx + w, plan.y + kLabelRowHeight};
            plan.line = true;
        }
        s.labelRect[other] = plan.rect;
        draw(plan, x, kWhite, kBlack);
    }
    canvas.setTextBackground(kWhite, false);
}

void drawAuxiliaryPoints(const CQUARLODoc& doc, MarkerViewState& s, Canvas& canvas, int /*W*/, int H) {
    const int mode = doc.auxMarkerMode;
    // Only modes 1 and 2 draw; any other mode leaves handlePoints as they were.
    if (doc.openCount <= 0 || (mode != 1 && mode != 2)) return;
    const TraceSlot& t = doc.currentTrace();
    if (tracePointCount(t) < 1) return;
    const ActiveMarkerPoints a = activeMarkerPoints(doc);

    auto px = [&](int p) { return bounded(markerPixelTruncated(doc, p)); };
    // Level above the floor, less the view start, plus the trace's offset, scaled and flipped: 20
    // dB above the floor, a view start of 10 dB, offset 0, 10 px/dB and H 400 give 300.
    auto py = [&](double v) {
        return bounded(H - truncatedPixel((v - t.levelFloor - doc.viewStartDb + double(t.verticalOffset)) * t.pixelsPerDb));
    };
    // The two ends of the line fitted over a..b, as pixels.
    auto lineEnds = [&](int a0, int b0, Point& from, Point& to) {
        // One point has no line to fit, so both ends sit at its measured level.
        if (a0 == b0) {
            from = to = Point{px(a0), py(t.level[a0])};
            return;
        }
        const LineFitResult f = FitLine(t.level, t.distance, std::min(a0, b0), std::max(a0, b0));
        from = Point{px(a0), py(double(f.slope) * t.distance[a0] + f.intercept)};
        to = Point{px(b0), py(double(f.slope) * t.distance[b0] + f.intercept)};
    };

    lineEnds(a.p[0], a.p[1], s.handlePoints[0], s.handlePoints[1]);
    int shown[4] = {0, 1, 2, 3};
    int count = 4;
    // Mode 1 adds a second fitted line on handles 2 and 3. Mode 2 adds a single point as handle 4,
    // which takes slot 2 of shown, so circles 0, 1 and 4 are drawn while handles 2 and 3 keep
    // their last values.
    if (mode == 1) {
        lineEnds(a.p[2], a.p[3], s.handlePoints[2], s.handlePoints[3]);
    } else {
        s.handlePoints[4] = Point{px(a.p[4]), py(t.level[a.p[4]])};
        shown[2] = 4;
        count = 3;
    }
    const bool held = mode == 1 ? s.spliceHandleDrag : s.reflHandleDrag;

    canvas.setRasterOp(RasterOp::Copy);
    canvas.setPen(Pen{kBlack, 2, PenStyle::Solid});
    canvas.setBrush(Brush{kWhite, BrushStyle::Solid});
    auto circle = [&](Point p) { canvas.drawEllipse(Rect{p.x - 4, p.y - 4, p.x + 4, p.y + 4}); };
    for (int i = 0; i < count; ++i) circle(s.handlePoints[shown[i]]);
    // While a drag in this mode is on, the selected handle is refilled black; the range check
    // keeps the index within handlePoints.
    if (held && s.selectedHandle >= 0 && s.selectedHandle < 5) {
        canvas.setBrush(Brush{kBlack, BrushStyle::Solid});
        circle(s.handlePoints[s.selectedHandle]);
        canvas.setBrush(Brush{kWhite, BrushStyle::Solid});
    }
    canvas.drawLine(s.handlePoints[0], s.handlePoints[1]);
    if (mode == 1) canvas.drawLine(s.handlePoints[2], s.handlePoints[3]);
}

void drawDragFeedback(const MarkerViewState& s, Canvas& canvas, int W, int /*H*/) {
    if (!s.zoomDrag && !s.offsetDrag) return;
    canvas.setRasterOp(RasterOp::Invert);
    if (s.zoomDrag) {
        // Drawn twice over the same pixels it would vanish: an empty rectangle shows nothing.
        canvas.setPen(Pen{kBlack, 1, PenStyle::Alternate});
        canvas.setBrush(Brush{kBlack, BrushStyle::None});
        const Rect r{std::min(s.pressPoint.x, s.lastPoint.x), std::min(s.pressPoint.y, s.lastPoint.y),
                     std::max(s.pressPoint.x, s.lastPoint.x), std::max(s.pressPoint.y, s.lastPoint.y)};
        canvas.drawRect(r);
    }
    if (s.offsetDrag) {
        canvas.setPen(Pen{kBlack, 1, PenStyle::Solid});
        // The line of the press stays; the second one follows the pointer. Where they meet
        // the two inversions cancel, as on the screen of old.
        canvas.drawLine({0, s.offsetPickY}, {W, s.offsetPickY});
        canvas.drawLine({0, s.offsetLineY}, {W, s.offsetLineY});
    }
    canvas.setRasterOp(RasterOp::Copy);
}

void drawOverlay(const CQUARLODoc& doc, MarkerViewState& state, Canvas& canvas, int W, int H) {
    // The drag feedback goes last because it inverts whatever the first two passes drew beneath
    // it.
    drawMarkers(doc, state, canvas, W, H);
    drawAuxiliaryPoints(doc, state, canvas, W, H);
    drawDragFeedback(state, canvas, W, H);
}

std::string hoverTipText(const TraceParams& p) {
    std::string text;
    char buf[64];
    // Ranges from 0.8 km show in km with one decimal and shorter ones in whole metres. The 1e-9
    // keeps a product that lands a hair below a whole number from truncating one metre lower.
    if (p.rangeKm >= 0.8f) std::snprintf(buf, sizeof buf, "%1.1fkm", double(p.rangeKm));
    else std::snprintf(buf, sizeof buf, "%dm", truncatedPixel(decimalOf(p.rangeKm) * 1000 + 1e-9));
    text += buf;
    // Under 1000 ns the width shows in ns. Whole microseconds show as integers (2000 gives
    // ",2us"), and anything else gets one decimal (2500 gives ",2.5us").
    if (p.pulseWidthNs < 1000) std::snprintf(buf, sizeof buf, ",%dns", p.pulseWidthNs);
    else if (p.pulseWidthNs % 1000 == 0) std::snprintf(buf, sizeof buf, ",%dus", p.pulseWidthNs / 1000);
    else std::snprintf(buf, sizeof buf, ",%1.1fus", p.pulseWidthNs / 1000.0);
    text += buf;
    // Integer division by ten: 15500 gives ",1550nm".
    std::snprintf(buf, sizeof buf, ",%dnm", p.wavelength / 10);
    text += buf;
    return text;
}

}  // namespace fv
