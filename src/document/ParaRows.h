#pragma once
// The label and value texts of the marker panel ("标尺") and of the three tabs of the
// parameter panel ("参数"). The widgets only copy these rows into their lists.

#include "document/CQUARLODoc.h"

#include <string>
#include <vector>

namespace fv {

struct ParaRow {
    std::string label, value;
};

// The A-B texts of the marker panel for markers at points a and b of `slot`.
struct ABTexts {
    std::string distance, attenuation, lsa;
    float loss = 0;  // level at the earlier point minus level at the later one, dB
};
ABTexts abTexts(const TraceSlot& slot, int a, int b, int unit);

// Rows 0..6 of the marker panel. A full refill writes the two-point loss with three
// decimals, the in-place refresh while a marker moves with two.
std::vector<ParaRow> markerPanelRows(const CQUARLODoc& doc, bool inPlace);

// Tab 0 (measurement parameters), tab 1 (fibre summary) and tab 2 (file information) of the
// parameter panel, for the current trace. Tab 1 applies the measurement-time rule: a time
// of 9 s or less is taken as none and set to 0 in the trace.
std::vector<ParaRow> parameterRows(const CQUARLODoc& doc);
std::vector<ParaRow> fibreRows(CQUARLODoc& doc);
// The fibre tab's total length, total loss and total attenuation of a trace's end event;
// dashes when there is no end event or it is event 0. The report prints the same rows.
std::vector<ParaRow> fibreTotalRows(const TraceSlot& slot, int unit);
std::vector<ParaRow> fileInfoRows(const CQUARLODoc& doc);

// Texts used on their own by the tests and the report.
std::string pulseWidthText(int32_t ns);
std::string sampleDistanceText(double spacingKm, int unit);
std::string totalLengthText(double lengthKm, int unit);
std::string measurementTimeText(uint32_t secondsSince1970);

}  // namespace fv
