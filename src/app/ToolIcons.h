#pragma once
// The toolbar's icons: small drawings of our own, one per command.

#include <QIcon>

namespace fv {
QIcon toolIcon(int commandId);
// The program's own icon (main window, About box): a trace falling across a grid.
QIcon appIcon();
}
