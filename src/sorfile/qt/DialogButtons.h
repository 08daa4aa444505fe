#pragma once
// The OK (1) and Cancel (2) buttons of the file-information dialogs, right-aligned in a row
// that a dialog may start with buttons of its own.

class QDialog;
class QHBoxLayout;

namespace fv {

QHBoxLayout* okCancelRow(QDialog* dialog, QHBoxLayout* row);

}  // namespace fv
