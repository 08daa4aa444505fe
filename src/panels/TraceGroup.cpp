/*
 * Builds the file-group panel: a tree with one top-level item per in-use document slot, labelled
 * by file name and drawn from a 21-entry image list, beside a framed overview of the current trace
 * with Previous and Next buttons and a check box below it. Each way of changing the current file
 * (double-click, context menu, buttons) goes through doc_.makeTraceCurrent, then
 * announceCurrentChange refreshes captions, emits captionsChanged and broadcasts
 * kHintTracesChanged to the other views. The overview and its frame are created on the first
 * onInitialUpdate, so layoutControls has to allow a null frame. currentItem_ and currentIndex_
 * mirror the document's current slot and are reset whenever rebuildTree deletes the items. Open,
 * Close and Close All are only handed on through sendCommand.
 */
#include "panels/TraceGroup.h"

#include "display/qt/FullTraceView.h"
#include "document/TextTable.h"
#include "platform/QtPrompts.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace fv {

namespace {

constexpr int kSlotRole = Qt::UserRole;       // the slot index of an item
constexpr int kImageRole = Qt::UserRole + 1;  // the image index it shows
// fileGroupImages pushes the document icon, then kMaxSlots plain icons, then kMaxSlots checked
// ones, so these offsets match that order only when kMaxSlots is 10; slot 3, for example, shows
// image 4, or 14 when it is current.
constexpr int kNormalImage = 1;               // + slot
constexpr int kCurrentImage = 11;             // + slot
constexpr int kOpenCommand = 57601, kCloseCommand = 57602, kCloseAllCommand = 32780;

// kSlotColours is indexed without a check, so slot must lie in [0, kMaxSlots).
QColor colourOf(int slot) {
    const Rgb c = kSlotColours[slot];
    return QColor(c.r, c.g, c.b);
}

// A white square framed in the slot's colour; the current file's has a check mark inside.
QIcon fileIcon(int slot, bool current) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Antialiasing is turned on only for the check mark; the two pixel-aligned fills below look
    // the same either way.
    p.setRenderHint(QPainter::Antialiasing, current);
    p.setPen(Qt::NoPen);
    // A 14 x 14 colour square with a 10 x 10 white one inside leaves a 2-pixel coloured border and
    // a 1-pixel transparent margin.
    p.fillRect(QRect(1, 1, 14, 14), colourOf(slot));
    p.fillRect(QRect(3, 3, 10, 10), Qt::white);
    if (current) {
        p.setPen(QPen(colourOf(slot), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5)}));
    }
    return QIcon(pm);
}

// A sheet of paper with a folded corner.
QIcon documentIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
    p.drawPolyline(QPolygon({QPoint(10, 1), QPoint(10, 4), QPoint(13, 4)}));
    return QIcon(pm);
}

// Icons 214 (up) and 215 (down) of the Previous and Next buttons.
QIcon arrowIcon(bool up) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    QPolygonF arrow({QPointF(8, 1), QPointF(15, 8), QPointF(11, 8), QPointF(11, 15), QPointF(5, 15), QPointF(5, 8),
                     QPointF(1, 8)});
    // The transform maps y to 16 - y, a vertical flip: the tip at (8, 1) moves to (8, 15).
    if (!up) arrow = QTransform(1, 0, 0, -1, 0, 16).map(arrow);
    p.drawPolygon(arrow);
    return QIcon(pm);
}

}  // namespace

FileGroupLayout fileGroupLayout(int W, int H) {
    FileGroupLayout l;
    // For W = 500, H = 300: V = 198, X = 300 + 49 + 4 = 353, Y = 111 + 4 = 115. The tree is then
    // 296 x 300, the overview 198 x 111 (16:9) at x 300, the buttons sit at x 353 and 404, and the
    // box is at y 137.
    const int V = W * 2 / 5 - 2;
    const int X = W * 3 / 5 + (W * 2 / 5 - 102) / 2 + 4;
    const int Y = V * 9 / 16 + 4;
    l.tree = QRect(0, 0, W * 3 / 5 - 4, H);
    l.overview = QRect(W * 3 / 5, 2, V, V * 9 / 16);
    l.previous = QRect(X, Y, 45, 20);
    l.next = QRect(X + 51, Y, 45, 20);
    l.onlyCurrent = QRect(X, Y + 22, 102, 24);
    return l;
}

QString fileNameOf(const std::string& path) {
    // Only '/' counts as a separator: a path without one is shown whole, and a path ending in '/'
    // gives an empty name.
    const size_t slash = path.rfind('/');
    return toQString(slash == std::string::npos ? path : path.substr(slash + 1));
}

QList<QIcon> fileGroupImages() {
    QList<QIcon> images;
    images << documentIcon();
    for (int s = 0; s < kMaxSlots; ++s) images << fileIcon(s, false);
    for (int s = 0; s < kMaxSlots; ++s) images << fileIcon(s, true);
    return images;
}

CFileTeam::CFileTeam(CQUARLODoc& doc, QWidget* parent)
    : ViewWidget(doc, parent), tree_(new QTreeWidget(this)),
      previous_(new QPushButton(this)), next_(new QPushButton(this)), onlyCurrentBox_(new QCheckBox(this)),
      icons_(fileGroupImages()) {
    // The texts must be set before the tooltips below copy them.
    nameControls();
    setObjectName("CFileTeam");
    setFont(QFont("Arial", 8));
    tree_->setObjectName("1020");
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setRootIsDecorated(true);
    tree_->setIconSize(QSize(16, 16));
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setExpandsOnDoubleClick(false);
    // The selection stays visible while another window has the focus.
    QPalette pal = tree_->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    tree_->setPalette(pal);
    // The filter goes on the viewport because that is where the tree's mouse events arrive.
    tree_->viewport()->installEventFilter(this);

    previous_->setObjectName("1001");
    next_->setObjectName("1018");
    onlyCurrentBox_->setObjectName("1109");
    previous_->setToolTip(previous_->text());
    next_->setToolTip(next_->text());
    connect(next_, &QPushButton::clicked, this, [this] { stepCurrent(true); });
    connect(previous_, &QPushButton::clicked, this, [this] { stepCurrent(false); });
    connect(onlyCurrentBox_, &QCheckBox::clicked, this, [this] { onlyCurrentChanged(); });
    // A no-op default means runMenuCommand can call it before the owner installs a handler.
    sendCommand = [](int) {};
}

int CFileTeam::imageOf(const QTreeWidgetItem* item) { return item ? item->data(0, kImageRole).toInt() : -1; }
int CFileTeam::slotOf(const QTreeWidgetItem* item) { return item ? item->data(0, kSlotRole).toInt() : -1; }

void CFileTeam::setImage(QTreeWidgetItem* item, int image) {
    item->setData(0, kImageRole, image);
    // QList::value gives an empty icon for an index out of range, so a bad index shows nothing
    // instead of failing.
    item->setIcon(0, icons_.value(image));
}

void CFileTeam::onInitialUpdate() {
    ViewWidget::onInitialUpdate();
    // overview_ marks whether the first initial update has run, so the frame is built once.
    if (!overview_) {
        const int W = width(), H = height();
        overviewFrame_ = new QFrame(this);
        overviewFrame_->setObjectName("overviewFrame");
        overviewFrame_->setFrameStyle(QFrame::Box | QFrame::Plain);
        overviewFrame_->setLineWidth(1);
        auto* box = new QVBoxLayout(overviewFrame_);
        box->setContentsMargins(0, 0, 0, 0);
        overview_ = new CTraceFullView(doc_, overviewFrame_);
        box->addWidget(overview_);
        // This geometry holds only until layoutControls runs, which places the frame from
        // fileGroupLayout instead.
        overviewFrame_->setGeometry(W * 2 / 3, 2, W / 3 - 2, H - 30);
        overviewFrame_->show();
        // The frame is usually tiled before this first update; waiting for its next resize
        // would leave the overview over the buttons until the user resizes the window.
        if (isVisible()) layoutControls();
    }
    overview_->onInitialUpdate();
    rebuildTree();
}

void CFileTeam::nameControls() {
    previous_->setText(QString::fromUtf8(textOf(kTextPreviousTrace)));
    next_->setText(QString::fromUtf8(textOf(kTextNextTrace)));
    onlyCurrentBox_->setText(QString::fromUtf8(textOf(kTextOnlyCurrentTrace)));
}

void CFileTeam::onUpdate(DocumentView* sender, int hint) {
    ViewWidget::onUpdate(sender, hint);
    if (hint == kHintTracesChanged) rebuildTree();
    if (hint == kHintLanguage) {
        nameControls();
        layoutControls();
    }
}

void CFileTeam::rebuildTree() {
    tree_->clear();
    // tree_->clear() deletes the items, so the stored pointer would dangle.
    currentItem_ = nullptr;  // the old items are gone
    for (int s = 0; s < kMaxSlots; ++s) {
        const TraceSlot& t = doc_.slots[s];
        if (!t.inUse) continue;
        auto* item = new QTreeWidgetItem(tree_, QStringList{fileNameOf(t.path)});
        item->setData(0, kSlotRole, s);
        if (s == doc_.currentSlot) {
            setImage(item, kCurrentImage + s);
            currentItem_ = item;
        } else {
            setImage(item, kNormalImage + s);
        }
    }
    // No item is marked as if selected: the new items start unselected, as the user
    // has picked none of them yet.
    tree_->selectionModel()->clearCurrentIndex();
    // This follows the document even when no item stands for that slot.
    currentIndex_ = doc_.currentSlot;
}

void CFileTeam::announceCurrentChange() {
    doc_.updateCaptions();
    Q_EMIT captionsChanged();
    doc_.updateAllViews(this, kHintTracesChanged);
}

void CFileTeam::makeSelectedCurrent() {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    if (selected.isEmpty()) return;  // nothing selected: nothing to make current
    QTreeWidgetItem* item = selected.front();
    const int s = slotOf(item);
    if (s < 0 || s >= kMaxSlots) return;
    // The icon is refreshed before the early returns, so picking the file that is already current
    // redraws its mark without broadcasting.
    setImage(item, kCurrentImage + s);
    if (s == doc_.currentSlot) return;
    if (!doc_.makeTraceCurrent(s)) return;
    announceCurrentChange();
    currentIndex_ = s;
    // The previous current item reverts to its plain icon; a null or identical item is skipped.
    if (currentItem_ && currentItem_ != item) setImage(currentItem_, kNormalImage + slotOf(currentItem_));
    currentItem_ = item;
}

void CFileTeam::stepCurrent(bool forward) {
    // With fewer than two files there is no other in-use slot to step to.
    if (doc_.openCount < 2) return;
    int s = doc_.currentSlot;
    // At most kMaxSlots - 1 steps visit every other slot once, wrapping at either end and skipping
    // unused slots; stepping forward from the last used slot lands on the first one.
    for (int i = 0; i < kMaxSlots - 1; ++i) {
        s = forward ? (s + 1) % kMaxSlots : (s + kMaxSlots - 1) % kMaxSlots;
        if (doc_.slots[s].inUse) {
            doc_.makeTraceCurrent(s);
            break;
        }
    }
    announceCurrentChange();
    // The rebuild moves the check mark to the new current item.
    rebuildTree();
}

void CFileTeam::onlyCurrentChanged() {
    // The document keeps the switch as an int, 1 or 0.
    doc_.onlyCurrent = onlyCurrentBox_->isChecked() ? 1 : 0;
    doc_.updateAllViews(this, kHintTracesChanged);
}

QMenu* CFileTeam::buildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("204");
    // Without an open file only Open and Exit stay enabled.
    const bool open = doc_.openCount > 0;
    auto add = [&](int id, int text, bool enabled) {
        QAction* a = menu->addAction(QString::fromUtf8(textOf(text)));
        a->setObjectName(QString::number(id));
        // The command id travels in the action's data; contextMenuEvent reads it back from there.
        a->setData(id);
        a->setEnabled(enabled);
    };
    add(kCmdGroupSetCurrent, 51, open);
    menu->addSeparator();
    add(kCmdGroupOpen, 52, true);
    add(kCmdGroupClose, 53, open);
    add(kCmdGroupCloseAll, 54, open);
    menu->addSeparator();
    add(kCmdGroupExit, 55, true);
    return menu;
}

void CFileTeam::runMenuCommand(int id) {
    switch (id) {
        case kCmdGroupSetCurrent: makeSelectedCurrent(); break;
        case kCmdGroupOpen: sendCommand(kOpenCommand); break;
        // Close acts on the current file, not on the selected item.
        case kCmdGroupClose: sendCommand(kCloseCommand); break;
        case kCmdGroupCloseAll: sendCommand(kCloseAllCommand); break;
        default: break;  // "返回" only closes the menu
    }
}

void CFileTeam::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(buildContextMenu(this));
    // The chosen action belongs to the menu, so its id is read before the menu is destroyed.
    QAction* chosen = chooseFromMenu ? chooseFromMenu(*menu, event->globalPos()) : menu->exec(event->globalPos());
    // A missing or disabled choice gives id 0, and then nothing runs.
    const int id = chosen && chosen->isEnabled() ? chosen->data().toInt() : 0;
    // The menu is gone before the command runs, so a command that opens a dialog does not stack it
    // over the menu.
    menu.reset();
    if (id) runMenuCommand(id);
}

bool CFileTeam::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The event is consumed, so the tree's own double-click handling never runs.
            makeSelectedCurrent();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            // A right click selects only an item below another; file items are all at the
            // top, so the selection stays as it is.
            QTreeWidgetItem* item = tree_->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Consuming the press keeps the tree from selecting the clicked top-level item itself.
            if (item && item->parent()) tree_->setCurrentItem(item);
            return true;
        }
    }
    return ViewWidget::eventFilter(watched, event);
}

void CFileTeam::layoutControls() {
    const FileGroupLayout l = fileGroupLayout(width(), height());
    tree_->setGeometry(l.tree);
    // The frame is null until the first onInitialUpdate, and resizes can come before it.
    if (overviewFrame_) overviewFrame_->setGeometry(l.overview);
    previous_->setGeometry(l.previous);
    next_->setGeometry(l.next);
    onlyCurrentBox_->setGeometry(l.onlyCurrent);
}

void CFileTeam::resizeEvent(QResizeEvent* event) {
    ViewWidget::resizeEvent(event);
    layoutControls();
    // The buttons show their arrows instead of their texts (kept as tips) from the first resize on.
    if (!arrowsShown_) {
        previous_->setIcon(arrowIcon(true));
        previous_->setText(QString());
        next_->setIcon(arrowIcon(false));
        next_->setText(QString());
        arrowsShown_ = true;
    }
}

}  // namespace fv
