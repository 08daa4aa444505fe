#pragma once
// Dialog 195: the upload's link, USB or RS232, and the serial line to use. The line list
// holds the machine's serial devices and accepts a typed path.

#include "upload/UploadCommand.h"

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QRadioButton;

namespace fv {

class CDlgSetCom : public QDialog {
    Q_OBJECT
public:
    // Control ids of the template, used as object names.
    static constexpr const char* kUsbRadio = "1028";
    static constexpr const char* kRs232Radio = "1029";
    static constexpr const char* kPortCombo = "1030";

    CDlgSetCom(const std::vector<std::string>& ports, QWidget* parent = nullptr);
    // 0 USB, 1 RS232.
    int transport() const;
    std::string portName() const;
    LinkChoice choice() const;

    // Shows the dialog with this machine's lines; nothing on Cancel.
    static std::optional<LinkChoice> ask(QWidget* parent);

private:
    QRadioButton* usb_;
    QRadioButton* rs232_;
    QComboBox* port_;
};

}  // namespace fv
