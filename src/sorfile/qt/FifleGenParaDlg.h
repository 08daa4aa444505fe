#pragma once
// "文件信息": the descriptive fields of the current trace, with the instrument's identity.

#include "sorfile/FileInfoEdit.h"

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;

namespace fv {

class CFifleGenParaDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFifleGenParaDlg(QWidget* parent = nullptr);

    void setForm(const FileInfoForm& form);
    // The form as the user left it (the read-only values as they were set).
    FileInfoForm form() const;

    QLineEdit* textEdit(FileInfoText which) const { return edits_[size_t(which)]; }
    QComboBox* fiberTypeList() const { return fiberType_; }

    // Shows the dialog modally on `form`; true and the new values on OK.
    static bool run(FileInfoForm& form, QWidget* parent);

private:
    FileInfoForm shown_;
    QLabel* mainframe_;
    QLabel* module_;
    std::array<QLineEdit*, kInfoTextCount> edits_{};
    QComboBox* fiberType_;
};

// The fibre-type list's items, texts 81 to 84.
void fillFiberTypeList(QComboBox* list);
// A read-only box holding a label text, as the dialogs' label column shows them.
QLineEdit* labelBox(int textId, const char* objectName, QWidget* parent);

}  // namespace fv
