/*
 * Maps command ids to their toolbar pictures through one fixed table, searched front to back.
 * Icons are built from resource paths, so the resources are registered once, lazily, before the
 * first icon is made. toolIcon asks the desktop theme first and falls back to our drawing.
 * Placeholder commands have no table entry, so they get a null icon.
 */
#include "app/ToolIcons.h"

#include "document/DocumentCommands.h"

#include <algorithm>
#include <iterator>

// The resources live in the static Qt library: register them before the first look-up.
static void initIconResources() { Q_INIT_RESOURCE(resources); }

namespace fv {
namespace {

// entryOf returns the first entry with a matching id, so a repeated id would resolve to its
// earlier row. A nullptr themeName means our drawing is always used.
constexpr ToolIconEntry kToolIcons[] = {
    {kCmdOpen, "open", "document-open"},
    {kCmdClose, "close-file", nullptr},
    {kCmdSave, "save", "document-save"},
    {kCmdEditFileInfo, "edit-info", nullptr},
    {kCmdPrint, "print", "document-print"},
    {kCmdPrintPreview, "print-preview", "document-print-preview"},
    {kCmdReportOptions, "report-options", nullptr},
    {kCmdLockMarkers, "lock-markers", nullptr},
    {kCmdInsertionLossMarkers, "insertion-loss-markers", nullptr},
    {kCmdReflectanceMarkers, "reflectance-markers", nullptr},
    {kCmdZoomOut, "zoom-out", "zoom-out"},
    {kCmdShowWholeTrace, "whole-trace", nullptr},
    {kCmdClearCurrentOffset, "clear-offset", nullptr},
    {kCmdClearAllOffsets, "clear-all-offsets", nullptr},
    {kCmdAddNonReflectiveEvent, "add-nonreflective-event", nullptr},
    {kCmdAddReflectiveEvent, "add-reflective-event", nullptr},
    {kCmdScanTrace, "scan-trace", nullptr},
    {kCmdAbout, "about", "help-about"},
};

// These ids are absent from kToolIcons, so toolIconFile gives an empty string and toolIcon a null
// icon for them.
constexpr int kPlaceholders[] = {kCmdToolbarSpare1, kCmdToolbarSpare2, kCmdToolbarSpare3, kCmdToolbarSpare4};

const ToolIconEntry* entryOf(int id) {
    const auto it = std::find_if(std::begin(kToolIcons), std::end(kToolIcons),
                                 [id](const ToolIconEntry& e) { return e.commandId == id; });
    return it == std::end(kToolIcons) ? nullptr : &*it;
}

void ensureResources() {
    // A function-local static is initialised only once, so Q_INIT_RESOURCE runs once however many
    // icons are built.
    static const bool registered = (initIconResources(), true);
    (void)registered;
}

}  // namespace

std::span<const ToolIconEntry> toolIconEntries() { return kToolIcons; }

bool isToolbarPlaceholder(int id) { return std::ranges::find(kPlaceholders, id) != std::end(kPlaceholders); }

QString toolIconFile(int id) {
    const ToolIconEntry* e = entryOf(id);
    // For kCmdOpen this yields ":/icons/open.svg". Only a string is built here, so no resources
    // need registering.
    return e ? QStringLiteral(":/icons/%1.svg").arg(QLatin1String(e->file)) : QString();
}

QIcon toolIcon(int id) {
    const ToolIconEntry* e = entryOf(id);
    if (!e) return QIcon();
    ensureResources();
    QIcon ours(toolIconFile(id));
    // fromTheme returns `ours` when the theme lacks that name.
    return e->themeName ? QIcon::fromTheme(QLatin1String(e->themeName), ours) : ours;
}

QString appIconFile() { return QStringLiteral(":/fibrovue.svg"); }

QIcon appIcon() {
    ensureResources();
    return QIcon(appIconFile());
}

}  // namespace fv
