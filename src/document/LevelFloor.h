#pragma once
// Where a trace's graph starts: the level shown at the bottom of a full view.

namespace fv {

// The bottom of the graph the trace was made for: the lower noise level, -56.5 dB.
double standardLevelFloor();

// The floor that shows a trace whole in a full view `spanDb` high. A trace whose levels all
// lie between `floor` and 0 dB keeps `floor`; any other is brought in: its lowest
// level at the bottom (a whole dB below it), or, when it spans more than the view, its
// highest level at the top, so that the launch and the events are seen.
double fittingLevelFloor(const float* level, int count, double floor, double spanDb);

}  // namespace fv
