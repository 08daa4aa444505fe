#pragma once
// The status bar's reading of the pointer over the graph: the distance from the current
// trace's origin and the trace's level at the point under the pointer's column. Runs on
// every pointer move, so it looks the point up by its index: no search, no drawing.

#include "document/CQUARLODoc.h"

#include <string>

namespace fv {

// Index of the current trace's point under pixel column x of a graph W pixels wide, or -1
// when no trace is open, the scales are unusable or the column lies beyond the trace's ends
// by more than half a point.
int pointUnderColumn(const CQUARLODoc& doc, int x, int W);

// "12.3456 km   -18.234 dB": the distance as the marker labels write it, in the length
// unit, then the level. Empty where pointUnderColumn finds no point.
std::string pointerReadoutText(const CQUARLODoc& doc, int x, int W);

}  // namespace fv
