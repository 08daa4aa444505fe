/*
 * Sets up a read-only table view for single, whole-row selection and paints its rows through
 * RowColourDelegate. The delegate fills each cell's background itself and clears the selected
 * state before the style paints, so a selection keeps the same colours whether or not the list has
 * the focus. selectedRow reads the first selected row back from the selection model.
 */
#include "panels/ListCtrlEx.h"

#include <QHeaderView>
#include <QPainter>

#include <algorithm>

namespace fv {

void RowColourDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    const bool selected = opt.state & QStyle::State_Selected;
    // The background is filled before the style paints, in the fixed selection blue or in white.
    painter->fillRect(opt.rect, selected ? kSelectedRowBackground : QColor(Qt::white));
    // The style would paint its own, focus-dependent selection; the colours are ours.
    opt.state &= ~QStyle::State_Selected;
    const QColor text = selected ? kSelectedRowText : QColor(Qt::black);
    // The text colour is set in all three colour groups, because the style picks the group from
    // the focus and enabled state.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        opt.palette.setColor(g, QPalette::Text, text);
    QStyledItemDelegate::paint(painter, opt, index);
}

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new RowColourDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setIconSize(QSize(16, 16));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows keep a fixed height of the font's height plus 4, with at least 18 pixels, which leaves
    // room for the 16-pixel icons.
    verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + 4, 18));
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(false);  // no sorting by a header click
    horizontalHeader()->setHighlightSections(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

int CListCtrlEx::selectedRow() const {
    // Without a selection model, which a view lacks until a model is set, there is no row.
    if (!selectionModel()) return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With single selection, the first selected row is the only one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

}  // namespace fv
