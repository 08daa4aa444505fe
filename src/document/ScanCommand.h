#pragma once
// "scan the trace file" (command 32795): the event detector over the current trace.

#include "analysis/AnalysisContext.h"

namespace fv {

class CQUARLODoc;
struct TraceSlot;

// Fills a detector context from a trace's parameters, for a run over `distance`.
AnalysisContext analysisContextFor(const TraceSlot& slot, const float* distance);

// Replaces the slot's events by those the detector finds in its levels, numbered from 1,
// with their times; the fibre end's time becomes the end of the end-to-end span. The
// slot's level and distance arrays are not changed. Returns the event count.
int scanSlot(TraceSlot& slot, const ProgressFn& progress = {});

// The document command: scans the current trace, marks it modified and sends hint 3001.
// Does nothing when no trace is open.
void scanTraceFile(CQUARLODoc& doc);

}  // namespace fv
