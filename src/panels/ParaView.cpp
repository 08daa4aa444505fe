#include "panels/ParaView.h"

#include "document/TextTable.h"

#include <iterator>
#include <QFont>
#include <QHeaderView>
#include <QPalette>
#include <QTabBar>
#include <QTableWidget>

namespace fv {
namespace {

constexpr int kTabRoom = 26;  // pixels kept free at the bottom for the tabs
constexpr int kMargin = 4;

QTableWidget* makeList(QWidget* parent, const char* id) {
    auto* list = new QTableWidget(parent);
    list->setObjectName(id);
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->verticalHeader()->setDefaultSectionSize(18);
    // The selection stays visible when the list has no focus.
    QPalette pal = list->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    list->setPalette(pal);
    return list;
}

void buildColumns(QTableWidget* list, int labelWidth, int valueWidth) {
    list->setColumnCount(2);
    list->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Value")});
    list->setColumnWidth(0, labelWidth);
    list->setColumnWidth(1, valueWidth);
}

void setRow(QTableWidget* list, int row, const ParaRow& r) {
    for (int c = 0; c < 2; ++c) {
        const QString s = QString::fromUtf8(c == 0 ? r.label : r.value);
        if (QTableWidgetItem* item = list->item(row, c)) {
            item->setText(s);
        } else {
            list->setItem(row, c, new QTableWidgetItem(s));
        }
    }
}

void fill(QTableWidget* list, const std::vector<ParaRow>& rows) {
    if (list->columnCount() < 2) return;  // before the first update there is nowhere to put them
    list->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) setRow(list, i, rows[size_t(i)]);
    // The set widths are the least a column gets: a 40-byte ID in Chinese would otherwise
    // be cut short with room to spare beside it.
    for (int c = 0; c < list->columnCount(); ++c) {
        const int need = static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(c);
        if (list->columnWidth(c) < need) list->setColumnWidth(c, need);
    }
}

// The parameter panel's tabs: measurement, fibre and file information.
constexpr TextId kTabTexts[] = {10, 11, 96};

}  // namespace

CParaView::CParaView(CQUARLODoc& doc, int serial, QWidget* parent) : ViewWidget(doc, parent), serial_(serial) {
    setObjectName(isMarkerPanel() ? QStringLiteral("markerPanel") : QStringLiteral("parameterPanel"));
    // The form's own font, which both lists take; the tabs set theirs below.
    QFont f(QString::fromUtf8("宋体"));
    f.setPointSize(10);
    setFont(f);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("1000"));
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setDrawBase(false);
    QFont tabFont(QStringLiteral("Arial"));
    tabFont.setPixelSize(14);
    tabFont.setWeight(QFont::Normal);
    tabs_->setFont(tabFont);
    for (size_t i = 0; i < std::size(kTabTexts); ++i) tabs_->addTab(QString());
    nameTabs();
    tabs_->setCurrentIndex(0);
    connect(tabs_, &QTabBar::currentChanged, this, &CParaView::onTabChanged);

    mainList_ = makeList(this, "1004");
    fileList_ = makeList(this, "1013");
    fileList_->hide();
    if (isMarkerPanel()) tabs_->hide();
    placeChildren();
}

void CParaView::onInitialUpdate() {
    // The columns first: items set into a list without its columns are dropped.
    if (!columnsBuilt_) {
        if (isMarkerPanel()) {
            buildColumns(mainList_, 120, 170);
        } else {
            buildColumns(mainList_, 130, 200);
        }
        buildColumns(fileList_, 130, 200);
        columnsBuilt_ = true;
    }
    const bool fileTab = !isMarkerPanel() && tabs_->currentIndex() == 2;
    fileList_->setVisible(fileTab);
    mainList_->setVisible(!fileTab);
    ViewWidget::onInitialUpdate();  // an update without sender: the refill
}

void CParaView::nameTabs() {
    for (size_t i = 0; i < std::size(kTabTexts); ++i) tabs_->setTabText(int(i), QString::fromUtf8(textOf(kTabTexts[i])));
}

void CParaView::onUpdate(DocumentView* sender, int hint) {
    ViewWidget::onUpdate(sender, hint);
    if (hint == kHintLanguage) {
        nameTabs();
        placeChildren();
    }
    if (!sender || hint == kHintTracesChanged || hint == kHintEventChanged) {
        refill();
    } else if (isMarkerPanel()) {
        refreshMarkerRows();
    }
}

void CParaView::refill() {
    mainList_->setRowCount(0);
    fileList_->setRowCount(0);
    if (doc_.openCount > 0) {
        if (isMarkerPanel()) {
            fill(mainList_, markerPanelRows(doc_, false));
        } else {
            switch (tabs_->currentIndex()) {
            case 0: fill(mainList_, parameterRows(doc_)); break;
            case 1: fill(mainList_, fibreRows(doc_)); break;
            default: fill(fileList_, fileInfoRows(doc_)); break;
            }
        }
    }
    update();
}

void CParaView::refreshMarkerRows() {
    if (doc_.openCount <= 0) return;
    const std::vector<ParaRow> rows = markerPanelRows(doc_, true);
    if (mainList_->rowCount() != int(rows.size())) {
        fill(mainList_, rows);
    } else {
        for (int i = 0; i < int(rows.size()); ++i) setRow(mainList_, i, rows[size_t(i)]);
    }
    // Painted on the next pass of the event loop, before the next pointer move is handled;
    // painting at once here would paint every other dirty window in the middle of the
    // broadcast that got us here.
    mainList_->viewport()->update();
}

void CParaView::onTabChanged(int index) {
    const bool fileTab = index == 2;
    fileList_->setVisible(fileTab);
    mainList_->setVisible(!fileTab);
    refill();
}

std::vector<ParaRow> CParaView::shownRows() const {
    const QTableWidget* list = fileList_->isVisibleTo(this) ? fileList_ : mainList_;
    std::vector<ParaRow> rows;
    for (int r = 0; r < list->rowCount(); ++r) {
        auto cell = [&](int c) { return list->item(r, c) ? list->item(r, c)->text().toStdString() : std::string(); };
        rows.push_back({cell(0), cell(1)});
    }
    return rows;
}

void CParaView::resizeEvent(QResizeEvent* event) {
    ViewWidget::resizeEvent(event);
    placeChildren();
}

void CParaView::placeChildren() {
    const int w = width(), h = height();
    if (isMarkerPanel()) {
        mainList_->setGeometry(0, 0, w, h);
        return;
    }
    // The tabs run along the bottom edge of the client area; the lists sit above them.
    // They keep within the room left below the lists.
    const int tabHeight = std::min(tabs_->sizeHint().height(), kTabRoom - 2);
    tabs_->setGeometry(0, h - tabHeight, w, tabHeight);
    const QRect listArea(kMargin, kMargin, std::max(0, w - 2 * kMargin), std::max(0, h - kMargin - kTabRoom));
    mainList_->setGeometry(listArea);
    fileList_->setGeometry(listArea);
}

}  // namespace fv
