/*
 * Builds the shared modeless marker set-up dialog and the holder that creates it lazily through a
 * factory. The dialog is a wrapped text label above OK and Cancel, with every label fetched from
 * the text table by id. OK hides the dialog if asked to and then sends its command. Every cancel
 * path (the button, Escape through reject, the title-bar close) ends in cancel, which hides the
 * dialog and sends the four-point cancel command.
 */
#include "display/qt/MarkerDialog.h"

#include "document/DocumentCommands.h"
#include "document/TextTable.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fv {

MarkerSetupDialog::MarkerSetupDialog(int templateId, int captionText, int staticId, int staticText, int okText,
                                     int okCommand, bool closeOnOk, SendCommand send, QWidget* parent)
    : QDialog(parent), captionText_(captionText), staticText_(staticText), okText_(okText), send_(std::move(send)) {
    setModal(false);
    setProperty("templateId", templateId);
    QFont f("Arial");
    f.setPointSize(10);
    setFont(f);

    text_ = new QLabel(this);
    text_->setObjectName(QString::number(staticId));
    text_->setWordWrap(true);
    ok_ = new QPushButton(this);
    ok_->setObjectName("1");
    ok_->setDefault(true);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName("2");
    retranslate();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok_);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addLayout(buttons);

    // The dialog is hidden before the command is sent, so the command's handler runs with it
    // already gone.
    connect(ok_, &QPushButton::clicked, this, [this, okCommand, closeOnOk] {
        if (closeOnOk) hide();
        if (send_) send_(okCommand);
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
}

void MarkerSetupDialog::retranslate() {
    setWindowTitle(QString::fromUtf8(textOf(captionText_)));
    text_->setText(QString::fromUtf8(textOf(staticText_)));
    ok_->setText(QString::fromUtf8(textOf(okText_)));
    cancel_->setText(QString::fromUtf8(textOf(74)));
}

void MarkerSetupDialog::cancel() {
    // This flag stops a re-entrant call made while the cancel command is being sent from sending
    // it a second time.
    if (cancelling_) return;
    cancelling_ = true;
    hide();
    if (send_) send_(kCmdFourPointCancel);
    cancelling_ = false;
}

void MarkerSetupDialog::reject() { cancel(); }

void MarkerSetupDialog::closeEvent(QCloseEvent* event) {
    // Closing by the title bar is the same as the Cancel button.
    if (isVisible()) cancel();
    event->accept();
}

MarkerDialogHolder::~MarkerDialogHolder() = default;  // the dialog belongs to its parent window

void MarkerDialogHolder::showDialog() {
    // The dialog is created on the first show and reused after that. Without a factory, dialog_
    // stays null and nothing is shown.
    if (!dialog_ && create_) dialog_ = create_();
    if (dialog_) {
        dialog_->show();
        dialog_->raise();
    }
}

void MarkerDialogHolder::hideDialog() {
    if (dialog_) dialog_->hide();
}

void MarkerDialogHolder::retranslate() {
    // A dialog of another type gives null here and keeps its text.
    if (auto* d = qobject_cast<MarkerSetupDialog*>(dialog_)) d->retranslate();
}

bool MarkerDialogHolder::dialogShown() const { return dialog_ && dialog_->isVisible(); }

}  // namespace fv
