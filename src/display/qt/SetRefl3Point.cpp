/*
 * Three-point marker dialog: its OK button hides it and sends kCmdThreePointDone.
 */
#include "display/qt/SetRefl3Point.h"

#include "document/DocumentCommands.h"

namespace fv {

CSetRefl3Point::CSetRefl3Point(SendCommand send, QWidget* parent)
    : MarkerSetupDialog(188, 104, 1083, 105, 106, kCmdThreePointDone, true, std::move(send), parent) {
    setObjectName("CSetRefl3Point");
}

}  // namespace fv
