#pragma once
// The overview of the whole current trace: its fixed scales, the rectangle that stands for
// the graph's window with its eight handles, the hit test and cursors, the drags that move,
// resize or redraw the rectangle, and the rules that turn a released rectangle back into
// the graph's window. The widget only turns Qt events into these calls and copies layers.

#include "document/CQUARLODoc.h"
#include "platform/Canvas.h"

#include <array>

namespace fv {

// The overview always spans 50 dB from the floor.
inline constexpr double kOverviewSpanDb = 50.0;
// A handle that is not present.
inline constexpr Rect kNoHandle{-100, -100, -100, -100};
// A dragged edge keeps this far from the opposite one.
inline constexpr int kMinResizeGap = 12;

// Handles in their fixed order: 0 top middle, 1 right middle, 2 bottom middle, 3 left
// middle, 4 top-left, 5 top-right, 6 bottom-right, 7 bottom-left.
using OverviewHandles = std::array<Rect, 8>;

// True when the current trace can be drawn: a trace is open with at least one point and a
// positive, finite length.
bool overviewHasTrace(const CQUARLODoc& doc);

struct OverviewScales {
    double pixelsPerKm = 0;  // W / totalLengthKm
    double pixelsPerDb = 0;  // H / 50
};
// False (and zero scales) without a drawable trace or for an empty client area.
bool overviewScales(const CQUARLODoc& doc, int W, int H, OverviewScales& scales);

// The graph's window as a rectangle of the W x H client area, kept inside it.
Rect overviewWindowRect(const CQUARLODoc& doc, int W, int H);
// The handles around the rectangle; none while the graph is not zoomed either way.
OverviewHandles overviewHandles(const Rect& window, bool zoomed);

enum class OverviewHitKind { Move, NewRect, Handle };
struct OverviewHit {
    OverviewHitKind kind = OverviewHitKind::NewRect;
    int handle = -1;
    friend bool operator==(const OverviewHit&, const OverviewHit&) = default;
};
OverviewHit overviewHitTest(Point p, const Rect& window, const OverviewHandles& handles, bool zoomed);

// The cursors by their resource numbers; Unchanged leaves whatever cursor shows.
enum class OverviewCursor {
    Unchanged = 0,
    FourWay = 182,
    Vertical = 183,
    Horizontal = 184,
    DiagonalRising = 185,   // bottom-left to top-right
    DiagonalFalling = 186,  // top-left to bottom-right
};
OverviewCursor overviewCursorAt(Point p, const Rect& window, const OverviewHandles& handles, bool zoomed);

// The rectangle while handle `handle` is dragged to p.
Rect overviewResizeRect(int handle, Point p, const Rect& window);

// Release of a moved rectangle: the window keeps its scales and follows the rectangle.
// Does nothing without a drawable trace or client area.
void overviewMoveWindow(CQUARLODoc& doc, const Rect& window, int dx, int dy, int W, int H);

struct OverviewZoomResult {
    bool used = false;        // the rectangle was more than 10 pixels each way
    bool horizontal = false;  // the distance window changed
    bool vertical = false;    // the level window changed
};
// Release of a drawn or resized rectangle (any corner order): the graph shows that part.
OverviewZoomResult overviewZoomToRect(CQUARLODoc& doc, Rect r, int W, int H);

// The drag state of the view, with the rectangle and handles as the last paint drew them.
struct OverviewInteraction {
    enum Action { None = 0, Moving = 1, Drawing = 2, Resizing = 3 };

    Rect windowRect;
    OverviewHandles handles{kNoHandle, kNoHandle, kNoHandle, kNoHandle, kNoHandle, kNoHandle, kNoHandle, kNoHandle};
    bool zoomed = false;  // the graph was zoomed either way at the last refresh
    int action = None;
    int grabbedHandle = 0;
    Rect resizeRect;
    Rect newRect;  // left/top: the press point; right/bottom: the pointer
    Point pressPoint, dragPoint;
    // A right press let go of the pointer: moves are ignored until the next left release.
    bool captureReleased = false;

    // What the view does after an event.
    struct Reaction {
        bool repaintOverlay = false;  // paint at once, the trace layer reused
        bool repaintAll = false;      // paint at once, the trace layer redrawn
        bool invalidate = false;      // paint later, everything
        bool sendHint0 = false;       // the graph's window changed (or may have)
        bool capture = false;         // a drag started
        bool logRelease = false;      // the release diagnostic line (with `releasedAction`)
        bool logResizeZoom = false;   // a resize changed the distance window
        int releasedAction = 0;
        OverviewCursor cursor = OverviewCursor::Unchanged;
    };

    // windowRect becomes the whole client area.
    void initialise(int W, int H);
    // windowRect and handles from the document, as the overlay paint takes them.
    void refresh(const CQUARLODoc& doc, int W, int H);
    Reaction leftPress(const CQUARLODoc& doc, Point p, int W, int H);
    Reaction mouseMove(Point p);
    // `inside`: the pointer is over the view.
    Reaction leftRelease(CQUARLODoc& doc, Point p, bool inside, int W, int H);
    void rightPress();
};

// The trace layer: the background, and the whole current trace in its colour.
void drawOverviewTrace(const CQUARLODoc& doc, Canvas& canvas, int W, int H);
// The overlay: markers, the window rectangle and its handles, the dotted drag outline.
// Takes windowRect and handles from the document first.
void drawOverviewOverlay(const CQUARLODoc& doc, Canvas& canvas, int W, int H, OverviewInteraction& state);

}  // namespace fv
