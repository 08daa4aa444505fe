#pragma once
// The splice (four-point) and reflectance (three-point) marker modes: default points, how
// the points follow their marker, picking and dragging them, the mode commands and the
// step-by-step set-up of an event with the two marker dialogs.

#include "display/MarkerOverlay.h"
#include "document/CQUARLODoc.h"

namespace fv {

// Sent by the add and modify commands: switch the four-point or three-point mode on.
inline constexpr int kCmdFourPointMode = 1225;
inline constexpr int kCmdThreePointMode = 1226;

// The three-point defaults for both markers, each from its own point p: P0 = max(p - n/10,
// 0), P1 = P4 = p; P2 and P3 stay. Then all ten points are saved.
void resetReflMarkerSets(CQUARLODoc& doc);

// Both markers' points held between the events on either side of their marker (a new
// event's default points), then saved.
void holdMarkerSetsBetweenEvents(CQUARLODoc& doc);

// Marker m moved by d points: its saved points move by d, the live ones are the saved ones
// held onto the trace on the side they can leave.
void shiftMarkerSets(CQUARLODoc& doc, int m, int d);

// The auxiliary point of the active marker under a press at (x, y), as last drawn, in a
// W x H client area: its index, or -1. The four-point mode tries 0..3, the three-point
// mode the peak (4) first, then 0 and 1.
int pickAuxiliaryPoint(const CQUARLODoc& doc, const MarkerViewState& state, int x, int y, int W, int H);

// Moves the held point towards the point index u (a real number) under the pointer,
// choosing which of coinciding points moves and keeping the order of the mode. Updates
// selectedHandle and the saved copy.
void dragAuxiliaryPoint(CQUARLODoc& doc, MarkerViewState& state, double u);

// The mode commands 32772, 32773, 1225 and 1226. false (nothing changed) without a trace.
bool runMarkerModeCommand(CQUARLODoc& doc, int id);

// The event set-up commands 32792, 32793, 32797, 32798 and 32799. True when the command did
// something the graph must show. The dialogs are shown and hidden through the document.
bool runEventSetupCommand(CQUARLODoc& doc, int id);

}  // namespace fv
