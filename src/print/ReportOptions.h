#pragma once
// The print options command: the eight report flags edited in a dialog and kept in the
// configuration file.

#include "document/Settings.h"

#include <functional>

namespace fv {

class CQUARLODoc;

// Asks with the document's flags; when the answer is OK the flags become the document's and
// all eight are written to the configuration file, changed or not. 1 when confirmed.
int chooseReportOptions(CQUARLODoc& doc, const std::function<bool(ReportFlags&)>& ask);

}  // namespace fv
