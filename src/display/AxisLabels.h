#pragma once
// The values written along the graph's bottom edge (distance from the current trace's
// origin, in the length unit) and left edge (the current trace's level), one at each grid
// line that has room for it. They lie inside the frame and under the traces: the grid and
// the traces stay where they are. Part of the background layer, since they change only
// with the window.

#include "document/CQUARLODoc.h"
#include "platform/Canvas.h"

#include <string>
#include <vector>

namespace fv {

// Neither grey nor any slot's colour, antialiased or not: red < green < blue on white.
inline constexpr Rgb kAxisLabelColour{60, 80, 110};
inline const Font kAxisLabelFont{"Arial", 12, 400};

// A value written at a grid line; `at` is the top-left corner of its text cell.
struct AxisLabel {
    std::string text;
    Point at;
    Rect box;  // the cell, as the canvas measures the text
};

struct AxisLabelSet {
    std::vector<AxisLabel> distance;  // left to right
    std::vector<AxisLabel> level;     // top to bottom
};

// A distance (km, from the origin) for a grid whose lines are stepKm apart, in the unit of
// `lengthUnit` chosen by the step and with the decimals the step needs: "2.5 km", "80 m",
// "3.28 kft", "0.062 mi".
std::string axisDistanceText(int lengthUnit, double valueKm, double stepKm);
// A level with the decimals its step needs: "-12.5 dB".
std::string axisLevelText(double db, double stepDb);

// The labels of a W x H graph, measured with the canvas's font set to kAxisLabelFont.
// Distances stand just right of the vertical lines 0..9, above the strip of event symbols;
// levels just above the horizontal lines 1..9 at the left edge. When the texts do not fit
// between neighbouring lines only every second or fifth line is labelled; a level label
// that would cover a distance label is left out. Empty without a usable window.
AxisLabelSet axisLabels(const CQUARLODoc& doc, Canvas& canvas, int W, int H);

void drawAxisLabels(const CQUARLODoc& doc, Canvas& canvas, int W, int H);

}  // namespace fv
