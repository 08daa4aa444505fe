/*
 * Builds the link dialog: two radio buttons choose USB or RS232, and an editable combo box names
 * the serial line. The box is filled with the given ports and enabled only while RS232 is checked.
 * ask runs the dialog and turns OK into a LinkChoice of transport and trimmed port name; any other
 * result gives nothing.
 */
#include "upload/qt/DlgSetCom.h"

#include "document/TextTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace fv {

namespace {
constexpr int kTextCaption = 85;
constexpr int kTextUsb = 86;
constexpr int kTextRs232 = 87;
constexpr int kTextOk = 73;
constexpr int kTextCancel = 74;
QString text(int id) { return QString::fromUtf8(textOf(id)); }
}  // namespace

CDlgSetCom::CDlgSetCom(const std::vector<std::string>& ports, QWidget* parent)
    : QDialog(parent), usb_(new QRadioButton(text(kTextUsb), this)), rs232_(new QRadioButton(text(kTextRs232), this)),
      port_(new QComboBox(this)) {
    setObjectName("195");
    setWindowTitle(text(kTextCaption));
    usb_->setObjectName(kUsbRadio);
    rs232_->setObjectName(kRs232Radio);
    port_->setObjectName(kPortCombo);
    port_->setEditable(true);  // a typed path is taken as it is
    port_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& p : ports) port_->addItem(QString::fromStdString(p));
    // The first listed port is preselected; with no ports the box stays empty until a path is
    // typed.
    if (port_->count() > 0) port_->setCurrentIndex(0);
    // USB starts checked, so the port box starts disabled to match; the two toggled handlers keep
    // it in step from then on.
    usb_->setChecked(true);
    port_->setEnabled(false);
    connect(usb_, &QRadioButton::toggled, this, [this] { port_->setEnabled(rs232_->isChecked()); });
    connect(rs232_, &QRadioButton::toggled, this, [this] { port_->setEnabled(rs232_->isChecked()); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(text(kTextOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    buttons->addButton(text(kTextCancel), QDialogButtonBox::RejectRole)->setObjectName("IDCANCEL");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(usb_);
    auto* portRow = new QFormLayout;
    portRow->addRow(rs232_);
    portRow->addRow(text(kTextPortLabel), port_);
    layout->addLayout(portRow);
    layout->addWidget(buttons);
}

// Anything but RS232 checked counts as USB.
int CDlgSetCom::transport() const { return rs232_->isChecked() ? int(Transport::Rs232) : int(Transport::Usb); }

// Whitespace around a typed path is dropped; with nothing listed or typed the name is empty.
std::string CDlgSetCom::portName() const { return port_->currentText().trimmed().toStdString(); }

LinkChoice CDlgSetCom::choice() const { return {Transport(transport()), portName()}; }

std::optional<LinkChoice> CDlgSetCom::ask(QWidget* parent) {
    CDlgSetCom dlg(serialPortCandidates(), parent);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.choice();
}

}  // namespace fv
