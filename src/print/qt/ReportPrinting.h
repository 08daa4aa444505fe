#pragma once
// Putting a planned report run on a paged device: a printer (also under the preview), or a
// PDF file written beside its target and renamed over it.

#include "print/ReportPlan.h"

#include <string>

class QPagedPaintDevice;
class QPrinter;

namespace fv {

class CQUARLODoc;

// Portrait A4, as every report page is laid out.
void setUpReportPage(QPrinter& printer);
void setUpReportPage(QPagedPaintDevice& device);

// Paints the sheets first..last (from 1, as far as the run has them) on the device, one
// device page per sheet. The number of sheets painted, or -1 when the device could not be
// painted on.
int paintReport(CQUARLODoc& doc, PrintState& state, QPagedPaintDevice& device, int first = 1,
                int last = kMaxReportPages);
// The same on a printer, for the sheets its print range asks for.
int printReport(CQUARLODoc& doc, PrintState& state, QPrinter& printer);

// Writes the run as a PDF file: into a temporary file in the target's folder, renamed over
// `path` when complete, so that a failure leaves no partial file. false with `error`
// naming the path when it cannot be written.
bool writeReportPdf(CQUARLODoc& doc, PrintState& state, const std::string& path, std::string& error);

}  // namespace fv
