#pragma once
// Where distances are measured from. The graph's axis, the `distance` array and the view
// window run from a trace's first point; the distances a user reads (markers, events, the
// pointer, the scale's labels) are measured from the trace's origin, the zero the instrument
// uses: the user offset (typically the end of a launch cable) from the front panel, which
// lies where the acquisition offset (or, where an instrument leaves that 0, the front panel
// offset) puts it from the first point (see placeOnTrace). `originKm` is that origin on the
// axis.

#include "document/TraceRecords.h"

namespace fv {

// A position on the graph's axis (km from the first point) as the user reads it.
inline double distanceFromOrigin(const TraceSlot& t, double axisKm) { return axisKm - t.originKm; }
// The axis position of a distance read from the origin.
inline double axisFromOrigin(const TraceSlot& t, double originKmValue) { return originKmValue + t.originKm; }

}  // namespace fv
