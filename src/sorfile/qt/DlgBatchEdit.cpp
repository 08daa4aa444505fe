/*
 * Shows a modal dialog where the user picks which general fields to set, and the values to set
 * them to. Each value control sits beside a tick box and is enabled only while that box is ticked.
 * The constructor builds the edits, the start-number spin box and the fiber-type list before it
 * creates their boxes. It then lays them out in a grid and puts a clear button ahead of the OK and
 * Cancel row. run shows the dialog and fills a BatchEditChoice only when it is accepted.
 */
#include "sorfile/qt/DlgBatchEdit.h"

#include "document/TextTable.h"
#include "platform/QtPrompts.h"
#include "sorfile/qt/DialogButtons.h"
#include "sorfile/qt/FifleGenParaDlg.h"
#include "sorfile/qt/GbkLimitValidator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace fv {
namespace {

QString text(int id) { return QString::fromUtf8(textOf(id)); }

// The validator's parent is the edit, so it goes away with the edit; `limit` bounds what the edit
// accepts.
QLineEdit* limitedEdit(const char* id, size_t limit, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(id);
    e->setValidator(new GbkLimitValidator(int(limit), e));
    return e;
}

}  // namespace

// The control is disabled here, and the toggled connection then keeps it enabled exactly while the
// box is ticked. So each control must already exist when its box is made.
QCheckBox* CDlgBatchEdit::check(const char* id, QWidget* control) {
    auto* box = new QCheckBox(this);
    box->setObjectName(id);
    control->setEnabled(false);  // enabled only while its box is ticked
    connect(box, &QCheckBox::toggled, control, &QWidget::setEnabled);
    return box;
}

CDlgBatchEdit::CDlgBatchEdit(QWidget* parent) : QDialog(parent) {
    setObjectName("201");
    setWindowTitle(text(92));

    cable_ = limitedEdit("1062", kIdTextLimit, this);
    fiber_ = limitedEdit("1061", kFiberPrefixLimit, this);
    operator_ = limitedEdit("1059", kIdTextLimit, this);
    orig_ = limitedEdit("1058", kLocationTextLimit, this);
    term_ = limitedEdit("1057", kLocationTextLimit, this);
    startNumber_ = new QSpinBox(this);
    startNumber_->setObjectName("1065");
    // The start number stays within 0 to kMaxStartNumber, typed in without arrow buttons.
    startNumber_->setRange(0, kMaxStartNumber);
    startNumber_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    fiberType_ = new QComboBox(this);
    fiberType_->setObjectName("1060");
    fillFiberTypeList(fiberType_);
    fiberType_->setCurrentIndex(kDefaultFiberTypeItem);

    cableBox_ = check("1045", cable_);
    fiberBox_ = check("1046", fiber_);
    numberBox_ = check("1063", startNumber_);
    operatorBox_ = check("1048", operator_);
    origBox_ = check("1049", orig_);
    termBox_ = check("1050", term_);
    typeBox_ = check("1047", fiberType_);

    auto* grid = new QGridLayout;
    // Puts the box, label and control in three adjacent columns from `column`. The start number
    // shares row 1 with the fiber prefix by starting at column 3.
    auto row = [&](int r, QCheckBox* box, const char* labelId, int textId, QWidget* control, int column = 0) {
        grid->addWidget(box, r, column);
        grid->addWidget(labelBox(textId, labelId, this), r, column + 1);
        grid->addWidget(control, r, column + 2);
    };
    row(0, cableBox_, "1051", 75, cable_);
    row(1, fiberBox_, "1052", 76, fiber_);
    row(1, numberBox_, "1064", 93, startNumber_, 3);
    row(2, operatorBox_, "1054", 80, operator_);
    row(3, origBox_, "1055", 78, orig_);
    row(4, termBox_, "1056", 79, term_);
    row(5, typeBox_, "1053", 77, fiberType_);
    grid->setColumnStretch(2, 1);

    auto* clear = new QPushButton(text(94), this);
    clear->setObjectName("1044");
    connect(clear, &QPushButton::clicked, this, &CDlgBatchEdit::clearAll);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    // Called after the clear button is added, so clear stays at the left and OK and Cancel at the
    // right.
    okCancelRow(this, buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(640, 280);
}

// Resets the values only; the tick boxes keep their state.
void CDlgBatchEdit::clearAll() {
    for (QLineEdit* e : {cable_, fiber_, operator_, orig_, term_}) e->clear();
    fiberType_->setCurrentIndex(kDefaultFiberTypeItem);
    startNumber_->setValue(0);
}

// Copies every tick and every value, ticked or not; the flags tell which values apply.
BatchEditChoice CDlgBatchEdit::choice() const {
    BatchEditChoice c;
    c.cableId = cableBox_->isChecked();
    c.fiberId = fiberBox_->isChecked();
    c.numbering = numberBox_->isChecked();
    c.operatorName = operatorBox_->isChecked();
    c.origLocation = origBox_->isChecked();
    c.termLocation = termBox_->isChecked();
    c.fiberType = typeBox_->isChecked();
    c.cableIdText = toStdString(cable_->text());
    c.fiberIdPrefix = toStdString(fiber_->text());
    c.operatorText = toStdString(operator_->text());
    c.origLocationText = toStdString(orig_->text());
    c.termLocationText = toStdString(term_->text());
    c.fiberTypeItem = fiberType_->currentIndex();
    c.startNumber = startNumber_->value();
    return c;
}

// On cancel, `choice` is left untouched and false is returned.
bool CDlgBatchEdit::run(BatchEditChoice& choice, QWidget* parent) {
    CDlgBatchEdit dlg(parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    choice = dlg.choice();
    return true;
}

}  // namespace fv
