#pragma once
// The report commands in the command route: print and preview of the current trace, batch
// print and preview, the print options, printer set-up and the PDF export. Whichever child
// window is active, they reach this target. The dialogs are replaceable, for the tests.

#include "platform/CommandRouter.h"
#include "print/ReportPlan.h"
#include "print/qt/SelectBatchFileSource.h"

#include <QPrinter>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace fv {

class CQUARLODoc;
struct ReportFlags;

class ReportCommands : public CommandTarget {
public:
    ReportCommands(CQUARLODoc& doc, QWidget* parent);
    ~ReportCommands() override;

    bool runCommand(int id) override;
    bool handlesCommand(int id) const override;
    std::optional<bool> commandEnabled(int id) const override;

    PrintState& state() { return state_; }
    QPrinter& printer();

    // The platform's print dialog; true to print.
    std::function<bool(QPrinter&)> askPrint;
    // The preview, which calls `paint` whenever it needs the pages.
    std::function<void(QPrinter&, const std::function<void(QPrinter*)>& paint)> showPreview;
    std::function<void(QPrinter&)> askPrinterSetup;
    std::function<bool(ReportFlags&)> askOptions;
    std::function<std::optional<ReportSource>(bool offerCurrent, bool currentAvailable)> askSource;

private:
    void printCurrent(bool preview);
    void printBatch(bool preview);
    void exportPdf();
    // Starts the print or preview of the planned run; a run without pages is only told.
    void run(bool preview);
    bool hasPages();

    CQUARLODoc& doc_;
    QWidget* parent_;
    PrintState state_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace fv
