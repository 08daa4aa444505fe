/*
 * Builds and runs a modal dialog that edits a trace's descriptive texts and fibre type, and shows
 * the mainframe and module identity as selectable read-only labels. The constructor lays out the
 * identity row, then one label/edit row per kRows entry, each edit with a GBK byte-limit
 * validator, then the fibre-type list. setForm loads a FileInfoForm into the controls and keeps a
 * copy. form() reads the controls back over that copy, and run wraps construct, setForm, exec and
 * form.
 */
#include "sorfile/qt/FifleGenParaDlg.h"

#include "document/TextTable.h"
#include "platform/QtPrompts.h"
#include "sorfile/qt/DialogButtons.h"
#include "sorfile/qt/GbkLimitValidator.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fv {
namespace {

QString text(int id) { return QString::fromUtf8(textOf(id)); }

struct Row {
    const char* labelId;
    int textId;
    const char* editId;
    FileInfoText field;
};
// Row order and control ids of the dialog; the fibre type comes last.
constexpr Row kRows[] = {
    {"1037", 75, "1034", kInfoCableId},       {"1018", 76, "1040", kInfoFiberId},
    {"1020", 78, "1041", kInfoOrigLocation},  {"1021", 79, "1039", kInfoTermLocation},
    {"1017", 80, "1042", kInfoOperator},
};

}  // namespace

void fillFiberTypeList(QComboBox* list) {
    // Item i of the list is text kFiberTypeFirstText + i, so a combo index and
    // FileInfoForm::fiberTypeItem are the same number.
    for (int i = 0; i < kFiberTypeItems; ++i) list->addItem(text(kFiberTypeFirstText + i));
}

QLineEdit* labelBox(int textId, const char* objectName, QWidget* parent) {
    auto* box = new QLineEdit(text(textId), parent);
    box->setObjectName(objectName);
    box->setReadOnly(true);
    // With no focus, Tab moves between the edits and skips these label boxes.
    box->setFocusPolicy(Qt::NoFocus);
    box->setFrame(true);
    return box;
}

CFifleGenParaDlg::CFifleGenParaDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("196");
    setWindowTitle(text(68));

    auto* top = new QHBoxLayout;
    auto addIdentity = [&](const char* labelId, int textId, const char* valueId) {
        auto* label = new QLabel(text(textId), this);
        label->setObjectName(labelId);
        auto* value = new QLabel(this);
        value->setObjectName(valueId);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        top->addWidget(label);
        top->addWidget(value, 1);
        return value;
    };
    mainframe_ = addIdentity("1077", 69, "1038");
    module_ = addIdentity("1078", 70, "1075");

    auto* grid = new QGridLayout;
    int r = 0;
    for (const Row& row : kRows) {
        grid->addWidget(labelBox(row.textId, row.labelId, this), r, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(row.editId);
        // The limit counts GBK bytes from fileInfoLimit for the field. edits_ is indexed by the
        // field, not the row, so setForm and form can look up edits by FileInfoText.
        edit->setValidator(new GbkLimitValidator(int(fileInfoLimit(row.field)), edit));
        grid->addWidget(edit, r, 1);
        edits_[size_t(row.field)] = edit;
        ++r;
    }
    grid->addWidget(labelBox(77, "1019", this), r, 0);
    fiberType_ = new QComboBox(this);
    fiberType_->setObjectName("1035");
    fillFiberTypeList(fiberType_);
    grid->addWidget(fiberType_, r, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = okCancelRow(this, new QHBoxLayout);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(560, sizeHint().height());
}

void CFifleGenParaDlg::setForm(const FileInfoForm& form) {
    shown_ = form;
    mainframe_->setText(toQString(form.mainframe));
    module_->setText(toQString(form.module));
    for (int i = 0; i < kInfoTextCount; ++i) {
        QLineEdit* e = edits_[size_t(i)];
        const QString t = toQString(form.texts[size_t(i)]);
        // Raises the validator's allowance to at least this text's GBK length and records it as
        // accepted. An over-long text from a file therefore survives, and later pastes are
        // measured against it.
        static_cast<GbkLimitValidator*>(const_cast<QValidator*>(e->validator()))->allowText(t);
        e->setText(t);
    }
    // A type the list does not have shows no selection.
    fiberType_->setCurrentIndex(form.fiberTypeItem >= 0 && form.fiberTypeItem < kFiberTypeItems ? form.fiberTypeItem : -1);
}

FileInfoForm CFifleGenParaDlg::form() const {
    // Starting from shown_ keeps the mainframe, module and any other values the dialog does not
    // edit.
    FileInfoForm f = shown_;
    for (int i = 0; i < kInfoTextCount; ++i) f.texts[size_t(i)] = toStdString(edits_[size_t(i)]->text());
    // This is -1 when nothing is selected, as setForm leaves an out-of-range type.
    f.fiberTypeItem = fiberType_->currentIndex();
    return f;
}

bool CFifleGenParaDlg::run(FileInfoForm& form, QWidget* parent) {
    CFifleGenParaDlg dlg(parent);
    dlg.setForm(form);
    // On cancel the caller's form stays untouched.
    if (dlg.exec() != QDialog::Accepted) return false;
    form = dlg.form();
    return true;
}

}  // namespace fv
