#include "display/qt/FullTraceView.h"

#include "platform/QtCanvas.h"

#include <QLoggingCategory>
#include <algorithm>
#include <QMouseEvent>
#include <QPainter>

Q_LOGGING_CATEGORY(lcOverview, "fibrovue.overview", QtWarningMsg)

namespace fv {

namespace {
constexpr int kLayerSize = 2000;  // the overview is never larger

Qt::CursorShape shapeOf(OverviewCursor c) {
    switch (c) {
        case OverviewCursor::FourWay: return Qt::SizeAllCursor;
        case OverviewCursor::Vertical: return Qt::SizeVerCursor;
        case OverviewCursor::Horizontal: return Qt::SizeHorCursor;
        case OverviewCursor::DiagonalRising: return Qt::SizeBDiagCursor;
        case OverviewCursor::DiagonalFalling: return Qt::SizeFDiagCursor;
        default: return Qt::ArrowCursor;
    }
}

Point pointOf(const QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}
}  // namespace

CTraceFullView::CTraceFullView(CQUARLODoc& doc, QWidget* parent) : ViewWidget(doc, parent) {
    setObjectName("CTraceFullView");
    setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers the whole client area
    setMouseTracking(true);                 // the cursor follows the handles without a button
    state_.initialise(width(), height());
}

void CTraceFullView::onInitialUpdate() {
    ViewWidget::onInitialUpdate();
    state_.initialise(width(), height());
}

void CTraceFullView::onUpdate(DocumentView* sender, int hint) {
    ViewWidget::onUpdate(sender, hint);
    if (hint == kHintScrolled || hint == kHintMarkerMoved) {
        repaintOverlay();  // the trace is unchanged: only the rectangle or a marker moved
    } else {
        update();
    }
}

QImage CTraceFullView::composeFrame() {
    const int W = width(), H = height();
    // The layer is the widget's size, at most kLayerSize; drawOverviewTrace fills it first.
    const int w = std::max(1, std::min(W, kLayerSize)), h = std::max(1, std::min(H, kLayerSize));
    const bool resized = traceLayer_.size() != QSize(w, h);
    if (resized) traceLayer_ = QImage(w, h, QImage::Format_RGB32);
    if (redrawTrace || resized) {
        QtCanvas layer(traceLayer_);
        drawOverviewTrace(doc_, layer, w, h);
        ++traceLayerRedraws_;
    }
    // The frame is kept between paints: a drag repaints it once per pointer move.
    const QSize size(std::max(W, 1), std::max(H, 1));
    if (frame_.size() != size) frame_ = QImage(size, QImage::Format_RGB32);
    // Only what the layer does not cover needs the background.
    if (w < size.width() || h < size.height()) frame_.fill(Qt::white);
    {
        QPainter p(&frame_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, traceLayer_, 0, 0, w, h);
    }
    {
        // The canvas finishes its drawing when it goes, before the frame is handed out.
        QtCanvas canvas(frame_);
        drawOverviewOverlay(doc_, canvas, W, H, state_);
    }
    return frame_;
}

void CTraceFullView::paintEvent(QPaintEvent*) {
    const QImage frame = composeFrame();
    QPainter(this).drawImage(0, 0, frame);
}

void CTraceFullView::repaintOverlay() {
    redrawTrace = false;
    repaint();
    redrawTrace = true;
}

void CTraceFullView::applyCursor(OverviewCursor c) {
    if (c == OverviewCursor::Unchanged) return;
    setCursor(shapeOf(c));
}

void CTraceFullView::react(const OverviewInteraction::Reaction& r) {
    if (r.cursor != OverviewCursor::Unchanged) applyCursor(r.cursor);
    if (r.repaintAll) repaint();
    else if (r.repaintOverlay) repaintOverlay();
    if (r.invalidate) update();
}

void CTraceFullView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        // The pointer is let go: the drag stands still until the left button comes up.
        state_.rightPress();
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    react(state_.leftPress(doc_, pointOf(e), width(), height()));
}

void CTraceFullView::mouseMoveEvent(QMouseEvent* e) {
    const OverviewInteraction::Reaction r = state_.mouseMove(pointOf(e));
    // Away from the rectangle and its handles the ordinary pointer shows again; during a
    // drag the cursor stays what it was.
    if (r.cursor == OverviewCursor::Unchanged && state_.action == OverviewInteraction::None) unsetCursor();
    react(r);
}

void CTraceFullView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    const OverviewInteraction::Reaction r = state_.leftRelease(doc_, {p.x(), p.y()}, rect().contains(p), width(), height());
    if (r.logRelease) qCDebug(lcOverview, "\n\r..OnLButtonUp, m_nAct=%d", r.releasedAction);
    if (r.logResizeZoom) qCDebug(lcOverview, "\n\r..OnLButtonUp, xxx");
    react(r);
    if (r.sendHint0) doc_.updateAllViews(this, kHintRedraw);
}

}  // namespace fv
