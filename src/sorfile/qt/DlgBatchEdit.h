#pragma once
// "批量修改文件信息": which descriptive fields a batch of files gets, and their values.

#include "sorfile/BatchEdit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QPushButton;

namespace fv {

class CDlgBatchEdit : public QDialog {
    Q_OBJECT
public:
    explicit CDlgBatchEdit(QWidget* parent = nullptr);

    BatchEditChoice choice() const;
    // Button 1044: empties the texts, selects G652 and sets the start number to 0.
    void clearAll();

    // Shows the dialog modally; true and the choice on OK.
    static bool run(BatchEditChoice& choice, QWidget* parent);

private:
    QCheckBox* check(const char* id, QWidget* control);

    QCheckBox *cableBox_, *fiberBox_, *numberBox_, *operatorBox_, *origBox_, *termBox_, *typeBox_;
    QLineEdit *cable_, *fiber_, *operator_, *orig_, *term_;
    QSpinBox* startNumber_;
    QComboBox* fiberType_;
};

}  // namespace fv
