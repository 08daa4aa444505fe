#pragma once
// The trace graph: every open trace in one graph of 10 x 10 divisions, with both scroll
// bars. The expensive layer (grid, traces, symbols) is drawn off screen and reused while a
// pointer button is held and while only the markers move; the frame composes it with the
// overlay. When only the overlay changed, the frame is mended where the overlay was and
// where it is now, and only those places are painted.

#include "display/GraphInteraction.h"
#include "platform/CommandRouter.h"
#include "platform/ViewWidget.h"

#include <QImage>
#include <QRegion>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPoint;
class QScrollBar;

namespace fv {

struct ScrollBars;

class GraphArea;

class CTraceShowView : public ViewWidget, public CommandTarget, public GraphHost {
    Q_OBJECT
public:
    explicit CTraceShowView(CQUARLODoc& doc, QWidget* parent = nullptr);

    void onInitialUpdate() override;
    void onUpdate(DocumentView* sender, int hint) override;

    bool runCommand(int id) override;
    bool handlesCommand(int id) const override;
    std::optional<bool> commandEnabled(int id) const override;
    std::optional<bool> commandChecked(int id) const override;

    // Markers, drags and auxiliary points: the pointer and keys of the graph go here.
    GraphInteraction& interaction() { return interaction_; }
    // Where the commands of the document and the application go (close, length unit);
    // the application routes them. Without it, closing is done here and the rest ignored.
    std::function<void(int)> documentCommandHandler;
    // The frame last copied to the screen, which trace picking reads.
    const QImage& lastFrame() const { return frame_; }
    // When set, chooses from the context menu instead of the user (tests).
    std::function<QAction*(QMenu&)> contextMenuChooser;
    void showContextMenu(const QPoint& at, const QPoint& globalAt);

    // GraphHost
    int clientWidth() const override;
    int clientHeight() const override;
    void invalidate() override;
    void invalidateOverlay() override;
    void setRedrawBackground(bool redraw) override { redrawBackground = redraw; }
    bool screenPixel(int x, int y, Rgb& colour) const override;
    void windowChanged() override { syncScrollBars(); }
    void showTip(const std::string& text, Rgb colour) override;
    void hideTip() override;
    void documentCommand(int id) override;
    void showReadout(const std::string& text) override;
    // The pointer's reading as last shown; empty while the pointer is off the graph.
    const QString& readout() const { return readout_; }

    // Zooms to a rectangle dragged in the graph (client pixels, any corner order), then
    // repaints and tells the other views (hint 0) whether or not the window changed.
    void zoomToRect(int left, int top, int right, int bottom);
    // Composes one frame of the graph for a client area of the graph's size.
    // The frame is kept and reused: a copy taken of it is detached by the next compose.
    const QImage& composeFrame();
    QWidget* graphArea() const;
    QScrollBar* horizontalBar() const { return hBar_; }
    QScrollBar* verticalBar() const { return vBar_; }
    // 1 while each paint redraws the background layer first.
    bool redrawBackground = true;

Q_SIGNALS:
    // A frame with at least one trace reached the screen.
    void traceFramePainted();
    // The distance and level under the pointer changed; empty when there is none.
    void readoutChanged(const QString& text);

private:
    friend class GraphArea;
    void applyScrollBars(const ScrollBars& bars);
    void syncScrollBars();
    void onScrollAction(bool vertical, int action);
    void setFrameTitle();
    // Everything is drawn again at the next paint; at once when `now`.
    void repaintAll(bool now);
    // Asks for the overlay to be redrawn once the event at hand is done with the document.
    void scheduleOverlay();
    // Puts the layer back where the overlay was, draws it as it is now, and repaints both
    // places. The whole frame when the layer must be redrawn first.
    void recomposeOverlay();
    void drawOverlayInto(QImage& frame);

    GraphArea* area_;
    QScrollBar* hBar_;
    QScrollBar* vBar_;
    QImage backgroundLayer_;
    QImage frame_;      // reused between paints; what the screen shows
    bool frameCurrent_ = false;       // frame_ is composed for the document as it stands
    std::vector<Rect> overlayRects_;  // where the overlay drew into frame_
    bool overlayScheduled_ = false;
    QRegion overlayRegion_;           // asked to be painted by the overlay alone
    bool layerAsked_ = false;         // an invalidate() came since the last compose
    GraphInteraction interaction_;
    QPoint tipAt_;      // global position of the last hover
    QPoint pointerAt_;  // the last pointer position over the graph, client pixels
    bool pointerInside_ = false;
    QString readout_;
    WheelNotches wheelNotches_;
    bool syncing_ = false;
};

}  // namespace fv
