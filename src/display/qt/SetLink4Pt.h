#pragma once
// The four-point set-up dialog (template 191): "完成" turns the points into an event.

#include "display/qt/MarkerDialog.h"

namespace fv {

class CSetLink4Pt : public MarkerSetupDialog {
    Q_OBJECT
public:
    CSetLink4Pt(SendCommand send, QWidget* parent = nullptr);
};

}  // namespace fv
