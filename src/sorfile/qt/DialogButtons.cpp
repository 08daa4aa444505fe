/*
 * Adds a stretch and then OK and Cancel buttons to the caller's row, so any buttons the dialog
 * added first stay on the left.
 */
#include "sorfile/qt/DialogButtons.h"

#include "document/TextTable.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace fv {

QHBoxLayout* okCancelRow(QDialog* dialog, QHBoxLayout* row) {
    auto* ok = new QPushButton(QString::fromUtf8(textOf(73)), dialog);
    ok->setObjectName("1");
    // OK is the default button, so Enter in the dialog accepts it.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8(textOf(74)), dialog);
    cancel->setObjectName("2");
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace fv
