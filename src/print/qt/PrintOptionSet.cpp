/*
 * Builds the report options dialog from a table of bindings, each tying a control id to an int
 * field of ReportFlags through a pointer to member. The constructor creates one check box per
 * binding, checked from the flags, and two radio buttons for the layout. flags() reads the same
 * bindings back, and ask() copies them out only when the dialog is accepted. followTrace keeps the
 * grid, marker and marker-reading boxes enabled only while the graph box is checked. It leaves
 * their checked state alone, so flags() still returns it.
 */
#include "print/qt/PrintOptionSet.h"

#include "document/TextTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace fv {
namespace {

constexpr int kTemplateId = 203;
QString text(int id) { return QString::fromUtf8(textOf(id)); }

}  // namespace

CPrintOptionSet::CPrintOptionSet(const ReportFlags& flags, QWidget* parent)
    : QDialog(parent),
      bindings_{{{kFileInfo, &ReportFlags::reportFileInfo, nullptr},
                 {kTraceInfo, &ReportFlags::reportTraceInfo, nullptr},
                 {kTrace, &ReportFlags::reportTrace, nullptr},
                 {kGrid, &ReportFlags::reportGrid, nullptr},
                 {kMarker, &ReportFlags::reportMarker, nullptr},
                 {kMarkerInfo, &ReportFlags::reportMarkerInfo, nullptr},
                 {kEvent, &ReportFlags::reportEvent, nullptr}}} {
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(text(95));
    // These are the caption text ids per control; a binding missing from this table would get text
    // 0.
    const std::pair<Control, int> texts[] = {{kFileInfo, 96}, {kTraceInfo, 97}, {kTrace, 98}, {kGrid, 99},
                                             {kMarker, 100},  {kMarkerInfo, 101}, {kEvent, 102}};
    auto* output = new QGroupBox(text(kTextReportOutput), this);
    auto* outputLayout = new QVBoxLayout(output);
    for (Binding& b : bindings_) {
        int textId = 0;
        for (const auto& [id, t] : texts)
            if (id == b.id) textId = t;
        b.box = new QCheckBox(text(textId), output);
        b.box->setObjectName(QString::number(b.id));
        // Any nonzero field checks its box, and flags() writes back 1, so other nonzero values
        // come back as 1.
        b.box->setChecked(flags.*b.field != 0);
        outputLayout->addWidget(b.box);
    }
    // This box is not a binding, so check() reaches it only by its object name.
    auto* unused = new QCheckBox(text(103), output);  // kept from the template, never shown
    unused->setObjectName(QString::number(kCompactUnused));
    unused->hide();

    auto* paper = new QGroupBox(text(kTextPaperLayout), this);
    auto* paperLayout = new QVBoxLayout(paper);
    normal_ = new QRadioButton(text(kTextNormalPrint), paper);
    normal_->setObjectName(QString::number(kNormalPage));
    compact_ = new QRadioButton(text(103), paper);
    compact_->setObjectName(QString::number(kCompactPage));
    (flags.reportCompact ? compact_ : normal_)->setChecked(true);
    paperLayout->addWidget(normal_);
    paperLayout->addWidget(compact_);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(text(73));
    box->button(QDialogButtonBox::Cancel)->setText(text(74));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(output);
    layout->addWidget(paper);
    layout->addWidget(box);

    // clicked fires on the user's clicks, not on setChecked, so followTrace is called once here
    // for the starting state.
    connect(check(kTrace), &QCheckBox::clicked, this, [this] { followTrace(); });
    followTrace();
}

QCheckBox* CPrintOptionSet::check(Control id) const {
    for (const Binding& b : bindings_)
        if (b.id == id) return b.box;
    // Ids outside the bindings are looked up by object name; an id with no such widget gives null.
    return findChild<QCheckBox*>(QString::number(id));
}

// Every id other than kCompactPage returns the normal button.
QRadioButton* CPrintOptionSet::radio(Control id) const { return id == kCompactPage ? compact_ : normal_; }

void CPrintOptionSet::followTrace() {
    const bool trace = check(kTrace)->isChecked();
    for (Control id : {kGrid, kMarker, kMarkerInfo}) check(id)->setEnabled(trace);
}

ReportFlags CPrintOptionSet::flags() const {
    ReportFlags f;
    // This starts from a default ReportFlags, so any field outside the bindings and the layout
    // keeps its default, not the value passed in.
    for (const Binding& b : bindings_) f.*b.field = b.box->isChecked() ? 1 : 0;
    f.reportCompact = compact_->isChecked() ? 1 : 0;
    return f;
}

bool CPrintOptionSet::ask(ReportFlags& flags, QWidget* parent) {
    CPrintOptionSet dlg(flags, parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    flags = dlg.flags();
    return true;
}

}  // namespace fv
