/*
 * Builds a PDF report of trace files from the command line. Arguments are read first: each switch
 * overrides one report section flag loaded from the settings, the first plain argument is the
 * output path, and every later one is an input file. Qt is then started headless. The document is
 * made with prompts that print to standard error, and it plans the inputs in name order into a
 * PrintState that the PDF writer draws from. The exit status comes from the usage checks, the
 * planning and writing results, and how many messages the run printed.
 */
#include "ReportCommand.h"

#include "document/CQUARLODoc.h"
#include "document/Settings.h"
#include "document/TextTable.h"
#include "print/ReportRun.h"
#include "print/qt/ReportPrinting.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace fv::cli {
namespace {

// 0 means every file printed, 1 a failed run or a skipped file, and 2 a usage error.
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

// Messages of the run go to standard error as "caption: text".
class ReportPrompts : public Prompts {
public:
    // Counts printed messages; cmdReport treats any message as a failure in its exit status.
    int messages = 0;
    PromptAnswer message(std::string_view text, std::string_view caption, PromptButtons) override {
        ++messages;
        std::cerr << caption << ": " << text << "\n";
        return PromptAnswer::Ok;
    }
    // A batch run opens no dialogs, so every choice comes back empty.
    std::vector<std::string> chooseOpenFiles(std::string_view, const std::vector<FileFilter>&, bool) override {
        return {};
    }
    std::string chooseSavePath(std::string_view, std::string_view, const std::vector<FileFilter>&) override {
        return {};
    }
    std::string chooseFolder(std::string_view) override { return {}; }
};

int usage(const std::string& problem) {
    std::cerr << "fibrovue-cli report: " << problem << "\n" << kReportHelp;
    return kExitUsage;
}

struct Switch {
    const char* name;
    int32_t ReportFlags::*flag;
    int32_t value;
};
// Switches are applied in argument order, so a later one overrides an earlier one: "--compact
// --normal" ends with reportCompact 0.
constexpr Switch kSwitches[] = {
    {"--compact", &ReportFlags::reportCompact, 1},       {"--normal", &ReportFlags::reportCompact, 0},
    {"--no-fileinfo", &ReportFlags::reportFileInfo, 0},  {"--no-traceinfo", &ReportFlags::reportTraceInfo, 0},
    {"--no-trace", &ReportFlags::reportTrace, 0},        {"--no-grid", &ReportFlags::reportGrid, 0},
    {"--no-markers", &ReportFlags::reportMarker, 0},     {"--no-markerinfo", &ReportFlags::reportMarkerInfo, 0},
    {"--no-events", &ReportFlags::reportEvent, 0},
};

}  // namespace

int cmdReport(const std::vector<std::string>& args, int argc, char** argv) {
    std::string out;
    std::vector<std::string> files;
    ReportFlags flags = loadSettings().report;
    for (const std::string& a : args) {
        // Only arguments starting with "--" are switches; a single-dash argument is taken as a
        // path.
        if (a.rfind("--", 0) == 0) {
            const Switch* s = nullptr;
            for (const Switch& candidate : kSwitches)
                if (a == candidate.name) s = &candidate;
            if (!s) return usage("unknown option " + a);
            // Writes the switch's value into the ReportFlags field that its member pointer names.
            flags.*(s->flag) = s->value;
        } else if (out.empty()) {
            out = a;
        } else {
            files.push_back(a);
        }
    }
    if (out.empty() || files.empty()) return usage("needs OUT.pdf and at least one FILE");

    // Pages are drawn with the platform's fonts but never shown.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    ReportPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc = CQUARLODoc::create(prompts);
    doc->report = flags;
    PrintState state;
    // A name-sorted copy of the inputs is planned, matching the order batch printing uses.
    if (!planFiles(*doc, state, sortedByName(files))) return kExitFailed;
    // Reported through the prompts, so the message count also marks the run as failed.
    if (state.pageCount() == 0) {
        prompts.message(textOf(kTextReportNoPages), out, PromptButtons::Ok);
        return kExitFailed;
    }
    std::string error;
    if (!writeReportPdf(*doc, state, out, error)) {
        std::cerr << "fibrovue-cli report: " << error << "\n";
        return kExitFailed;
    }
    std::printf("%s: %d report pages of %zu files on %d sheets\n", out.c_str(), state.pageCount(),
                state.fileList.size(), sheetCount(state, doc->report));
    // The PDF was written, but a skipped file still makes the exit status 1.
    return prompts.messages == 0 ? kExitOk : kExitFailed;  // a file was skipped
}

}  // namespace fv::cli
