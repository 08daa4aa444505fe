/*
 * Shows an upload's progress. Every kPollMs a timer reads the shared UploadProgress values that
 * the worker writes, and uploadStatus maps them to a bar value, a status text and whether the
 * upload has finished. Once it has finished, polling stops and OK is enabled. Cancel stays enabled
 * throughout and rejects the dialog.
 */
#include "upload/qt/UploadFileProgress.h"

#include "document/TextTable.h"
#include "upload/UploadStatus.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace fv {

namespace {
constexpr int kTextUploading = 116;
constexpr int kTextOk = 73;
constexpr int kTextCancel = 74;
QString text(int id) { return QString::fromUtf8(textOf(id)); }
}  // namespace

CUploadFileProgress::CUploadFileProgress(const UploadProgress& progress, QWidget* parent)
    : QDialog(parent), progress_(progress), bar_(new QProgressBar(this)), status_(new QLabel(this)),
      ok_(nullptr), timer_(new QTimer(this)) {
    setObjectName("192");
    setWindowTitle(text(kTextUploading));
    auto* label = new QLabel(text(kTextUploading), this);
    label->setObjectName(kLabel);
    bar_->setObjectName(kBar);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    status_->setObjectName(kStatus);
    status_->setMinimumWidth(280);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(text(kTextOk), QDialogButtonBox::AcceptRole);
    ok_->setObjectName("IDOK");
    buttons->addButton(text(kTextCancel), QDialogButtonBox::RejectRole)->setObjectName("IDCANCEL");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // OK stays disabled until tick sees the upload finished, so the dialog cannot be accepted
    // before the end.
    ok_->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar_);
    layout->addWidget(status_);
    layout->addWidget(buttons);

    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, &CUploadFileProgress::tick);
    timer_->start();
}

void CUploadFileProgress::tick() {
    // Each value is read whole; a state half-way between two writes lasts one tick.
    const int32_t total = progress_.uploadTotal.load();
    const int32_t index = progress_.uploadIndex.load();
    const UploadStatusView v = uploadStatus(total, index, UploadDetail(progress_.detail.load()));
    // When uploadStatus gives no bar value, the bar keeps its last one.
    if (v.bar) bar_->setValue(*v.bar);
    status_->setText(QString::fromUtf8(v.text.c_str()));
    if (v.finished) {
        // Stopping the timer freezes the final text and bar.
        timer_->stop();
        ok_->setEnabled(true);
    }
}

}  // namespace fv
