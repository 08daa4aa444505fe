#pragma once
// The overview: the whole current trace at a fixed scale, markers A and B, and the graph's
// window as a rectangle that the user moves, resizes by its handles or draws anew. The
// trace layer is drawn off screen and reused while a drag repaints only the overlay.

#include "display/OverviewGeometry.h"
#include "platform/ViewWidget.h"

#include <QImage>

namespace fv {

class CTraceFullView : public ViewWidget {
    Q_OBJECT
public:
    explicit CTraceFullView(CQUARLODoc& doc, QWidget* parent = nullptr);

    void onInitialUpdate() override;
    void onUpdate(DocumentView* sender, int hint) override;

    // One frame of the view as the next paint would show it. A copy kept is detached by
    // the next compose.
    QImage composeFrame();

    const OverviewInteraction& interaction() const { return state_; }
    // How often the trace layer was redrawn, so that a drag can be seen to reuse it.
    int traceLayerRedraws() const { return traceLayerRedraws_; }
    // 1 = the next paint redraws the trace layer.
    bool redrawTrace = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The second press of a double-click is not a press of its own: no second drag.
    void mouseDoubleClickEvent(QMouseEvent*) override {}

private:
    void react(const OverviewInteraction::Reaction& r);
    void repaintOverlay();
    void applyCursor(OverviewCursor c);

    OverviewInteraction state_;
    QImage traceLayer_;
    QImage frame_;
    int traceLayerRedraws_ = 0;
};

}  // namespace fv
