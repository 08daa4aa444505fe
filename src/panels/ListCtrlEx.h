#pragma once
// A report list that paints its own row colours: selected rows white on blue, also while
// the list does not have the focus, all others black on white.

#include <QColor>
#include <QStyledItemDelegate>
#include <QTableView>

namespace fv {

inline const QColor kSelectedRowBackground(49, 106, 197);
inline const QColor kSelectedRowText(255, 255, 255);

class RowColourDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CListCtrlEx : public QTableView {
    Q_OBJECT
public:
    explicit CListCtrlEx(QWidget* parent = nullptr);
    // The selected row, -1 when none.
    int selectedRow() const;
};

}  // namespace fv
