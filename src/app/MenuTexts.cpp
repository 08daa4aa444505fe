/*
 * Holds the two-language texts of menu titles, items and status prompts, and looks them up by
 * title or command id; each lookup is a linear scan that returns the column pick chooses. Item
 * lookups try the text-table entries first and then kItems, so a shared text comes from one place.
 * A prompt is "status\ntip" or a single text for both, and the main window splits it. An unknown
 * title gives an empty string; an unknown item or prompt gives a null pointer.
 */
#include "app/MenuTexts.h"

#include "document/DocumentCommands.h"

namespace fv {

namespace {

// Chinese first, then English, the order in which chosen hands them to pick.
struct Bilingual {
    const char* chinese;
    const char* english;
};

struct MenuTitleText {
    MenuTitle menu;
    Bilingual text;
};

// The frame's own menus carry English titles in both languages, as they always have.
constexpr MenuTitleText kMenuTitles[] = {
    {MenuTitle::File, {"文件(&F)", "&File"}},
    {MenuTitle::Print, {"打印", "&Print"}},
    {MenuTitle::Edit, {"编辑(&E)", "&Edit"}},
    {MenuTitle::View, {"查看(&V)", "&View"}},
    {MenuTitle::Language, {"语言(&L)", "&Language"}},
    {MenuTitle::Window, {"窗口(&W)", "&Window"}},
    {MenuTitle::Help, {"帮助(&H)", "&Help"}},
    {MenuTitle::Recent, {"最近文件", "Recent Files"}},
    {MenuTitle::FrameFile, {"File(&F)", "&File"}},
    {MenuTitle::FrameRecent, {"Recent File", "Recent Files"}},
    {MenuTitle::FrameView, {"view(&V)", "&View"}},
    {MenuTitle::FrameHelp, {"Help(&H)", "&Help"}},
};

// Used by both kItems and kPrompts; an item text may carry a tab-separated shortcut.
struct CommandText {
    int id;
    Bilingual text;
};

// The language items name each language in itself, whichever is shown.
constexpr CommandText kItems[] = {
    {kCmdOpen, {"打开(&O)...\tCtrl+O", "&Open...\tCtrl+O"}},
    {kCmdClose, {"关闭当前文件(&C)", "&Close Current File"}},
    {kCmdCloseAll, {"关闭全部文件", "Close All Files"}},
    {kCmdSave, {"保存(&S)\tCtrl+S", "&Save\tCtrl+S"}},
    {kCmdSaveAs, {"另存为(&A)...", "Save &As..."}},
    {kCmdExit, {"退出(&X)", "E&xit"}},
    {kCmdPrint, {"打印", "Print"}},
    {kCmdPrintPreview, {"打印预览(&V)", "Print Pre&view"}},
    {kCmdBatchPrint, {"批量文件打印", "Print Batch Files"}},
    {kCmdBatchPrintPreview, {"批量文件打印预览", "Preview Batch Files"}},
    {kCmdReportOptions, {"设置打印报告选项", "Report Options"}},
    {kCmdPrintSetup, {"打印机设置(&R)...", "P&rinter Setup..."}},
    {kCmdEditFileInfo, {"修改文件信息", "Edit File Information"}},
    {kCmdBatchEditFileInfo, {"批量文件修改", "Edit Batch Files"}},
    {kCmdZoomOut, {"缩小轨迹", "Zoom Out"}},
    {kCmdShowWholeTrace, {"显示整个轨迹", "Show Whole Trace"}},
    {kCmdClearCurrentOffset, {"清除当前文件垂直偏移", "Clear Current File's Offset"}},
    {kCmdClearAllOffsets, {"清除全部文件垂直偏移", "Clear All Files' Offsets"}},
    {kCmdLengthUnit, {"长度单位", "Length Units"}},
    {kCmdLanguageChinese, {"中文", "中文"}},
    {kCmdLanguageEnglish, {"English", "English"}},
    {kCmdTile, {"平铺(&T)", "&Tile"}},
    {kCmdAbout, {"关于Fibrovue(&A)...", "&About Fibrovue..."}},
    {kCmdFilePrint, {"打印", "Print"}},
    {kCmdFilePrintPreview, {"打印预览", "Print Preview"}},
    {kCmdNew, {"New", "New"}},
    {kCmdToolBar, {"Tool Bar", "Tool Bar"}},
    {kCmdStatusBar, {"Status bar", "Status Bar"}},
    {kCmdThreePointDone, {"3PT ok refl", "3-Point Set-up Done"}},
    {kCmdFourPointDone, {"4PT SET OK", "4-Point Set-up Done"}},
    {kCmdFourPointCancel, {"SET 4PT CANCEL", "Cancel 4-Point Set-up"}},
};

// Items whose texts the text table holds, since other windows show them too.
struct TableItem {
    int id;
    TextId text;
};
// menuItemText checks these before kItems, so these ids take their item text from textOf in the
// shown language.
constexpr TableItem kTableItems[] = {
    {kCmdExportPdf, kTextExportPdf},
    {kCmdUpload, kTextUploadMenuItem},
    {kCmdUsbLinkTest, kTextUsbLinkTestMenuItem},
};

// Each prompt is the status-bar text, then optionally a newline and the tool tip: "Move markers A
// and B together\nLock A-B Markers" gives the tip "Lock A-B Markers". The recent-file entry has no
// newline, so its one text serves both.
constexpr CommandText kPrompts[] = {
    {kCmdShowWholeTrace, {"显示整个轨迹\n显示整个轨迹", "Show the whole trace\nShow Whole Trace"}},
    {kCmdInsertionLossMarkers,
     {"分析插入损耗，激活辅助标识\n分析插入损耗", "Measure the insertion loss with the auxiliary markers\nInsertion Loss"}},
    {kCmdReflectanceMarkers,
     {"分析反射损耗，激活辅助标识\n分析反射损耗", "Measure the reflectance with the auxiliary markers\nReflectance"}},
    {kCmdCloseAll, {"关闭全部文件", "Close all files"}},
    {kCmdLockMarkers, {"锁定A B 标尺\n锁定AB标尺", "Move markers A and B together\nLock A-B Markers"}},
    {kCmdZoomOut, {"缩小一级\n缩小", "Zoom out one step\nZoom Out"}},
    {kCmdAddNonReflectiveEvent, {"添加非反射事件", "Add a non-reflective event"}},
    {kCmdAddReflectiveEvent, {"添加反射事件", "Add a reflective event"}},
    {kCmdScanTrace, {"scan the trace file", "Scan the trace for events"}},
    {kCmdLengthUnit, {"长度单位", "Choose the length unit"}},
    {kCmdClearCurrentOffset,
     {"清除轨迹垂直偏移\n清除当前曲线垂直偏移", "Clear the current trace's vertical offset\nClear Current Offset"}},
    {kCmdUpload, {"上传文件", "Upload files from the instrument"}},
    {kCmdEditFileInfo, {"编辑文件特定信息\n编辑信息", "Edit the file's descriptive information\nEdit Information"}},
    {kCmdBatchEditFileInfo, {"批量文件修改", "Edit the information of many files"}},
    {kCmdBatchPrint, {"批量文件打印", "Print many files"}},
    {kCmdBatchPrintPreview, {"批量文件打印预览", "Preview the printing of many files"}},
    {kCmdReportOptions, {"打印选项\n设置打印报告选项", "Choose what the report prints\nReport Options"}},
    {kCmdPrint, {"打印\n打印", "Print the report\nPrint"}},
    {kCmdPrintPreview, {"打印预览\n打印预览", "Preview the report\nPrint Preview"}},
    {kCmdExportPdf, {"把报告写成 PDF 文件\n导出 PDF", "Write the report as a PDF file\nExport PDF"}},
    {kCmdClearAllOffsets, {"清除全部曲线垂直偏移\n清除全部曲线垂直偏移", "Clear the vertical offsets of all traces\nClear All Offsets"}},
    {kCmdLanguageChinese, {"以中文显示程序的文字", "Show the program's texts in Chinese"}},
    {kCmdLanguageEnglish, {"以英文显示程序的文字", "Show the program's texts in English"}},
    {kCmdOpen, {"Open file\nOpen file", "Open trace files\nOpen"}},
    {kCmdRecentFile, {"Recent files", "Recent files"}},
};

// Every lookup goes through here, so the language shown at the moment of the call decides the
// text; asking again after a switch gives the new column.
const char* chosen(const Bilingual& b) { return pick(b.chinese, b.english); }

// Serves kItems and kPrompts alike; the first entry with a matching id wins, so a later entry with
// the same id is never returned.
template <class Table>
const char* find(const Table& table, int id) {
    for (const CommandText& c : table)
        if (c.id == id) return chosen(c.text);
    // A null result makes the main window fall back: a missing prompt to the item text, a missing
    // item to the tip.
    return nullptr;
}

}  // namespace

const char* menuTitleText(MenuTitle menu) {
    for (const MenuTitleText& m : kMenuTitles)
        if (m.menu == menu) return chosen(m.text);
    // An unlisted title gives an empty string, never a null pointer.
    return "";
}

// kCmdUpload, for example, is in kTableItems, so its item text is textOf(kTextUploadMenuItem),
// while its prompt still comes from kPrompts.
const char* menuItemText(int commandId) {
    for (const TableItem& t : kTableItems)
        if (t.id == commandId) return textOf(t.text);
    return find(kItems, commandId);
}

// Null for commands without a prompt, such as kCmdSave.
const char* commandPromptText(int commandId) { return find(kPrompts, commandId); }

}  // namespace fv
