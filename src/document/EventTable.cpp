/*
 * Builds the event table's rows from a trace slot's events and carries out the table's actions on
 * the document. eventRowsOf runs findEndEvent once and passes its result to eventRowOf for each
 * row, which fills fixed-size cells through the length-unit formatters and keeps the comment as a
 * separate string. The action routines (pick, delete, set end, begin modify) first check the row
 * with validRow against the current trace, then change the event array, the marker sets or the
 * set-up state that MarkerDialogs shares. Delete and set-end cancel any event set-up so no stale
 * edit survives.
 */
#include "document/EventTable.h"

#include "document/MarkerDialogs.h"

#include "analysis/EventValues.h"
#include "analysis/MarkerMeasure.h"
#include "document/CQUARLODoc.h"
#include "document/Formatters.h"
#include "document/GbkText.h"
#include "document/TextTable.h"
#include "document/TraceOrigin.h"
#include "sorfile/bellcorefile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fv {
namespace {

// Picks which unit suffix eventColumnHeader appends to a column's text.
enum class HeaderUnit { None, Length, Decibel, Attenuation };
struct ColumnLayout {
    int textId;
    int width;
    HeaderUnit unit;
};
// One entry per EventColumn in enum order: the text-table id, the width eventColumnWidth reports,
// and the header unit.
constexpr ColumnLayout kColumns[kEventColumns] = {
    {37, 40, HeaderUnit::None},     {38, 60, HeaderUnit::None},        {39, 70, HeaderUnit::Length},
    {40, 70, HeaderUnit::Decibel},  {41, 70, HeaderUnit::Decibel},     {42, 70, HeaderUnit::Attenuation},
    {43, 70, HeaderUnit::Decibel},  {44, 70, HeaderUnit::Length},      {45, 70, HeaderUnit::Length},
    {46, 70, HeaderUnit::None},
};

// Unit 1 gives "kft" and 2 gives "mi"; any other value falls back to "km", as the formatters treat
// unknown units as metres.
const char* lengthSuffix(int unit) { return unit == 1 ? "kft" : unit == 2 ? "mi" : "km"; }

// snprintf keeps the cell terminated and cuts text at kEventCellSize - 1 bytes.
void put(char* cell, const char* text) { std::snprintf(cell, kEventCellSize, "%s", text); }

// What the table shows where the file holds no value.
constexpr const char* kNoValue = "--.---";

// An event's comment on one line: the file's encoding decoded, line breaks and other control
// characters shown as blanks.
std::string commentText(const char (&comment)[kTextFieldSize]) {
    // Only bytes below 0x20 are replaced, so multi-byte UTF-8 from the decoding stays intact.
    std::string text = gbkFieldText(comment);
    for (char& ch : text)
        if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
    return text;
}

// A value from the file or the analysis may be anything; the table shows dashes for what
// is not a number.
void putValue(char* cell, const char* format, float v) {
    // Catches NaN as well as infinities from the file or the analysis.
    if (!std::isfinite(v)) {
        put(cell, kNoValue);
        return;
    }
    std::snprintf(cell, kEventCellSize, format, double(v));
}

bool validRow(const CQUARLODoc& doc, int r) {
    // Rows past kMaxEvents are never valid, even when eventCount claims more; with no open trace
    // no row is valid.
    return doc.openCount > 0 && r >= 0 && r < std::min(doc.currentTrace().eventCount, kMaxEvents);
}

}  // namespace

std::string eventColumnHeader(int column, int lengthUnit) {
    // An out-of-range column gets an empty header rather than reading past kColumns.
    if (column < 0 || column >= kEventColumns) return {};
    const ColumnLayout& c = kColumns[column];
    char text[96];
    switch (c.unit) {
    // For a Length column in unit 2 this gives the text followed by "[mi]"; text longer than the
    // 96-byte buffer is cut.
    case HeaderUnit::Length: std::snprintf(text, sizeof text, "%s[%s]", textOf(c.textId), lengthSuffix(lengthUnit)); break;
    case HeaderUnit::Decibel: std::snprintf(text, sizeof text, "%s[dB]", textOf(c.textId)); break;
    case HeaderUnit::Attenuation:
        std::snprintf(text, sizeof text, "%s[dB/%s]", textOf(c.textId), lengthSuffix(lengthUnit));
        break;
    default: std::snprintf(text, sizeof text, "%s", textOf(c.textId)); break;
    }
    return text;
}

int eventColumnWidth(int column) { return column >= 0 && column < kEventColumns ? kColumns[column].width : 0; }

bool columnFollowsLengthUnit(int column) {
    return column >= 0 && column < kEventColumns &&
           (kColumns[column].unit == HeaderUnit::Length || kColumns[column].unit == HeaderUnit::Attenuation);
}

int findEndEvent(const TraceSlot& slot) {
    // Clamped so a negative or oversized count from the file never indexes outside events.
    const int count = std::clamp(slot.eventCount, 0, kMaxEvents);
    for (int i = 0; i < count; ++i)
        if (slot.events[i].endFlag == kEndFlagFibreEnd) return i;
    return -1;
}

void eventRowOf(const TraceSlot& slot, int r, int endEvent, int unit, EventRow& row) {
    const TraceEvent& e = slot.events[r];
    // The spacing decides whether short traces get a fourth decimal.
    const double spacing = slot.pointCount > 1 ? double(slot.distance[1]) : 0.0;
    char (&c)[kEventColumns][kEventCellSize] = row.cells;

    std::snprintf(c[kColNumber], kEventCellSize, "%d", e.number);

    switch (e.type) {
    case kEventStart: put(c[kColKind], textOf(47)); row.icon = kIconStart; break;
    case kEventEnd: put(c[kColKind], textOf(48)); row.icon = kIconEnd; break;
    case kEventReflective: put(c[kColKind], textOf(49)); row.icon = kIconReflective; break;
    case kEventNonReflective:
        put(c[kColKind], textOf(50));
        // A loss of zero, a negative loss or NaN all fall to the gain-step icon.
        row.icon = e.loss > 0 ? kIconLossStep : kIconGainStep;
        break;
    default:
        // Another type shows the image of its own number; one outside the list shows the
        // blank image rather than none at all.
        put(c[kColKind], textOf(50));
        row.icon = e.type >= 0 && e.type < kEventIconCount ? e.type : kIconBlank;
        break;
    }
    // The fibre-end flag overrides the kind text and icon whatever the event's type.
    if (e.endFlag == kEndFlagFibreEnd) {
        put(c[kColKind], textOf(48));
        row.icon = kIconEnd;
    }

    if (e.time == kNoTime)
        put(c[kColLocation], kNoValue);  // the file gives the event no time
    else
        formatDistance(unit, spacing, distanceFromOrigin(slot, e.distanceKm), c[kColLocation], kEventCellSize);
    // Columns that mean nothing for a type get a blank instead of a value.
    if (e.type == kEventNonReflective)
        put(c[kColReflectance], " ");
    else
        putValue(c[kColReflectance], "%1.2f", e.reflectance);
    if (e.type == kEventStart || e.type == kEventEnd)
        put(c[kColLoss], " ");
    else
        putValue(c[kColLoss], "%1.3f", e.loss);
    if (e.type == kEventStart)
        put(c[kColAttenuation], " ");
    else
        formatAttenuation(unit, e.attenuation, c[kColAttenuation], kEventCellSize);
    if (e.type == kEventStart)
        put(c[kColCumulative], "  ");
    else
        putValue(c[kColCumulative], "%1.3f", e.cumulativeLoss);
    // Row 0 has no previous event, so its distance-to-previous is left blank.
    if (r == 0)
        put(c[kColToPrevious], " ");
    else
        formatDistance(unit, spacing, double(e.distanceKm) - double(slot.events[r - 1].distanceKm), c[kColToPrevious],
                       kEventCellSize);
    // Blank when no end exists (-1), when the end is row 0, or on the end row itself; rows after
    // the end get a negative distance, e.g. end at 10 km and this event at 12 km gives -2 km.
    if (endEvent <= 0 || r == endEvent)
        put(c[kColToEnd], " ");
    else
        formatDistance(unit, spacing, double(slot.events[endEvent].distanceKm) - double(e.distanceKm), c[kColToEnd],
                       kEventCellSize);
    // The cell stays empty because the comment can exceed kEventCellSize; cellText reads
    // row.comment instead.
    c[kColComment][0] = '\0';
    row.comment = commentText(e.comment);
}

const char* cellText(const EventRow& row, int column) {
    // column is not range-checked; callers pass 0 to kEventColumns - 1.
    return column == kColComment ? row.comment.c_str() : row.cells[column];
}

void eventRowsOf(const TraceSlot& slot, int lengthUnit, std::vector<EventRow>& rows) {
    const int count = std::clamp(slot.eventCount, 0, kMaxEvents);
    // resize keeps existing rows' storage, so repeated refreshes reuse the vector's capacity.
    rows.resize(size_t(count));
    const int end = findEndEvent(slot);
    for (int r = 0; r < count; ++r) eventRowOf(slot, r, end, lengthUnit, rows[size_t(r)]);
}

int nearestEventRow(const TraceSlot& slot, double distanceKm) {
    return std::max(0, nearestEventByDistance(slot, float(distanceKm)));  // row 0 without events
}

// Index 0 selects marker A and any other index marker B; the reference lets callers move the
// marker by assignment.
int& activeMarkerPoint(CQUARLODoc& doc) { return activeMarkerIndex(doc) == 0 ? doc.markerA : doc.markerB; }

int rowNearestActiveMarker(const CQUARLODoc& doc) {
    const TraceSlot& t = doc.currentTrace();
    // Without points there is no distance to look up, so row 0 is returned.
    if (t.pointCount <= 0) return 0;
    return nearestEventRow(t, t.distance[activeMarkerPoints(doc).m]);
}

void TakeEventMarkers(CQUARLODoc& doc, int e) {
    const TraceSlot& t = doc.currentTrace();
    const TraceEvent& ev = t.events[e];
    // Each marker owns a set of five points; only the active marker's set is overwritten.
    int32_t (&set)[5] = doc.markerSets[activeMarkerIndex(doc)];
    std::copy(std::begin(ev.markers), std::end(ev.markers), set);
    // Clamped to the last point: markers[1] = 1000 on a 1030-point trace gives 1029, not 1050.
    if (ev.type == kEventNonReflective) set[4] = std::min(ev.markers[1] + 50, t.pointCount - 1);
    // All sets are saved together after the change, including the unchanged one.
    std::memcpy(doc.markerSetsSaved, doc.markerSets, sizeof doc.markerSets);
}

int pickEventRow(CQUARLODoc& doc, int r) {
    if (!validRow(doc, r)) return 0;
    TraceSlot& t = doc.currentTrace();
    t.selectedEvent = r;
    // Without a file path, or with the path "space", the selection changes but the markers stay
    // put and no update is asked for.
    if (t.path.empty() || t.path == "space") return 0;
    const TraceEvent& e = t.events[r];
    activeMarkerPoint(doc) = pointOfTime(t, e.time);
    TakeEventMarkers(doc, r);
    // Only modes 1 and 2 are swapped to match the picked event's type; other modes are left alone.
    if (doc.auxMarkerMode == 1 && e.type == kEventReflective) doc.auxMarkerMode = 2;
    else if (doc.auxMarkerMode == 2 && e.type == kEventNonReflective) doc.auxMarkerMode = 1;
    return 1;
}

int deleteEvent(CQUARLODoc& doc, int r) {
    if (!validRow(doc, r)) return 0;
    // The start event cannot be deleted; the user gets a message and nothing changes.
    if (r == 0) {
        doc.prompts().message(textOf(140), textOf(137), PromptButtons::Ok);
        return 0;
    }
    TraceSlot& t = doc.currentTrace();
    const int count = std::min(t.eventCount, kMaxEvents);
    // Later events shift one place down; the old last entry stays in the array but falls outside
    // the new count.
    for (int i = r; i + 1 < count; ++i) t.events[i] = t.events[i + 1];
    t.eventCount = count - 1;
    t.renumberEvents();
    // The other events keep the values they were measured with; "设为结束" recomputes.
    t.selectedEvent = std::min(t.selectedEvent, std::max(t.eventCount - 1, 0));
    t.modified = 1;
    cancelEventSetup(doc);  // the edited event may have moved or gone
    return 1;
}

int setEndEvent(CQUARLODoc& doc, int r) {
    if (!validRow(doc, r)) return 0;
    TraceSlot& t = doc.currentTrace();
    const int previous = findEndEvent(t);
    // Clearing the previous end first keeps a single fibre end; when r already was the end it is
    // cleared and set again.
    if (previous >= 0) t.events[previous].endFlag = 0;
    t.events[r].endFlag = kEndFlagFibreEnd;
    // Values depend on where the end is, so they are recomputed after the flag moves.
    RecomputeEvents(t);
    t.modified = 1;
    cancelEventSetup(doc);  // the edited event may have moved or gone
    return 1;
}

EventModifyMode beginEventModify(CQUARLODoc& doc, int r) {
    // A non-zero markerSetSource means another set-up is running, so this one is refused.
    if (doc.markerSetSource != 0 || !validRow(doc, r)) return EventModifyMode::None;
    TakeEventMarkers(doc, r);
    // Remembered so the later re-measurement knows which event to replace.
    doc.editEvent = r;
    const TraceEvent& e = doc.currentTrace().events[r];
    if (e.type == kEventNonReflective) {
        doc.markerSetSource = 3;
        // For a non-reflective event the active marker jumps to the event's own point index.
        activeMarkerPoint(doc) = e.pointIndex;
        return EventModifyMode::Splice;
    }
    doc.markerSetSource = 1;
    return EventModifyMode::Reflectance;
}

}  // namespace fv
