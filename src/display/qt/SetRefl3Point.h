#pragma once
// The three-point set-up dialog (template 188): "下一步>>" goes on to the four-point stage.

#include "display/qt/MarkerDialog.h"

namespace fv {

class CSetRefl3Point : public MarkerSetupDialog {
    Q_OBJECT
public:
    CSetRefl3Point(SendCommand send, QWidget* parent = nullptr);
};

}  // namespace fv
