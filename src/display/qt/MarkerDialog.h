#pragma once
// The two modeless marker dialogs and the holder through which the document shows and
// hides them. The holder creates its dialog on first use and keeps it.

#include "document/MarkerDialogs.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace fv {

// Sends a command to the trace graph.
using SendCommand = std::function<void(int)>;

// A small dialog with one line of text and two buttons. OK sends its command; Cancel, the
// Escape key and the title bar's close button send the cancel command and close.
class MarkerSetupDialog : public QDialog {
    Q_OBJECT
public:
    MarkerSetupDialog(int templateId, int captionText, int staticId, int staticText, int okText, int okCommand,
                      bool closeOnOk, SendCommand send, QWidget* parent);
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The caption, the line of text and the buttons in the language the text table shows.
    void retranslate();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cancel();

    int captionText_, staticText_, okText_;
    QLabel* text_;
    QPushButton* ok_;
    QPushButton* cancel_;
    SendCommand send_;
    bool cancelling_ = false;
};

class MarkerDialogHolder : public MarkerDialogs {
public:
    explicit MarkerDialogHolder(std::function<QDialog*()> create) : create_(std::move(create)) {}
    ~MarkerDialogHolder() override;
    void showDialog() override;
    void hideDialog() override;
    bool dialogShown() const override;
    QDialog* dialog() const { return dialog_; }
    void retranslate();

private:
    std::function<QDialog*()> create_;
    QDialog* dialog_ = nullptr;
};

}  // namespace fv
