/*
 * A modal dialog of radio buttons choosing where a report run takes its traces: the open files,
 * files on disk, or, when asked for, the current trace. The constructor builds the buttons and
 * preselects one, choice reads the checked one back, and ask runs the dialog and returns nullopt
 * on cancel.
 */
#include "print/qt/SelectBatchFileSource.h"

#include "document/TextTable.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace fv {
namespace {

constexpr int kTemplateId = 202;
// Turns the text table's UTF-8 entry for id into a QString.
QString text(int id) { return QString::fromUtf8(textOf(id)); }

}  // namespace

CSelectBatchFileSource::CSelectBatchFileSource(QWidget* parent, bool offerCurrent, bool currentAvailable)
    : QDialog(parent) {
    // The dialog and each button are named by their numeric id.
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(offerCurrent ? text(kTextExportPdf) : text(88));
    auto* layout = new QVBoxLayout(this);
    if (offerCurrent) {
        current_ = new QRadioButton(text(kTextCurrentTraceSource), this);
        current_->setObjectName(QString::number(kCurrentTrace));
        // When not available, the current trace is still listed, but disabled.
        current_->setEnabled(currentAvailable);
        layout->addWidget(current_);
    }
    openFiles_ = new QRadioButton(text(90), this);
    openFiles_->setObjectName(QString::number(kOpenFiles));
    fileSystem_ = new QRadioButton(text(91), this);
    fileSystem_->setObjectName(QString::number(kFileSystem));
    layout->addWidget(openFiles_);
    // The current trace starts checked only when it is offered and available. With offerCurrent
    // true and currentAvailable false, its button shows disabled and the file system is checked.
    layout->addWidget(fileSystem_);
    (current_ && currentAvailable ? current_ : fileSystem_)->setChecked(true);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(text(73));
    box->button(QDialogButtonBox::Cancel)->setText(text(74));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

ReportSource CSelectBatchFileSource::choice() const {
    // current_ is null when the dialog was built without the current trace.
    if (current_ && current_->isChecked()) return ReportSource::CurrentTrace;
    // Of the remaining two buttons, anything other than the open files counts as the file system.
    return openFiles_->isChecked() ? ReportSource::OpenFiles : ReportSource::FileSystem;
}

QRadioButton* CSelectBatchFileSource::radio(Control id) const {
    switch (id) {
    case kOpenFiles: return openFiles_;
    case kFileSystem: return fileSystem_;
    case kCurrentTrace: return current_;
    }
    // Reached for a value outside the three controls. kCurrentTrace also yields null when the
    // current trace was not offered.
    return nullptr;
}

std::optional<ReportSource> CSelectBatchFileSource::ask(QWidget* parent, bool offerCurrent, bool currentAvailable) {
    CSelectBatchFileSource dlg(parent, offerCurrent, currentAvailable);
    // Cancel or closing the window gives nullopt; only OK reads the choice.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.choice();
}

}  // namespace fv
