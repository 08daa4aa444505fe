#pragma once
// A report run: planning the current trace or a batch of files, and drawing its sheets.
// A batch reads each file from disk into the document's scratch slot, so the report shows
// every file as last saved; the current trace prints as it is in memory.

#include "document/CQUARLODoc.h"
#include "platform/Canvas.h"
#include "print/ReportPlan.h"

#include <string>
#include <vector>

namespace fv {

// Where a batch takes its files from (the source dialog's choice).
enum class BatchSource : int { OpenFiles = 0, FileSystem = 1 };

// The open dialog's filter of a batch.
std::vector<FileFilter> batchFileFilters();

// Plans the current trace. 1 when a trace is open.
int planCurrentTrace(CQUARLODoc& doc, PrintState& state);

// Plans the given files, ordered by their names in byte order (upper and lower case kept
// apart). A file that cannot be read, is not a trace file or is refused by the reader is
// reported with its path and skipped. More than kMaxReportFiles files or kMaxReportPages
// pages are refused with one message and leave an empty plan. 1 when the run is to start,
// also with no pages left (every file failed); 0 when it was refused.
int planFiles(CQUARLODoc& doc, PrintState& state, const std::vector<std::string>& paths);
// The files of the open slots, in slot order, read from disk.
// 0 with a message when no file is open.
int planOpenFiles(CQUARLODoc& doc, PrintState& state);
// The batch command's part after the source dialog: asks for the files when they come from
// disk. 1 when the run is to start.
int planBatch(CQUARLODoc& doc, PrintState& state, BatchSource source);

// The paths in the order a batch prints them.
std::vector<std::string> sortedByName(std::vector<std::string> paths);

// The report area inside the printable rectangle, and the four compact quadrants in the
// order they are filled: top-left, bottom-left, top-right, bottom-right.
Rect reportArea(const Rect& printable);
std::vector<Rect> compactQuadrants(const Rect& area);

// Draws sheet `sheet` (from 1) of the run. A page whose file cannot be read again is
// reported, and that page and the rest of the sheet stay empty.
void drawSheet(CQUARLODoc& doc, PrintState& state, Canvas& canvas, int sheet, const Rect& printable);

}  // namespace fv
