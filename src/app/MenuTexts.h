#pragma once
// The texts of the main window's menus: each menu's title, each command's item text and its
// status-bar prompt with its tool tip, in both languages. The functions answer in the
// language the text table shows.

#include "document/TextTable.h"

namespace fv {

// The menus and submenus of the main window; the Frame ones are shown while no child
// window is active.
enum class MenuTitle { File, Print, Edit, View, Language, Window, Help, Recent, FrameFile, FrameRecent, FrameView, FrameHelp };

const char* menuTitleText(MenuTitle menu);
// The item text of a command ("&" marks its key, a tab its accelerator), or nullptr when
// the command has no menu item.
const char* menuItemText(int commandId);
// The status-bar prompt and the tool tip of a command as "prompt\ntip" (only a prompt when
// both are the same), or nullptr when the command has none.
const char* commandPromptText(int commandId);

}  // namespace fv
