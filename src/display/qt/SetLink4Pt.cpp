#include "display/qt/SetLink4Pt.h"

#include "document/DocumentCommands.h"

namespace fv {

// The dialog stays open after "完成": the finish hides it when the event was taken, and a
// refused finish leaves it up so that the user can move the points or cancel.
CSetLink4Pt::CSetLink4Pt(SendCommand send, QWidget* parent)
    : MarkerSetupDialog(191, 107, 1082, 108, 109, kCmdFourPointDone, false, std::move(send), parent) {
    setObjectName("CSetLink4Pt");
}

}  // namespace fv
