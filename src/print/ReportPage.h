#pragma once
// One report page drawn on a Canvas in hundredths of an inch: the header, and on a file's
// first page its name, file information, trace parameters, graph and marker readings, then
// the event rows the page holds. Sections do not shrink: what reaches the bottom is cut off.

#include "document/Settings.h"
#include "document/TraceRecords.h"
#include "platform/Canvas.h"
#include "print/ReportPlan.h"

#include <string>

namespace fv {

// The report's fonts: Arial with a character cell 16 high (8 compact), an em of 14 (7).
Font reportFont(bool compact);
Font reportTitleFont(bool compact);

struct ReportPageInput {
    TraceSlot& trace;          // the slot printed, its printMarkerA, printMarkerB and printActiveMarker set
    const ReportFlags& flags;
    int lengthUnit = 0;
    PageEntry entry;
    int pageNumber = 1;        // from 1 across the whole run
    int lineGap = 6;
    int rowsPerPage = 44;
};

// Draws the sections in page order. Also usable section by section, for the tests.
class ReportPage {
public:
    // `area` is the report area (or a compact quadrant) on the canvas.
    ReportPage(Canvas& canvas, const Rect& area, const ReportPageInput& input);

    void draw();
    void drawHeader();
    void drawFileBlock();
    void drawFileInfo();
    void drawTraceParameters();
    void drawTraceGraph();
    void drawMarkerReadings();
    void drawEventSection();

    int y() const { return y_; }  // the running position, from the area's top
    Rect graphBox() const { return box_; }  // on the canvas, once the graph is drawn

private:
    int W() const { return area_.width(); }
    Point at(int x, int y) const { return {area_.left + x, area_.top + y}; }
    void text(int x, const std::string& s);
    void textRight(int right, const std::string& s);
    void textCentred(int left, int width, const std::string& s);
    void lineStep() { y_ += input_.lineGap + canvas_.textHeight(); }
    void rule(int penWidth = 1);
    void drawMarkers(int n);
    void drawGraphSymbols(int n);

    Canvas& canvas_;
    Rect area_;
    ReportPageInput input_;
    bool compact_;
    int y_ = 0;
    Rect box_;
};

// The report's event symbols, drawn with the current pen below the reference point.
enum class ReportSymbol { Start, End, Reflective, Loss, Gain };
ReportSymbol reportSymbolOf(const TraceEvent& event);
void drawReportSymbol(Canvas& canvas, ReportSymbol symbol, Point ref, bool compact);

// The scale line above the report's graph, for a graph of kmPerDiv and dbPerDiv.
std::string reportScaleText(int lengthUnit, double kmPerDiv, double dbPerDiv);

// The first `limit` GBK bytes of a file's string field as UTF-8, never splitting a character.
std::string fieldPrefixText(const char* field, size_t fieldSize, size_t limit);

}  // namespace fv
