#include "display/qt/TraceShowView.h"

#include "display/GraphPainter.h"
#include "display/GraphWindow.h"
#include "display/MarkerOverlay.h"
#include "display/PointerReadout.h"
#include "document/DocumentCommands.h"
#include "document/TextTable.h"
#include "display/BoundsCanvas.h"
#include "platform/QtCanvas.h"
#include "platform/QtPrompts.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

Q_LOGGING_CATEGORY(lcTraceView, "fibrovue.traceview", QtWarningMsg)

namespace fv {

// Nothing of the graph lies beyond 2000 pixels: a wider or taller graph is drawn into its
// first 2000 pixels (the scales follow) and shows the plain background beyond them.
constexpr int kLayerSize = 2000;

class GraphArea : public QWidget {
public:
    explicit GraphArea(CTraceShowView& view) : QWidget(&view), view_(view) {
        setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers everything: nothing to erase
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(50, 50);
        setMouseTracking(true);  // the hover tip follows the pointer without a button
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        // Only the places the overlay left and took are copied as they stand; any other paint
        // (an expose, a repaint asked for from outside) composes the whole frame.
        const bool onlyOverlay = view_.frameCurrent_ && !view_.overlayScheduled_ && view_.frame_.size() == size() &&
                                 e->region().subtracted(view_.overlayRegion_).isEmpty();
        view_.overlayRegion_ = QRegion();
        if (!onlyOverlay) {
            const bool missedOverlay = view_.overlayScheduled_ && e->region() != QRegion(rect());
            view_.overlayScheduled_ = false;
            view_.composeFrame();
            if (missedOverlay) update();  // the overlay may have moved outside this paint
        }
        QPainter p(this);
        for (const QRect& r : e->region()) p.drawImage(r.topLeft(), view_.frame_, r);
        view_.syncScrollBars();
        if (view_.document().openCount > 0) Q_EMIT view_.traceFramePainted();
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) view_.interaction_.press(e->position().toPoint().x(), e->position().toPoint().y());
        else QWidget::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        view_.tipAt_ = e->globalPosition().toPoint();
        view_.pointerAt_ = e->position().toPoint();
        view_.pointerInside_ = true;
        view_.interaction_.move(e->position().toPoint().x(), e->position().toPoint().y());
    }
    void leaveEvent(QEvent* e) override {
        view_.pointerInside_ = false;
        view_.showReadout({});
        QWidget::leaveEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override {
        const QPoint at = e->position().toPoint();
        const QPoint delta = e->angleDelta();
        // Some systems turn Shift+wheel into a sideways turn; a tilted wheel scrolls as well.
        WheelGesture gesture = WheelGesture::ZoomDistance;
        if ((e->modifiers() & Qt::ShiftModifier) || delta.y() == 0) gesture = WheelGesture::Scroll;
        else if (e->modifiers() & Qt::ControlModifier) gesture = WheelGesture::ZoomLevel;
        const int notches = view_.wheelNotches_.take(delta.y() != 0 ? delta.y() : delta.x());
        view_.pointerAt_ = at;
        view_.pointerInside_ = true;
        view_.interaction_.wheel(gesture, notches, at.x(), at.y());
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) view_.interaction_.release(e->position().toPoint().x(), e->position().toPoint().y());
        else QWidget::mouseReleaseEvent(e);
    }
    // Not a second press: that would start a second drag.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) view_.interaction_.doubleClick(e->position().toPoint().x(), e->position().toPoint().y());
    }
    void keyPressEvent(QKeyEvent* e) override {
        const GraphKey k = e->key() == Qt::Key_Left ? GraphKey::Left : e->key() == Qt::Key_Right ? GraphKey::Right : GraphKey::Other;
        view_.interaction_.key(k);
        if (k == GraphKey::Other) QWidget::keyPressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override { view_.showContextMenu(e->pos(), e->globalPos()); }

private:
    CTraceShowView& view_;
};

CTraceShowView::CTraceShowView(CQUARLODoc& doc, QWidget* parent)
    : ViewWidget(doc, parent), area_(new GraphArea(*this)), hBar_(new QScrollBar(Qt::Horizontal, this)),
      vBar_(new QScrollBar(Qt::Vertical, this)), interaction_(doc, *this, this) {
    setObjectName("CTraceShowView");
    setFocusProxy(area_);  // the arrow keys go to the graph
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(area_, 0, 0);
    grid->addWidget(vBar_, 0, 1);
    grid->addWidget(hBar_, 1, 0);
    connect(hBar_, &QScrollBar::actionTriggered, this, [this](int a) { onScrollAction(false, a); });
    connect(vBar_, &QScrollBar::actionTriggered, this, [this](int a) { onScrollAction(true, a); });
}

QWidget* CTraceShowView::graphArea() const { return area_; }

void CTraceShowView::onInitialUpdate() {
    // Range 0..1000 with a page of 999 until a trace gives the bars their meaning.
    applyScrollBars(ScrollBars{{0, 1000, 999, 0}, {0, 1000, 999, 0}});
    ViewWidget::onInitialUpdate();
}

void CTraceShowView::applyScrollBars(const ScrollBars& bars) {
    // The bars take the range 0..max with a page p as maximum max - p + 1 and page step p.
    syncing_ = true;
    auto apply = [](QScrollBar* bar, const ScrollBarState& s) {
        // A page below one unit (a deep zoom) counts as one, so that maximum - page + 1
        // still gives the range back in onScrollAction.
        const int page = std::max(1, s.page);
        bar->setRange(s.minimum, std::max(s.minimum, s.maximum - page + 1));
        bar->setPageStep(page);
        bar->setSingleStep(1);
        bar->setValue(s.position);
    };
    apply(vBar_, bars.vertical);
    apply(hBar_, bars.horizontal);
    syncing_ = false;
}

void CTraceShowView::syncScrollBars() {
    if (auto bars = fv::syncScrollBars(doc_)) applyScrollBars(*bars);
}

void CTraceShowView::onScrollAction(bool vertical, int action) {
    if (syncing_) return;
    ScrollAction a = ScrollAction::Other;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: a = vertical ? ScrollAction::LineUp : ScrollAction::LineLeft; break;
        case QAbstractSlider::SliderSingleStepAdd: a = vertical ? ScrollAction::LineDown : ScrollAction::LineRight; break;
        case QAbstractSlider::SliderPageStepSub: a = vertical ? ScrollAction::PageUp : ScrollAction::PageLeft; break;
        case QAbstractSlider::SliderPageStepAdd: a = vertical ? ScrollAction::PageDown : ScrollAction::PageRight; break;
        case QAbstractSlider::SliderMove: a = ScrollAction::Thumb; break;
        default: break;
    }
    QScrollBar* bar = vertical ? vBar_ : hBar_;
    const int page = bar->pageStep();
    const int maximum = bar->maximum() + page - 1;  // back to the program's range
    const int pos = bar->sliderPosition();
    const ScrollOutcome out = vertical ? applyVerticalScroll(doc_, a, pos, maximum, page, area_->height())
                                       : applyHorizontalScroll(doc_, a, pos, maximum, page, area_->width());
    if (out.sendHint0) doc_.updateAllViews(this, kHintRedraw);
    if (out.invalidate) repaintAll(false);
    if (out.sendHint3002) doc_.updateAllViews(this, kHintScrolled);
}

void CTraceShowView::setFrameTitle() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->setWindowTitle(toQString(doc_.graphCaption));
}

const QImage& CTraceShowView::composeFrame() {
    const int W = area_->width(), H = area_->height();
    if (frame_.size() != QSize(W, H)) frame_ = QImage(W, H, QImage::Format_RGB32);
    QImage& frame = frame_;
    const QColor background(kWindowBackground.r, kWindowBackground.g, kWindowBackground.b);
    if (doc_.openCount == 0) {
        frame.fill(background);
        setFrameTitle();
        return frame;
    }
    // Only what the layer does not cover needs the background colour.
    if (W > kLayerSize || H > kLayerSize) frame.fill(background);
    // The layer is the graph's size: on a larger surface the painter would rasterise every
    // piece of a curve below the graph's bottom, which nobody sees.
    const QSize layerSize(std::clamp(W, 1, kLayerSize), std::clamp(H, 1, kLayerSize));
    const bool resized = backgroundLayer_.size() != layerSize;
    if (resized) backgroundLayer_ = QImage(layerSize, QImage::Format_RGB32);
    if (redrawBackground || resized) {
        QtCanvas canvas(backgroundLayer_);
        BackgroundStyle style;
        style.axisLabels = true;
        drawBackgroundLayer(doc_, canvas, layerSize.width(), layerSize.height(), style);
        setFrameTitle();
    }
    {
        QPainter p(&frame);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, backgroundLayer_);
    }
    drawOverlayInto(frame);
    frameCurrent_ = true;
    layerAsked_ = false;
    return frame;
}

void CTraceShowView::drawOverlayInto(QImage& frame) {
    overlayRects_.clear();
    QtCanvas target(frame);
    BoundsCanvas canvas(target, overlayRects_);
    drawOverlay(doc_, interaction_.state, canvas, frame.width(), frame.height());
}

void CTraceShowView::repaintAll(bool now) {
    frameCurrent_ = false;
    if (now) area_->repaint();
    else area_->update();
}

void CTraceShowView::scheduleOverlay() {
    // The event that moved a marker may change more before it returns (a release ends the
    // drag after the move): the frame is mended once it has.
    if (overlayScheduled_) return;
    overlayScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] { recomposeOverlay(); }, Qt::QueuedConnection);
}

void CTraceShowView::recomposeOverlay() {
    if (!overlayScheduled_) return;  // a paint came first and composed everything
    overlayScheduled_ = false;
    const bool layerStale = layerAsked_ && redrawBackground;
    if (!frameCurrent_ || layerStale || frame_.size() != area_->size() || doc_.openCount == 0 ||
        backgroundLayer_.isNull()) {
        repaintAll(false);
        return;
    }
    QRegion region;
    {
        QPainter p(&frame_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const QColor background(kWindowBackground.r, kWindowBackground.g, kWindowBackground.b);
        for (const Rect& r : overlayRects_) {
            const QRect place = QRect(r.left, r.top, r.width(), r.height()) & frame_.rect();
            if (place.isEmpty()) continue;
            const QRect onLayer = place & backgroundLayer_.rect();
            if (!onLayer.isEmpty()) p.drawImage(onLayer.topLeft(), backgroundLayer_, onLayer);
            // Beyond the layer (a graph over 2000 pixels) the frame is plain background.
            for (const QRect& beyond : QRegion(place).subtracted(onLayer)) p.fillRect(beyond, background);
            region += place;
        }
    }
    drawOverlayInto(frame_);
    for (const Rect& r : overlayRects_) region += QRect(r.left, r.top, r.width(), r.height()) & frame_.rect();
    overlayRegion_ += region;
    area_->update(region);
}

int CTraceShowView::clientWidth() const { return area_->width(); }
int CTraceShowView::clientHeight() const { return area_->height(); }

void CTraceShowView::invalidate() {
    if (redrawBackground || !frameCurrent_) {
        repaintAll(false);
        return;
    }
    // A button is held: the layer is kept and only the overlay can have changed, unless the
    // event ends the drag before it returns (then the flag says so when the frame is mended).
    layerAsked_ = true;
    scheduleOverlay();
}

void CTraceShowView::invalidateOverlay() { scheduleOverlay(); }

bool CTraceShowView::screenPixel(int x, int y, Rgb& colour) const {
    if (!frame_.valid(x, y)) return false;
    colour = pixelColour(frame_, x, y);
    return true;
}

void CTraceShowView::showTip(const std::string& text, Rgb colour) {
    // On one line: a rich-text tip would otherwise wrap at its own width.
    const QString html = QString("<p style=\"white-space:pre\"><font color=\"#%1%2%3\">%4</font></p>")
                             .arg(colour.r, 2, 16, QChar('0'))
                             .arg(colour.g, 2, 16, QChar('0'))
                             .arg(colour.b, 2, 16, QChar('0'))
                             .arg(toQString(text).toHtmlEscaped());
    QToolTip::showText(tipAt_, html, area_);
}

void CTraceShowView::hideTip() { QToolTip::hideText(); }

void CTraceShowView::showReadout(const std::string& text) {
    const QString shown = toQString(text);
    if (shown == readout_) return;  // the status bar relays out only when the text changes
    readout_ = shown;
    Q_EMIT readoutChanged(readout_);
}

void CTraceShowView::documentCommand(int id) {
    if (id == kCmdShowWholeTrace || id == kCmdZoomOut) {
        runCommand(id);
    } else if (documentCommandHandler) {
        documentCommandHandler(id);
    } else if (id == kCmdClose) {
        closeCurrent(doc_);
    }
}

void CTraceShowView::showContextMenu(const QPoint& at, const QPoint& globalAt) {
    const std::optional<ContextMenuState> state = interaction_.contextMenu(at.x(), at.y());
    if (!state) return;
    // The first popup of menu 193, relabelled from the text table by position.
    struct Item {
        int command;
        int text;
    };
    static constexpr Item kItems[] = {{32821, 56}, {32822, 57}, {0, 0},      {32771, 58}, {32784, 59}, {0, 0},
                                      {32803, 60}, {0, 0},      {32781, 61}, {32806, 62}, {0, 0},      {32827, 63}};
    QMenu menu(area_);
    menu.setObjectName("193");
    for (const Item& item : kItems) {
        if (item.command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(QString::fromUtf8(textOf(item.text)));
        a->setObjectName(QString::number(item.command));
        a->setData(item.command);
        if (item.command == 32821 || item.command == 32822) a->setEnabled(state->pickEnabled);
        if (item.command == 32781) {
            a->setCheckable(true);
            a->setChecked(state->lockChecked);
        }
    }
    QAction* chosen = contextMenuChooser ? contextMenuChooser(menu) : menu.exec(globalAt);
    if (chosen) interaction_.contextCommand(chosen->data().toInt(), state->slot);
}

void CTraceShowView::onUpdate(DocumentView* sender, int hint) {
    ViewWidget::onUpdate(sender, hint);
    if (hint == kHintTracesChanged) interaction_.tracesChanged();
    const GraphUpdateOutcome out = onGraphUpdate(doc_, hint, sender == nullptr);
    if (out.resetScrollBars) applyScrollBars(fullRangeScrollBars());
    if (out.recentred) qCDebug(lcTraceView, "\n\r....CMD_CURR_EVENT_UPDATE");
    // Another window, a closed trace or a new length unit changes what lies under the pointer.
    showReadout(pointerInside_ ? pointerReadoutText(doc_, pointerAt_.x(), area_->width()) : std::string());
    repaintAll(true);  // at once, not on the next event loop turn
}

bool CTraceShowView::runCommand(int id) {
    if (interaction_.handlesCommand(id)) return interaction_.runCommand(id);
    std::optional<ScrollBars> bars;
    if (id == kCmdShowWholeTrace) {
        bars = showFullTrace(doc_);
        if (bars) interaction_.endDrags();
    }
    else if (id == kCmdZoomOut) bars = zoomOutOneStep(doc_);
    else return false;
    if (bars) {
        applyScrollBars(*bars);
        repaintAll(false);
        doc_.updateAllViews(this, kHintRedraw);
    }
    return true;
}

void CTraceShowView::zoomToRect(int left, int top, int right, int bottom) {
    interaction_.zoomTo(left, top, right, bottom);
}

bool CTraceShowView::handlesCommand(int id) const {
    return id == kCmdShowWholeTrace || id == kCmdZoomOut || interaction_.handlesCommand(id);
}

std::optional<bool> CTraceShowView::commandEnabled(int id) const { return interaction_.commandEnabled(id); }
std::optional<bool> CTraceShowView::commandChecked(int id) const { return interaction_.commandChecked(id); }

}  // namespace fv
