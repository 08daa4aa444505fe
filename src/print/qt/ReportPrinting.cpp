/*
 * Puts report sheets on paged devices. paintReport scales a painter from hundredths of an inch to
 * device dots and draws each sheet of the planned run on its own page. printReport narrows that to
 * a printer's page range. writeReportPdf points the same painting at a PDF writer over a
 * QSaveFile, so the target is replaced only when both the drawing and the commit succeed.
 */
#include "print/qt/ReportPrinting.h"

#include "document/CQUARLODoc.h"
#include "platform/QtPrompts.h"
#include "print/ReportRun.h"
#include "print/qt/ReportCanvas.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>

namespace fv {
namespace {

// Divides the device's dots per inch into the painter's scale: at 600 dpi one report unit is 6
// dots.
constexpr double kUnitsPerInch = 100.0;  // the report is laid out in hundredths of an inch
constexpr int kPdfResolution = 600;      // dots per inch of the PDF's coordinates

}  // namespace

// This overload sets only size and orientation; the printer overload below also turns full-page
// mode off.
void setUpReportPage(QPagedPaintDevice& device) {
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(QPageLayout::Portrait);
}

void setUpReportPage(QPrinter& printer) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(false);  // the origin at the printable area's corner
}

// When the painter cannot begin on the device, nothing is drawn and the result is -1.
int paintReport(CQUARLODoc& doc, PrintState& state, QPagedPaintDevice& device, int first, int last) {
    QPainter painter;
    if (!painter.begin(&device)) return -1;
    const double sx = device.logicalDpiX() / kUnitsPerInch, sy = device.logicalDpiY() / kUnitsPerInch;
    painter.scale(sx, sy);
    // Device size in dots divided back by the scale gives the printable area in report units: 4800
    // dots at 600 dpi is 800 units, eight inches.
    const Rect printable{0, 0, int(device.width() / sx), int(device.height() / sy)};
    ReportCanvas canvas(painter, printable.right, printable.bottom);
    // Clamped to the sheets the run has; when from exceeds to, the loop draws nothing.
    const int from = std::max(first, 1), to = std::min(last, sheetCount(state, doc.report));
    for (int s = from; s <= to; ++s) {
        // The device already stands on its first page, so a new page is started only between
        // sheets.
        if (s > from) device.newPage();
        drawSheet(doc, state, canvas, s, printable);
    }
    painter.end();
    // For first 3 and last 5 with 4 sheets, sheets 3..4 are drawn and 2 is returned.
    return std::max(to - from + 1, 0);
}

int printReport(CQUARLODoc& doc, PrintState& state, QPrinter& printer) {
    // Only an explicit page range with a positive first page narrows the run; otherwise every
    // sheet is painted.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        return paintReport(doc, state, printer, printer.fromPage(), printer.toPage());
    return paintReport(doc, state, printer);
}

bool writeReportPdf(CQUARLODoc& doc, PrintState& state, const std::string& path, std::string& error) {
    QSaveFile file(toQString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = path + ": " + toStdString(file.errorString());
        return false;
    }
    int sheets = -1;
    {
        QPdfWriter writer(&file);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Fibrovue"));
        // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
        // title.
        writer.setTitle(toQString(path.substr(path.rfind('/') + 1)));
        // Zero margins make the painted area the whole A4 page.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        setUpReportPage(writer);
        sheets = paintReport(doc, state, writer);
    }  // the writer finishes the file here
    // Only -1 cancels; a run with no sheets still commits its file.
    if (sheets < 0) {
        // Cancelling makes the save file drop its temporary copy, so the target keeps its old
        // contents.
        file.cancelWriting();
        error = path + ": the PDF could not be drawn";
        return false;
    }
    if (!file.commit()) {
        error = path + ": " + toStdString(file.errorString());
        return false;
    }
    return true;
}

}  // namespace fv
