#pragma once
// The event table's contents and the document routines behind its rows and its menu:
// the cell texts of each event in the user's length unit, the kind icons, the row nearest
// to a marker, picking an event, deleting one, moving the fibre end, and preparing the
// re-measurement of an event with the marker modes.

#include "document/TraceRecords.h"

#include <string>
#include <vector>

namespace fv {

class CQUARLODoc;

inline constexpr int kEventColumns = 10;
enum EventColumn : int {
    kColNumber, kColKind, kColLocation, kColReflectance, kColLoss, kColAttenuation, kColCumulative,
    kColToPrevious, kColToEnd, kColComment,
};
// Header of a column: its text-table entry with the unit the column is shown in.
std::string eventColumnHeader(int column, int lengthUnit);
int eventColumnWidth(int column);
// The columns whose header names the length unit.
bool columnFollowsLengthUnit(int column);

// The kind icons, by image index.
enum EventIcon : int { kIconBlank, kIconStart, kIconLossStep, kIconGainStep, kIconReflective, kIconEnd };
inline constexpr int kEventIconCount = 6;

inline constexpr size_t kEventCellSize = 32;
struct EventRow {
    char cells[kEventColumns][kEventCellSize];
    std::string comment;  // the comment column: as long as the file's comment
    int icon = kIconBlank;
};
// What column `column` of the row shows, UTF-8.
const char* cellText(const EventRow& row, int column);

// The first event whose endFlag marks the fibre end, or -1.
int findEndEvent(const TraceSlot& slot);
// Row r of the table; `endEvent` is findEndEvent of the slot.
void eventRowOf(const TraceSlot& slot, int r, int endEvent, int lengthUnit, EventRow& row);
// Every row of a slot's events; `rows` keeps its storage between calls.
void eventRowsOf(const TraceSlot& slot, int lengthUnit, std::vector<EventRow>& rows);

// The event whose distance is nearest to `distanceKm`; ties keep the earlier event.
// 0 for a trace without events.
int nearestEventRow(const TraceSlot& slot, double distanceKm);
// The point of the active marker (A or B) on the current trace.
int& activeMarkerPoint(CQUARLODoc& doc);
// The row the table selects after an update: nearest to the active marker.
int rowNearestActiveMarker(const CQUARLODoc& doc);

// Copies event e's auxiliary points into the active marker's set (for a non-reflective
// event the fifth point lies 50 points past the second) and saves the sets.
void TakeEventMarkers(CQUARLODoc& doc, int e);

// The user picked row r: the event becomes the selected one and, for a trace that came from
// a file, the active marker moves onto it and takes its points. Returns 1 when the other
// views are to recentre on it (hint 3004), 0 when there is nothing to tell.
int pickEventRow(CQUARLODoc& doc, int r);

// Deletes event r of the current trace. The start event is refused with text 140. The later
// events move down and are renumbered (nothing is recomputed), the trace is marked modified
// and an event set-up in progress is cancelled. 1 when deleted.
int deleteEvent(CQUARLODoc& doc, int r);
// Makes event r the fibre end, recomputes the values, marks the trace modified and cancels
// an event set-up in progress. 1 when done.
int setEndEvent(CQUARLODoc& doc, int r);

// What re-measuring an event needs from the marker modes.
enum class EventModifyMode { None, Splice, Reflectance };
// The document's part of "修改事件" on row r: takes the event's points, remembers it as the
// event being edited and sets the set-up step (3 for a non-reflective event, whose marker
// moves onto it; 1 otherwise). The caller then shows the mode's dialog and starts the mode
// on the graph. None while another set-up runs or for a row that is not there.
EventModifyMode beginEventModify(CQUARLODoc& doc, int r);

}  // namespace fv
