/*
 * Shows the current trace's events as a table. EventTableModel holds the rows the core formats and
 * turns only the visible cells into Qt strings; CEventView keeps that model in step with the
 * document. Document updates build the columns once, rewrite the headers on a change of length
 * unit or language, and either refill the rows or just move the selection to the row nearest the
 * active marker. The selecting_ flag separates the program's own selection from a user's pick, so
 * only a user's pick reaches pickEventRow. The context menu's commands act on the selected row and
 * refill the table when they changed the events.
 */
#include "panels/EventView.h"

#include "document/TextTable.h"
#include "panels/EventIcons.h"
#include "panels/ListCtrlEx.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

namespace fv {

// The rows as the core formats them; Qt strings are made only for the cells on screen.
class EventTableModel : public QAbstractTableModel {
public:
    explicit EventTableModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override {
        // Until setHeaders has filled the headers, the model reports no columns, so the view shows
        // nothing before buildColumns runs.
        return parent.isValid() || headers_.isEmpty() ? 0 : kEventColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(rows_.size())) return {};
        const EventRow& r = rows_[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole: return QString::fromUtf8(cellText(r, index.column()));
        // Only the kind column carries the event's icon; eventIcon gives the blank icon for an
        // index outside its table.
        case Qt::DecorationRole: return index.column() == kColKind ? QVariant(eventIcon(r.icon)) : QVariant();
        case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= headers_.size()) return {};
        if (role == Qt::DisplayRole) return headers_[section];
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // The first call fills all headers inside a model reset, because the column count goes from 0
    // to kEventColumns. Later calls replace the headers in place, either all of them or only those
    // columnFollowsLengthUnit marks, and signal a header change instead of resetting.
    void setHeaders(int lengthUnit, bool onlyUnitColumns) {
        if (headers_.isEmpty()) {
            beginResetModel();
            for (int c = 0; c < kEventColumns; ++c) headers_ << QString::fromStdString(eventColumnHeader(c, lengthUnit));
            endResetModel();
            return;
        }
        for (int c = 0; c < kEventColumns; ++c)
            if (!onlyUnitColumns || columnFollowsLengthUnit(c))
                headers_[c] = QString::fromStdString(eventColumnHeader(c, lengthUnit));
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, kEventColumns - 1);
    }
    // Rows of the current trace, or none.
    void fill(const CQUARLODoc* doc) {
        beginResetModel();
        // eventRowsOf writes into rows_ the rows of the trace the document calls current, in the
        // document's length unit.
        if (doc) eventRowsOf(doc->currentTrace(), doc->lengthUnit, rows_);
        else rows_.clear();
        endResetModel();
    }
    const EventRow& row(int r) const { return rows_[size_t(r)]; }
    QString header(int c) const { return headers_.value(c); }

private:
    QStringList headers_;
    std::vector<EventRow> rows_;
};

CEventView::CEventView(CQUARLODoc& doc, QWidget* parent)
    : ViewWidget(doc, parent), list_(new CListCtrlEx(this)), model_(new EventTableModel(this)) {
    setObjectName("174");
    QFont f(QString::fromUtf8("宋体"));
    f.setPointSize(10);
    setFont(f);
    list_->setObjectName("1021");
    list_->setModel(model_);
    // The menu belongs to the whole view, the list included.
    list_->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    // Every selection change, whoever makes it, arrives at onUserSelection, which filters out the
    // program's own.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CEventView::onUserSelection);
}

CEventView::~CEventView() = default;

void CEventView::fitColumn(int c) {
    // The table's own widths are the least a column gets; a column widens where its header
    // or its kind text would otherwise be cut in the font this system has.
    const QString header = model_->header(c);
    // Example: a header 60 pixels wide in the header font needs 74, so a table width of 70 becomes
    // 74, while one of 90 stays.
    int w = std::max(eventColumnWidth(c), list_->horizontalHeader()->fontMetrics().horizontalAdvance(header) + 14);
    if (c == kColKind) {
        int widest = 0;
        for (int id : {47, 48, 49, 50})
            widest = std::max(widest, list_->fontMetrics().horizontalAdvance(QString::fromUtf8(textOf(id))));
        // The kind column must hold its icon beside the widest of the four texts measured above,
        // plus 20 pixels.
        w = std::max(w, list_->iconSize().width() + widest + 20);
    }
    // Columns only ever widen here, so a width that is already larger survives a rewrite of the
    // headers.
    if (list_->columnWidth(c) < w) list_->setColumnWidth(c, w);
}

void CEventView::buildColumns() {
    // Columns are built once; after that only rewriteHeaders changes the headers and widths.
    if (columnsBuilt_) return;
    model_->setHeaders(doc_.lengthUnit, false);
    for (int c = 0; c < kEventColumns; ++c) {
        list_->setColumnWidth(c, eventColumnWidth(c));
        fitColumn(c);
    }
    columnsBuilt_ = true;
}

void CEventView::rewriteHeaders(bool onlyUnitColumns) {
    // Before the first build there are no headers to rewrite; buildColumns makes them from the
    // document's state when it runs.
    if (!columnsBuilt_) return;
    model_->setHeaders(doc_.lengthUnit, onlyUnitColumns);
    for (int c = 0; c < kEventColumns; ++c)
        if (!onlyUnitColumns || columnFollowsLengthUnit(c)) fitColumn(c);
}

void CEventView::onUpdate(DocumentView* sender, int hint) {
    ViewWidget::onUpdate(sender, hint);
    // Only updates from the document itself (no sender) touch columns or headers. A length unit or
    // language hint rewrites the headers instead of building them, so a table that is not yet
    // built gets its columns on the next other document update. Rows are refilled on a document
    // update or a change of traces; any other view's update only reselects the nearest row.
    if (!sender && hint != kHintLengthUnit && hint != kHintLanguage) buildColumns();
    if (!sender && hint == kHintLengthUnit) rewriteHeaders(true);
    if (!sender && hint == kHintLanguage) rewriteHeaders(false);
    if (!sender || hint == kHintTracesChanged) refillRows();
    else if (doc_.openCount != 0) selectNearestRow();
}

void CEventView::refillRows() {
    // With no trace open, the model is emptied instead of filled from the document.
    model_->fill(doc_.openCount ? &doc_ : nullptr);
    if (doc_.openCount != 0) selectNearestRow();
}

void CEventView::selectNearestRow() {
    if (model_->rowCount() == 0) return;
    // The nearest row is capped at the last row; for example, 7 with five rows selects row 4.
    const int r = std::min(rowNearestActiveMarker(doc_), model_->rowCount() - 1);
    const QModelIndex index = model_->index(r, 0);
    // A marker drag sends a move per pixel; the row only changes now and then.
    if (list_->currentIndex().row() == r && list_->selectedRow() == r) return;
    // selecting_ brackets the change so that onUserSelection, reached through the connected signal
    // during this call, ignores it.
    selecting_ = true;
    list_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selecting_ = false;
    list_->scrollTo(index);
    list_->viewport()->update();
}

void CEventView::onUserSelection() {
    // Only a pick the user made in the list itself moves the marker; the program's own
    // selection after an update must not feed back into the document.
    if (selecting_ || doc_.pointerDown == 1) return;
    QWidget* focus = QApplication::focusWidget();
    // Only a selection change made while the list or its viewport has the focus counts as the
    // user's.
    if (!focus || (focus != list_ && focus != list_->viewport())) return;
    const int r = list_->selectedRow();
    if (r < 0) return;
    // The other views hear of the pick only when pickEventRow reports that it acted; this view is
    // named as the sender.
    if (pickEventRow(doc_, r)) doc_.updateAllViews(this, kHintEventPicked);
}

QMenu* CEventView::buildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("187");
    // Every entry needs a selected row. The selection is read once here, and runMenuCommand reads
    // it again before acting.
    const bool rowSelected = list_->selectedRow() >= 0;
    auto add = [&](int id, int textId, bool enabled) {
        QAction* a = menu->addAction(QString::fromUtf8(textOf(textId)));
        // The command id travels in the action's data, which contextMenuEvent reads back after
        // exec.
        a->setData(id);
        a->setObjectName(QString::number(id));
        a->setEnabled(enabled);
    };
    // Re-measuring needs the marker modes; without them the entry cannot do its work.
    add(kCmdModifyEvent, 64, rowSelected && bool(modifyEvent_));
    add(kCmdDeleteEvent, 65, rowSelected);
    add(kCmdSetEndEvent, 66, rowSelected);
    menu->addSeparator();
    add(kCmdEventMenuExit, 67, rowSelected);
    return menu;
}

void CEventView::contextMenuEvent(QContextMenuEvent* event) {
    if (doc_.openCount == 0) return;
    QMenu* menu = buildContextMenu(this);
    // Right-aligned to the pointer.
    const QPoint at = event->globalPos() - QPoint(menu->sizeHint().width(), 0);
    QAction* chosen = menu->exec(at);
    // A dismissed menu returns no action and so id 0, which runs nothing.
    const int id = chosen ? chosen->data().toInt() : 0;
    delete menu;
    if (id) runMenuCommand(id);
}

void CEventView::runMenuCommand(int id) {
    const int r = list_->selectedRow();
    // The row and an open trace are checked again at the moment the command runs.
    if (r < 0 || doc_.openCount == 0) return;
    switch (id) {
    case kCmdDeleteEvent:
        // When deleteEvent refuses, nothing is refreshed; otherwise the rows are rebuilt before
        // the other views are told.
        if (!deleteEvent(doc_, r)) return;
        refillRows();
        doc_.updateAllViews(this, kHintRedraw);
        break;
    case kCmdSetEndEvent:
        if (!setEndEvent(doc_, r)) return;
        refillRows();
        doc_.updateAllViews(this, kHintEventChanged);
        break;
    case kCmdModifyEvent:
        // The row goes to the handler, which starts the re-measuring marker mode; the table is not
        // refilled here.
        if (modifyEvent_) modifyEvent_(r);
        break;
    default: break;  // 32828 closes the menu and does nothing
    }
}

}  // namespace fv
