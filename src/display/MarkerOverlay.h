#pragma once
// The graph's overlay: markers A and B with their labels, the auxiliary points of the
// active marker with their fitted lines, and the zoom rectangle and offset lines of a drag.
// Drawn on the composed frame after the background layer has been copied in, so that a
// drag repaints only this.

#include "document/CQUARLODoc.h"
#include "platform/Canvas.h"

#include <cstdint>
#include <string>

namespace fv {

// Where a marker stands when it lies left or right of the window.
inline constexpr int32_t kMarkerLeftOfGraph = -200;
inline constexpr int32_t kMarkerRightOfGraph = 10000;
inline constexpr int kLabelRowHeight = 16;
inline constexpr Rgb kActiveLabelBackground{0, 64, 128};

// The graph view's own state for markers, drags and auxiliary points; all zero at creation.
struct MarkerViewState {
    bool markerDrag = false;
    bool zoomDrag = false;
    bool offsetDrag = false;
    Point pressPoint;
    Point lastPoint;          // the press, then the corner of the zoom rectangle
    int32_t markerX[2] = {};  // A and B as last drawn, or the two sentinels above
    Rect labelRect[2];        // A and B
    bool lockAB = false;
    int32_t lockedMarkers[2] = {};  // follow every locked move; may run outside the trace
    int32_t offsetPickY = 0;  // y + 1 of the press that picked a trace
    int32_t offsetLineY = 0;  // the line that follows the pointer
    // A marker taken by its label follows the pointer at this horizontal distance, so that
    // the drag does not depend on moving the system pointer onto the line.
    int32_t grabOffsetX = 0;

    bool spliceHandleDrag = false;
    bool reflHandleDrag = false;
    int32_t selectedHandle = 0;
    Point handlePoints[5];    // as last drawn; index 4 only in the three-point mode
};

// The marker's distance as its label shows it (also used by the report page).
// unit: 0 metric, 1 feet, 2 miles; d and the trace's point spacing r in km.
std::string markerDistanceText(int unit, double dKm, double resolutionKm);

// Pixel of point p of the current trace: rounded for drawing, truncated for hit tests.
int markerPixelRounded(const CQUARLODoc& doc, int p);
int markerPixelTruncated(const CQUARLODoc& doc, int p);

// Markers and labels, then the auxiliary points and their lines, then the drag feedback.
// Updates markerX, labelRect and handlePoints. Needs the pixel scales the background
// layer set on the current trace.
void drawOverlay(const CQUARLODoc& doc, MarkerViewState& state, Canvas& canvas, int W, int H);
void drawMarkers(const CQUARLODoc& doc, MarkerViewState& state, Canvas& canvas, int W, int H);
void drawAuxiliaryPoints(const CQUARLODoc& doc, MarkerViewState& state, Canvas& canvas, int W, int H);
// The zoom rectangle and the offset lines, in invert mode.
void drawDragFeedback(const MarkerViewState& state, Canvas& canvas, int W, int H);

// The hover tip of a trace: "20.0km,1us,1550nm".
std::string hoverTipText(const TraceParams& params);

}  // namespace fv
