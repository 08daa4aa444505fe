#include "app/MyOpenDlg.h"

#include "platform/QtPrompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

namespace fv {

PreviewArea::PreviewArea(const TraceSlot& slot, const bool& valid, QWidget* parent)
    : QFrame(parent), slot_(slot), valid_(valid) {
    setObjectName("1022");
    // Framed, so that the area shows where the curve will be before a file is chosen.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setMinimumSize(200, 130);
}

void PreviewArea::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // The curve fills the frame's inside, composed off screen and copied in one go.
    const QRect inside = contentsRect();
    if (inside.isEmpty()) return;
    QImage layer(inside.size(), QImage::Format_RGB32);
    layer.fill(palette().color(QPalette::Window));
    if (valid_) {
        QPainter p(&layer);
        p.setPen(QPen(QColor(kPreviewPenColour.r, kPreviewPenColour.g, kPreviewPenColour.b), 1));
        const auto points = previewPolyline(slot_, inside.width(), inside.height());
        for (size_t i = 1; i < points.size(); ++i)
            p.drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
    QPainter(this).drawImage(inside.topLeft(), layer);
}

CMyOpenDlg::CMyOpenDlg(QWidget* parent) : QFileDialog(parent) {
    setObjectName("133");
    // The preview sits inside the dialog, so the platform's own dialog cannot be used.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ReadOnly, true);
    previewArea_ = new PreviewArea(*previewSlot_, previewValid_, this);
    info_ = new QPlainTextEdit(this);
    info_->setObjectName("1009");
    info_->setReadOnly(true);
    // Room for all seven lines of the summary without a scroll bar.
    info_->setMinimumSize(260, info_->fontMetrics().lineSpacing() * 8 + 12);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        auto* row = new QHBoxLayout;
        row->addWidget(previewArea_, 1);
        row->addWidget(info_, 1);
        grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // The dialog's "ALL" button stays hidden and does nothing.
    auto* all = new QPushButton(QStringLiteral("ALL"), this);
    all->setObjectName("1023");
    all->hide();
    // Wide enough for the file list's columns beside the preview; the columns and the side
    // bar sized so that sizes, dates and places read in full.
    resize(820, 600);
    if (auto* list = findChild<QTreeView*>("treeView")) {
        const int widths[] = {300, 90, 90, 160};
        for (int i = 0; i < 4; ++i) list->header()->resizeSection(i, widths[i]);
    }
    if (auto* split = findChild<QSplitter*>("splitter")) split->setSizes({150, 670});
    connect(this, &QFileDialog::currentChanged, this, &CMyOpenDlg::onSelectionChanged);
}

CMyOpenDlg::~CMyOpenDlg() = default;

void CMyOpenDlg::onSelectionChanged(const QString& path) {
    const PreviewInfo info = previewSelection(toStdString(path), *previewSlot_, buffer_);
    previewValid_ = info.previewValid;
    infoText_ = toQString(info.infoText);
    info_->setPlainText(QString(infoText_).replace("\r\n", "\n"));
    previewArea_->update();
}

}  // namespace fv
