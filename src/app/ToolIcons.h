#pragma once
// The toolbar's icons: one line drawing of our own per command (resources/icons), in one
// style and palette, drawn on a 24-pixel grid so that they read at 16, 24 and 32 pixels.
// Where the desktop's icon theme has the standard action, its icon is used and ours is
// the fallback.

#include <QIcon>
#include <QString>
#include <span>

namespace fv {

struct ToolIconEntry {
    int commandId;
    const char* file;       // our drawing, in the resources
    const char* themeName;  // the freedesktop name of the standard action, or nullptr
};
// Every toolbar command that has a picture.
std::span<const ToolIconEntry> toolIconEntries();

// The toolbar buttons that have no handler: shown as disabled blanks.
bool isToolbarPlaceholder(int commandId);

// Our drawing of a command, as a resource path; empty when it has none.
QString toolIconFile(int commandId);
// The command's toolbar icon: the theme's where it has one, else ours; null for a placeholder.
QIcon toolIcon(int commandId);

// The program's own icon (main window, About box, desktop file): a trace falling across a grid.
QString appIconFile();
QIcon appIcon();

}  // namespace fv
