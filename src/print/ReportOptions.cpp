/*
 * Edits a copy of the document's flags, so a cancelled dialog leaves the document unchanged.
 */
#include "print/ReportOptions.h"

#include "document/CQUARLODoc.h"

namespace fv {

int chooseReportOptions(CQUARLODoc& doc, const std::function<bool(ReportFlags&)>& ask) {
    ReportFlags flags = doc.report;
    if (!ask(flags)) return 0;
    doc.report = flags;
    writeReportSettings(doc.report);
    return 1;
}

}  // namespace fv
