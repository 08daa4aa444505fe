/*
 * Runs the report commands: printing and previewing the current trace or a batch, the options
 * dialog, printer setup and PDF export. Each print path first plans pages into state_ through
 * planCurrentTrace or planBatch. run or exportPdf then checks that the plan has pages before
 * printReport or writeReportPdf draws it. The dialogs are reached through the function members set
 * in the constructor. The QPrinter is made once and kept, so a printer chosen in setup stays for
 * later prints.
 */
#include "print/qt/ReportCommands.h"

#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/TextTable.h"
#include "platform/QtPrompts.h"
#include "print/ReportOptions.h"
#include "print/ReportRun.h"
#include "print/qt/PrintOptionSet.h"
#include "print/qt/ReportPrinting.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>

namespace fv {
namespace {

bool endsWithPdf(const std::string& path) {
    // Compares the last four characters ignoring ASCII case, so ".PDF" also counts.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".pdf";
}

std::string pdfNameFor(const std::string& tracePath) {
    // With no slash, rfind gives npos and npos + 1 wraps to 0, keeping the whole path. For
    // example, "/d/a.sor" gives "a.pdf", and an empty path gives "report.pdf".
    std::string name = tracePath.substr(tracePath.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    // dot > 0 keeps a name that only starts with a dot.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return (name.empty() || name == "space" ? std::string("report") : name) + ".pdf";
}

}  // namespace

ReportCommands::ReportCommands(CQUARLODoc& doc, QWidget* parent)
    : doc_(doc), parent_(parent) {
    askPrint = [this](QPrinter& p) {
        QPrintDialog dlg(&p, parent_);
        // The highest page offered is the sheet count, at least 1 so the range stays valid for an
        // empty plan.
        dlg.setMinMax(1, std::max(sheetCount(state_, doc_.report), 1));
        return dlg.exec() == QDialog::Accepted;
    };
    showPreview = [this](QPrinter& p, const std::function<void(QPrinter*)>& paint) {
        QPrintPreviewDialog dlg(&p, parent_);
        // The preview calls paint each time it renders, so the pages are drawn again from state_.
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, paint);
        dlg.exec();
    };
    askPrinterSetup = [this](QPrinter& p) {
        QPrintDialog dlg(&p, parent_);
        // Setup only chooses the printer, so no page range is offered.
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dlg.exec();
    };
    askOptions = [this](ReportFlags& f) { return CPrintOptionSet::ask(f, parent_); };
    askSource = [this](bool offerCurrent, bool currentAvailable) {
        return CSelectBatchFileSource::ask(parent_, offerCurrent, currentAvailable);
    };
}

ReportCommands::~ReportCommands() = default;

QPrinter& ReportCommands::printer() {
    // Made on first use: a printer asks the print system for its default printer, which
    // start-up need not wait for.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        setUpReportPage(*printer_);
    }
    return *printer_;
}

bool ReportCommands::handlesCommand(int id) const {
    switch (id) {
    case kCmdPrint: case kCmdFilePrint: case kCmdPrintPreview: case kCmdFilePrintPreview:
    case kCmdBatchPrint: case kCmdBatchPrintPreview: case kCmdReportOptions: case kCmdPrintSetup:
    case kCmdExportPdf: return true;
    default: return false;
    }
}

std::optional<bool> ReportCommands::commandEnabled(int id) const {
    switch (id) {
    // Other commands return no value here, leaving their enabled state to the caller.
    case kCmdPrint: case kCmdFilePrint: case kCmdPrintPreview: case kCmdFilePrintPreview: return doc_.openCount > 0;
    default: return std::nullopt;
    }
}

bool ReportCommands::runCommand(int id) {
    switch (id) {
    case kCmdPrint: case kCmdFilePrint: printCurrent(false); return true;
    case kCmdPrintPreview: case kCmdFilePrintPreview: printCurrent(true); return true;
    case kCmdBatchPrint: printBatch(false); return true;
    case kCmdBatchPrintPreview: printBatch(true); return true;
    case kCmdReportOptions: chooseReportOptions(doc_, askOptions); return true;
    case kCmdPrintSetup: askPrinterSetup(printer()); return true;
    case kCmdExportPdf: exportPdf(); return true;
    default: return false;
    }
}

void ReportCommands::printCurrent(bool preview) {
    if (planCurrentTrace(doc_, state_)) run(preview);
}

void ReportCommands::printBatch(bool preview) {
    // A batch is never offered the current trace.
    const std::optional<ReportSource> source = askSource(false, false);
    if (!source) return;
    const BatchSource from = *source == ReportSource::OpenFiles ? BatchSource::OpenFiles : BatchSource::FileSystem;
    if (planBatch(doc_, state_, from)) run(preview);
}

bool ReportCommands::hasPages() {
    // An empty plan, such as one where every batch file was skipped, ends with a message instead
    // of blank output.
    if (state_.pageCount() > 0) return true;
    doc_.prompts().message(textOf(kTextReportNoPages), textOf(137));
    return false;
}

void ReportCommands::run(bool preview) {
    if (!hasPages()) return;
    QPrinter& p = printer();
    // The page setup is reapplied on each run, since an earlier dialog may have changed the
    // printer's page.
    setUpReportPage(p);
    if (preview) {
        showPreview(p, [this](QPrinter* device) { printReport(doc_, state_, *device); });
        return;
    }
    if (!askPrint(p)) return;
    setUpReportPage(p);  // whatever the dialog chose, reports are A4 portrait
    printReport(doc_, state_, p);
}

void ReportCommands::exportPdf() {
    const std::optional<ReportSource> source = askSource(true, doc_.openCount > 0);
    if (!source) return;
    int planned = 0;
    if (*source == ReportSource::CurrentTrace)
        planned = planCurrentTrace(doc_, state_);
    else
        planned = planBatch(doc_, state_,
                            *source == ReportSource::OpenFiles ? BatchSource::OpenFiles : BatchSource::FileSystem);
    // A refused plan has already shown its message; an empty one gets its message from hasPages.
    if (!planned || !hasPages()) return;
    // Batch exports start from an empty path, so the suggested name is report.pdf.
    const std::string initial = pdfNameFor(*source == ReportSource::CurrentTrace ? doc_.currentTrace().path : "");
    std::string path = doc_.prompts().chooseSavePath(textOf(kTextExportPdf), initial, {{"PDF (*.pdf)", "*.pdf"}});
    if (path.empty()) return;
    // The extension is added when the chosen name lacks it in any letter case.
    if (!endsWithPdf(path)) path += ".pdf";
    std::string error;
    if (!writeReportPdf(doc_, state_, path, error))
        doc_.prompts().message(std::string(textOf(kTextPdfWriteFailed)) + "\n" + error, textOf(137));
}

}  // namespace fv
