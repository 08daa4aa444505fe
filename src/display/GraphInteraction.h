#pragma once
// Pointer, keyboard, context-menu and command handling of the trace graph, without Qt.
// The widget turns its events into these calls; the things that can be grabbed (the
// auxiliary points, the two markers) are items with their own hit test and drag, tried in
// the order a press prescribes. Everything the handling needs from the window comes
// through GraphHost.

#include "display/MarkerOverlay.h"
#include "document/CQUARLODoc.h"

#include <optional>
#include <string>

namespace fv {

class GraphHost {
public:
    virtual ~GraphHost() = default;
    virtual int clientWidth() const = 0;
    virtual int clientHeight() const = 0;
    // Repaint soon; with the background layer kept this redraws only the overlay.
    virtual void invalidate() = 0;
    // Repaint soon: only the markers or the auxiliary points moved, the traces did not.
    virtual void invalidateOverlay() { invalidate(); }
    virtual void setRedrawBackground(bool redraw) = 0;
    // A pixel of the frame last shown; false outside it.
    virtual bool screenPixel(int x, int y, Rgb& colour) const = 0;
    // The window was zoomed: the scroll bars follow.
    virtual void windowChanged() = 0;
    virtual void showTip(const std::string& text, Rgb colour) = 0;
    virtual void hideTip() = 0;
    // A command the document or the application carries out (close, length unit).
    virtual void documentCommand(int id) = 0;
    // The pointer's reading for the status bar; empty clears it. A host without one ignores it.
    virtual void showReadout(const std::string& text) { (void)text; }
};

// The auxiliary points of the active marker: hit by a press within 4 pixels of a point as
// last drawn, dragged by point index.
class AuxPointsItem {
public:
    static bool take(CQUARLODoc& doc, MarkerViewState& s, int x, int y, int W, int H);
    static void dragTo(CQUARLODoc& doc, MarkerViewState& s, int x);
    static bool release(MarkerViewState& s);
};

// Marker A (0) or B (1): hit strictly inside its label, or within 4 pixels of its line.
class MarkerItem {
public:
    MarkerItem(const CQUARLODoc& doc, const MarkerViewState& s, int which) : doc_(doc), s_(s), which_(which) {}
    bool labelHit(int x, int y) const;
    bool lineHit(int x) const;
    // Where the pointer would be warped to when the label is grabbed: the line, or the edge
    // on the marker's side.
    int grabX(int W) const;

private:
    int pixel() const;  // the marker's line, truncated as hit tests take it

    const CQUARLODoc& doc_;
    const MarkerViewState& s_;
    int which_;
};

enum class GraphKey { Left, Right, Other };

// What the wheel does: zoom the distance axis (plain), the level axis (Ctrl), or scroll
// along the trace (Shift, or a sideways wheel).
enum class WheelGesture { ZoomDistance, ZoomLevel, Scroll };

// Turns wheel deltas (eighths of a degree, 120 a notch) into whole notches and keeps the
// rest, so that a fine-grained wheel or a touchpad steps once per notch's worth of turning.
class WheelNotches {
public:
    static constexpr int kPerNotch = 120;
    int take(int delta);

private:
    int rest_ = 0;
};

// The context menu's state at a point: the trace under it (or -1) and the check mark.
struct ContextMenuState {
    int slot = -1;
    bool pickEnabled = false;  // 32821 and 32822
    bool lockChecked = false;  // 32781
};

class GraphInteraction {
public:
    GraphInteraction(CQUARLODoc& doc, GraphHost& host, DocumentView* self) : doc_(doc), host_(host), self_(self) {}

    MarkerViewState state;

    void press(int x, int y);
    void move(int x, int y);
    void release(int x, int y);
    void doubleClick(int x, int y);
    void key(GraphKey k);
    // Whole notches of the wheel at (x, y), positive away from the user: zoom in, or scroll
    // toward the trace's start. Ignored while a drag holds the background layer.
    void wheel(WheelGesture gesture, int notches, int x, int y);
    // Zooms to a rectangle of client pixels (any corner order), then repaints and tells the
    // other views whether or not the window changed.
    void zoomTo(int left, int top, int right, int bottom);

    // The open trace drawn under (x, y): the lowest-numbered match, or the highest; -1 none.
    int pickTraceAt(int x, int y, bool highest) const;
    // Nothing without an open trace (then no menu shows).
    std::optional<ContextMenuState> contextMenu(int x, int y) const;
    void contextCommand(int chosen, int slot);
    // Makes slot s current, as a double-click does; nothing when it already is.
    void makeCurrent(int s);

    bool runCommand(int id);
    bool handlesCommand(int id) const;
    std::optional<bool> commandEnabled(int id) const;
    std::optional<bool> commandChecked(int id) const;

    // Another trace became current or the set of traces changed: a locked pair takes its
    // spacing from where the markers now stand on the new trace.
    void tracesChanged();
    // Ends every drag and hold, as showing the whole trace does.
    void endDrags();
    bool dragging() const;

private:
    void hint(int h) { doc_.updateAllViews(self_, h); }
    void moveMarkerTo(int x);
    void hover(int x, int y);
    // A locked pair takes its spacing from where the markers stand now.
    void relock();
    // The locked marker `other` follows a move of the active one by `moved` points, held
    // onto the n points of the trace while its locked position may run outside.
    void followLocked(int other, long moved, int n);

    CQUARLODoc& doc_;
    GraphHost& host_;
    DocumentView* self_;
};

}  // namespace fv
