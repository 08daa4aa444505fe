/*
 * Fills a PrintState for the current trace or a batch, and draws its sheets. Planning resets the
 * state, points doc.printSlot at the slot to print, and adds pages through PlanPages and
 * appendFilePages. A batch loads each file into doc.scratch only to learn its event count. Because
 * scratch holds one file at a time, drawSheet loads each batch page's file again. It then reruns
 * PlanPages to restore the state's line gap and rows for that trace, before a ReportPage draws the
 * page in its place.
 */
#include "print/ReportRun.h"

#include "analysis/MarkerMeasure.h"
#include "document/DocumentCommands.h"
#include "document/LevelFloor.h"
#include "document/TextTable.h"
#include "print/ReportPage.h"
#include "sorfile/SafeFileWrite.h"
#include "sorfile/bellcorefile.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace fv {
namespace {

// The report area lies this far inside the printable rectangle; compact quadrants this far apart.
constexpr int kAreaInsetX = 50, kAreaInsetY = 40;
constexpr int kQuadrantGap = 30;

// Reads a file into scratch as the report prints it. On failure tells the user, with the
// path as the caption, and returns 0.
int loadIntoScratch(CQUARLODoc& doc, const std::string& path) {
    TraceSlot& s = doc.scratch;
    bool tooLarge = false;
    // The file goes into the document's fixed buffer; tooLarge says it did not fit, and the trace
    // is marked clipped below.
    const long size = readWholeFile(path.c_str(), std::span<uint8_t>(doc.fileBuffer, kFileBufferSize), tooLarge);
    if (size < 0) {
        doc.prompts().message(textOf(136), path);
        return 0;
    }
    doc.fileLength = size_t(size);
    const std::span<const uint8_t> bytes(doc.fileBuffer, size_t(size));
    if (!decodeTraceFile(bytes, s)) {
        SorMap map;
        // The message depends on whether decodeMap accepts the bytes; the map itself is thrown
        // away.
        doc.prompts().message(textOf(decodeMap(bytes, map) ? 138 : 147), path);
        return 0;
    }
    if (tooLarge) s.clipped |= kClipFileSize;
    // The floor a full view gives the trace when it is opened, so that it prints whole.
    s.levelFloor = fittingLevelFloor(s.level, s.pointCount, standardLevelFloor(), 50);
    s.verticalOffset = 0;
    // The spacing comes from the first two samples, and the length runs one spacing past the last:
    // samples at 0 and 0.002, with the last at 10, give 10.002.
    s.spacingKm = double(s.distance[1]) - double(s.distance[0]);
    s.totalLengthKm = double(s.distance[s.pointCount - 1]) + s.spacingKm;
    // A batch page shows the markers saved in the file, with the first marker active.
    s.printMarkerA = s.params.markerA;
    s.printMarkerB = s.params.markerB;
    s.printActiveMarker = 0;
    s.path = path;
    return 1;
}

}  // namespace

std::vector<FileFilter> batchFileFilters() { return {{"BellCore File(*.sor)", "*.sor"}}; }

int planCurrentTrace(CQUARLODoc& doc, PrintState& state) {
    state.reset(false);
    // With nothing open this returns 0 with no message, and the state is already empty.
    if (doc.openCount <= 0) return 0;
    TraceSlot& t = doc.currentTrace();
    doc.printSlot = &t;
    appendFilePages(state, t.path, PlanPages(state, doc.report, t.eventCount));
    return 1;
}

std::vector<std::string> sortedByName(std::vector<std::string> paths) { return inOpeningOrder(std::move(paths)); }

int planFiles(CQUARLODoc& doc, PrintState& state, const std::vector<std::string>& paths) {
    state.reset(true);
    doc.printSlot = &doc.scratch;
    // Too many files are refused before any is read.
    if (paths.size() > size_t(kMaxReportFiles)) {
        doc.prompts().message(textOf(kTextReportTooManyFiles), textOf(137));
        return 0;
    }
    for (const std::string& path : paths) {
        // loadIntoScratch has already shown why this file is skipped.
        if (!loadIntoScratch(doc, path)) continue;
        if (!appendFilePages(state, path, PlanPages(state, doc.report, doc.scratch.eventCount))) {
            // Resetting drops the files already added, so a refused batch leaves no plan at all.
            state.reset(true);
            doc.prompts().message(textOf(kTextReportTooManyPages), textOf(137));
            return 0;
        }
    }
    // This returns 1 also when every file was skipped; the caller then finds no pages.
    return 1;
}

int planOpenFiles(CQUARLODoc& doc, PrintState& state) {
    if (doc.openCount <= 0) {
        doc.prompts().message(textOf(139), textOf(137));
        return 0;
    }
    std::vector<std::string> paths;
    // Only the paths of in-use slots are taken, so each file is read again from disk.
    for (const TraceSlot& s : doc.slots)
        if (s.inUse) paths.push_back(s.path);
    return planFiles(doc, state, paths);
}

int planBatch(CQUARLODoc& doc, PrintState& state, BatchSource source) {
    if (source == BatchSource::OpenFiles) return planOpenFiles(doc, state);
    const std::vector<std::string> chosen = doc.prompts().chooseOpenFiles(textOf(88), batchFileFilters(), true);
    // A cancelled file dialog ends the batch without a message.
    if (chosen.empty()) return 0;
    return planFiles(doc, state, sortedByName(chosen));
}

Rect reportArea(const Rect& printable) {
    return {printable.left + kAreaInsetX, printable.top + kAreaInsetY, printable.right - kAreaInsetX,
            printable.bottom - kAreaInsetY};
}

std::vector<Rect> compactQuadrants(const Rect& a) {
    // Each quadrant is half the area less half the gap: an area 700 by 1020 gives 335 by 495. The
    // quadrants sit in the corners, so the gap, plus any odd unit, stays in the middle.
    const int w = (a.width() - kQuadrantGap) / 2, h = (a.height() - kQuadrantGap) / 2;
    const Rect topLeft{a.left, a.top, a.left + w, a.top + h};
    const Rect bottomLeft{a.left, a.bottom - h, a.left + w, a.bottom};
    const Rect topRight{a.right - w, a.top, a.right, a.top + h};
    const Rect bottomRight{a.right - w, a.bottom - h, a.right, a.bottom};
    return {topLeft, bottomLeft, topRight, bottomRight};
}

void drawSheet(CQUARLODoc& doc, PrintState& state, Canvas& canvas, int sheet, const Rect& printable) {
    const Rect area = reportArea(printable);
    const bool compact = doc.report.reportCompact != 0;
    const std::vector<Rect> places = compact ? compactQuadrants(area) : std::vector<Rect>{area};
    // This is the index of the sheet's first page: sheet 2 starts at page 4 in the compact layout,
    // and at page 1 otherwise.
    const int first = (sheet - 1) * int(places.size());
    for (size_t q = 0; q < places.size(); ++q) {
        const int index = first + int(q);
        // A last compact sheet with fewer than four pages leaves its later quadrants empty.
        if (index < 0 || index >= state.pageCount()) return;
        const PageEntry& entry = state.pagePlan[size_t(index)];
        TraceSlot* slot = nullptr;
        if (state.fromFiles) {
            // A page whose file fails to load ends the sheet there; the loader has already shown
            // its message.
            if (entry.file < 0 || entry.file >= int(state.fileList.size()) ||
                !loadIntoScratch(doc, state.fileList[size_t(entry.file)]))
                return;
            slot = &doc.scratch;
        } else {
            if (doc.openCount <= 0) return;
            slot = &doc.currentTrace();
            // The current trace prints with the document's live markers, not the ones saved in its
            // file.
            slot->printMarkerA = doc.markerA;
            slot->printMarkerB = doc.markerB;
            slot->printActiveMarker = activeMarkerIndex(doc);
        }
        doc.printSlot = slot;
        // Only the side effect matters here; the page's rows come from the entry fixed at
        // planning.
        PlanPages(state, doc.report, slot->eventCount);  // the layout's line gap and rows
        // pageNumber counts from 1 across the whole run, not per file.
        ReportPageInput input{*slot, doc.report, doc.lengthUnit, entry, index + 1, state.lineGap, state.rowsPerPage};
        ReportPage(canvas, places[q], input).draw();
    }
}

}  // namespace fv
