/*
 * Lays out one printed report page on a Canvas inside a given area, writing from top to bottom
 * with a running y_ that the section helpers read and advance. draw() always prints the header.
 * Page 0 of an entry may add the file name, the file and trace-parameter blocks, the trace graph
 * with its markers and symbols, and the marker readings, depending on the flags. Any page can then
 * carry its slice of the event table. Free helpers build the scale text, cut GBK fields and draw
 * the event symbols shared by the graph and the table.
 */
#include "print/ReportPage.h"

#include "analysis/MarkerMeasure.h"
#include "display/ColumnReducer.h"
#include "display/GraphPainter.h"
#include "display/GraphWindow.h"
#include "display/MarkerOverlay.h"
#include "document/EventTable.h"
#include "document/Formatters.h"
#include "document/GbkText.h"
#include "document/ParaRows.h"
#include "document/TextTable.h"
#include "document/TraceOrigin.h"
#include "sorfile/RangeFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace fv {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kReportTraceColour{0, 0, 128};
constexpr int kEmNormal = 14, kEmCompact = 7;
constexpr int kThinPen = 1, kThickPen = 2;
constexpr const char* kVersionText = "Version 5.02      ";
// Two labels closer than this text's width would overlap.
constexpr const char* kLabelSpanSample = "A 110.0033 km ";
// File information: labels, values, and how much of a value is printed.
constexpr int kFileLabelX = 1, kFileValueX = 116;
constexpr size_t kFileValueLimit = 40;
constexpr const char* kNoMeasurementTime = "                              ";  // 30 blanks
// The event table's printed columns: number, kind, location, reflectance, loss,
// attenuation, cumulative loss; halved on an area narrower than kNarrowArea.
constexpr int kPrintedColumns[] = {kColNumber, kColKind, kColLocation, kColReflectance,
                                   kColLoss, kColAttenuation, kColCumulative};
// Widths are in canvas units, in kPrintedColumns order; drawEventSection sums them to get each
// column's left edge.
constexpr int kPrintedWidths[] = {50, 100, 100, 100, 100, 120, 100};
// Below this area width every column gets half its width by integer division, so 50 becomes 25 and
// 120 becomes 60.
constexpr int kNarrowArea = 500;
constexpr int kLocationHeaderShift = 8;  // the location header starts left of its column
constexpr int kKindTextOffset = 16;      // the kind's text follows its symbol
// The graph: a third of the area high; its symbols stand this far above its bottom.
constexpr int kGraphFraction = 3;
constexpr int kGraphSymbolRise = 20, kGraphSymbolRiseCompact = 15;
constexpr int kStartSymbolShift = 2;    // event 0's symbol clears the graph's left frame
constexpr int kTitleThirds = 3;         // the marker readings use thirds of the width

// Whole units, saturating far outside any page and giving 0 for NaN.
int truncatedUnits(double v) { return truncatedPixel(v); }

// A non-finite value prints as dashes rather than as printf's inf or nan text.
std::string valueText(const char* fmt, double v) {
    if (!std::isfinite(v)) return "--.---";
    return format(fmt, v);
}

}  // namespace

// The body and title fonts share a size and differ only in weight: 400 is normal and 700 is bold.
Font reportFont(bool compact) { return Font{"Arial", compact ? kEmCompact : kEmNormal, 400}; }
Font reportTitleFont(bool compact) { return Font{"Arial", compact ? kEmCompact : kEmNormal, 700}; }

// Returns at most limit bytes of a fixed-size GBK field, stopping at the first NUL, without
// splitting a two-byte character. A byte of 0x81 or more starts a pair only when another byte
// follows inside the text, and a pair that would cross the limit is dropped whole. For example,
// with limit 3 over A, 0xB0 0xA1, 0xB0 0xA1, A brings the cut to 1 and the first pair to 3; the
// second pair would reach 5, so 3 bytes are converted.
std::string fieldPrefixText(const char* field, size_t fieldSize, size_t limit) {
    size_t n = 0;
    while (n < fieldSize && field[n]) ++n;
    size_t cut = 0;
    while (cut < n) {
        const size_t step = static_cast<unsigned char>(field[cut]) >= 0x81 && cut + 1 < n ? 2 : 1;
        if (cut + step > limit) break;
        cut += step;
    }
    return gbkToUtf8(std::string_view(field, cut));
}

std::string reportScaleText(int unit, double km, double db) {
    const char* div = textOf(1);
    if (unit == 1) {
        // Above 10000 ft the value is given in thousands with two decimals, and above 100000 ft
        // with one.
        const double f = km * kMilesPerKm * kFeetPerMile;
        if (f > 100000) return format("%1.1f kft / %s    %1.2f dB / %s", f / 1000, div, db, div);
        if (f > 10000) return format("%1.2f kft / %s    %1.2f dB/ %s", f / 1000, div, db, div);
        return format("%1.1f ft / %s    %1.2f dB / %s", f, div, db, div);
    }
    if (unit == 2) {
        const double m = km * kMilesPerKm;
        if (m > 10) return format("%d mi / %s   %1.2f dB /%s", truncatedUnits(m), div, db, div);
        return format("%1.4f mi / %s   %1.2f dB / %s", m, div, db, div);
    }
    if (km >= 5) return format("%d km / %s    %1.2f dB / %s", truncatedUnits(km), div, db, div);
    if (km >= 1) return format("%1.1f km / %s    %1.2f dB / %s", km, div, db, div);
    const double m = km * 1000;
    if (m >= 0.9) return format("%d m / %s    %1.2f dB / %s", truncatedUnits(m), div, db, div);
    return format("%1.1f m / %s    %1.2f dB / %s", m, div, db, div);
}

// An end type or the fibre-end flag outranks every other test, then start, then reflective. Any
// other event is a loss when its loss is zero or more and a gain otherwise.
ReportSymbol reportSymbolOf(const TraceEvent& e) {
    if (e.type == kEventEnd || e.endFlag == kEndFlagFibreEnd) return ReportSymbol::End;
    if (e.type == kEventStart) return ReportSymbol::Start;
    if (e.type == kEventReflective) return ReportSymbol::Reflective;
    return e.loss >= 0 ? ReportSymbol::Loss : ReportSymbol::Gain;
}

// Draws with whatever pen the canvas holds, with ref as the symbol's top. The compact sizes are
// smaller throughout.
void drawReportSymbol(Canvas& canvas, ReportSymbol symbol, Point ref, bool compact) {
    // Offsets below (down the page) and right of the reference point.
    auto p = [&](int dx, int dy) { return Point{ref.x + dx, ref.y + dy}; };
    const int stem = compact ? 9 : 13;
    const int bar = compact ? 5 : 7;
    switch (symbol) {
    case ReportSymbol::Start:
    case ReportSymbol::End: {
        // At normal size the stem runs from ref.y+1 to ref.y+13, with a 5-unit bar at ref.y+7
        // pointing right for Start and left for End.
        const int side = symbol == ReportSymbol::Start ? 5 : -5;
        canvas.drawLine(p(0, stem), p(0, 1));
        canvas.drawLine(p(0, bar), p(side, bar));
        return;
    }
    case ReportSymbol::Reflective: {
        const Point normal[] = {p(-3, 9), p(0, 9), p(0, 2), p(3, 2), p(3, 12), p(6, 12)};
        const Point small[] = {p(-3, 7), p(0, 7), p(0, 2), p(3, 2), p(3, 10), p(6, 10)};
        canvas.drawPolyline(compact ? std::span<const Point>(small) : std::span<const Point>(normal));
        return;
    }
    case ReportSymbol::Loss:
    case ReportSymbol::Gain: {
        // A loss steps down the page after the event, a gain up.
        const int w = compact ? 3 : 5, wRight = compact ? 4 : 5;
        int before = compact ? 3 : 7, after = compact ? 6 : 10;
        // Swapping the heights mirrors the step. A normal loss goes from 7 down to 10 after the
        // event, and a gain from 10 up to 7.
        if (symbol == ReportSymbol::Gain) std::swap(before, after);
        const Point pts[] = {p(-w, before), p(0, before), p(0, after), p(wRight, after)};
        canvas.drawPolyline(pts);
        return;
    }
    }
}

ReportPage::ReportPage(Canvas& canvas, const Rect& area, const ReportPageInput& input)
    : canvas_(canvas), area_(area), input_(input), compact_(input.flags.reportCompact != 0) {}

void ReportPage::text(int x, const std::string& s) {
    const Point p = at(x, y_);
    canvas_.drawText(p.x, p.y, s);
}

// Right-aligns by measuring with the current font, so the font must be set before the call.
void ReportPage::textRight(int right, const std::string& s) { text(right - canvas_.textWidth(s), s); }

// The halving is integer; text wider than width starts left of left.
void ReportPage::textCentred(int left, int width, const std::string& s) {
    text(left + (width - canvas_.textWidth(s)) / 2, s);
}

// The solid black pen stays set on the canvas after the rule is drawn, so later lines inherit it
// unless they set their own.
void ReportPage::rule(int penWidth) {
    canvas_.setPen(Pen{kBlack, penWidth, PenStyle::Solid});
    canvas_.drawLine(at(0, y_), at(W(), y_));
}

// The order matters because each block starts at the y_ the previous block left. The marker
// readings need the trace flag as well as their own flag.
void ReportPage::draw() {
    drawHeader();
    const ReportFlags& f = input_.flags;
    if (input_.entry.page == 0) {
        drawFileBlock();
        if (f.reportTrace) {
            drawTraceGraph();
            if (f.reportMarkerInfo) drawMarkerReadings();
        }
    }
    if (f.reportEvent) drawEventSection();
}

// Resets y_ to 1, so each page's layout starts here and draw() must call this first. The bold
// title is centred, and the version and page number are right-aligned on the same line.
void ReportPage::drawHeader() {
    canvas_.setTextColour(kBlack);
    canvas_.setTextBackground(kWhite, false);
    y_ = 1;
    rule(kThickPen);
    y_ += input_.lineGap;
    canvas_.setFont(reportTitleFont(compact_));
    textCentred(0, W(), textOf(0));
    canvas_.setFont(reportFont(compact_));
    textRight(W(), format("%s%s %d", kVersionText, textOf(4), input_.pageNumber));
    lineStep();
    rule(kThickPen);
    y_ += input_.lineGap;
}

// Only the part after the last '/' is printed, and a path with no slash prints whole. Backslashes
// are not treated as separators.
void ReportPage::drawFileBlock() {
    const std::string& path = input_.trace.path;
    const size_t slash = path.rfind('/');
    canvas_.setFont(reportFont(compact_));
    textCentred(0, W(), slash == std::string::npos ? path : path.substr(slash + 1));
    y_ += canvas_.textHeight();
    rule();
    y_ += input_.lineGap;
    if (input_.flags.reportFileInfo) drawFileInfo();
    if (input_.flags.reportTraceInfo) drawTraceParameters();
}

// t is a non-const reference: a stored time of 9 or less is zeroed in the trace itself, not only
// on the page.
void ReportPage::drawFileInfo() {
    TraceSlot& t = input_.trace;
    const GenParams& g = t.gen;
    auto value = [](const char* field, size_t size) { return fieldPrefixText(field, size, kFileValueLimit); };
    auto labelled = [&](TextId label, const std::string& v) {
        text(kFileLabelX, std::string(textOf(label)) + ": ");
        text(kFileValueX, v);
        lineStep();
    };

    // A time of 9 s or less is no time, and the trace keeps it as none.
    if (t.params.dateTime <= 9) t.params.dateTime = 0;
    const std::string when = t.params.dateTime == 0 ? kNoMeasurementTime : measurementTimeText(t.params.dateTime);
    // Keeps the time line's position so the fibre type can be right-aligned on it after the
    // following lines are written.
    const int timeY = y_;
    // The label is wider than the value column: the time follows it on the line.
    text(kFileLabelX, std::string(textOf(25)) + "   " + when);
    lineStep();

    // A lone byte of a two-byte character is no text.
    const bool loneByte = g.cableId[0] != 0 && g.cableId[1] == 0 && static_cast<unsigned char>(g.cableId[0]) >= 0x80;
    labelled(75, loneByte ? std::string(" ") : value(g.cableId, sizeof g.cableId));
    labelled(76, value(g.fiberId, sizeof g.fiberId));
    labelled(78, value(g.origLocation, sizeof g.origLocation));
    labelled(79, value(g.termLocation, sizeof g.termLocation));

    // A value of -1 means no text, so only the label and ": " are printed.
    TextId type = -1;
    switch (g.fiberType) {
    case 651: type = 81; break;
    case 652: type = 82; break;
    case 653: type = 83; break;
    case 655: type = 84; break;
    default: break;  // other ITU numbers have no text
    }
    // The code jumps back to the time line and then restores y_, so the type shares that line
    // without taking a line of its own.
    const int afterLines = y_;
    y_ = timeY;
    textRight(W(), std::string(textOf(77)) + ": " + (type >= 0 ? textOf(type) : ""));
    y_ = afterLines;
    labelled(80, value(g.operatorName, sizeof g.operatorName));
}

void ReportPage::drawTraceParameters() {
    const TraceSlot& t = input_.trace;
    const TraceParams& p = t.params;
    const int unit = input_.lengthUnit;
    // Six equal columns hold labels at 0, 2v and 4v, with each value a twentieth of the width left
    // of v, 3v and 5v. For example, W()=600 gives v=100 and shift=30, so values start at 70, 270
    // and 470.
    const int v = W() / 6, shift = W() / 20;
    auto row = [&](TextId l0, const std::string& v0, TextId l1, const std::string& v1, TextId l2,
                   const std::string& v2) {
        text(0, textOf(l0));
        text(v - shift, v0);
        text(2 * v, textOf(l1));
        text(3 * v - shift, v1);
        text(4 * v, textOf(l2));
        text(5 * v - shift, v2);
        lineStep();
    };
    canvas_.setFont(reportFont(compact_));
    rule();
    y_ += input_.lineGap;

    // A zero range keeps the program's fallback text instead of a formatted distance.
    std::string range = textOf(24);
    if (p.rangeKm != 0) {
        char buf[64];
        formatRange(0, unit, p.rangeKm, buf, sizeof buf);
        range = buf;
    }
    // The wavelength field is divided by 10 with truncation before " nm", so 13100 prints as "1310
    // nm".
    row(14, range, 15, pulseWidthText(p.pulseWidthNs), 16, format("%d nm", p.wavelength / 10));
    const double seconds = p.averagingTimeS;
    // A fractional time gets one decimal and a whole time prints as an integer. A NaN time takes
    // the integer path and prints 0.
    const std::string averaging = std::isfinite(seconds) && seconds != std::floor(seconds)
                                      ? format(" %1.1f %s", seconds, textOf(2))
                                      : format(" %d %s", truncatedUnits(seconds), textOf(2));
    // The backscatter prints with a leading minus after 30 is subtracted, so a stored 80 shows as
    // "-50.00 dB".
    row(17, valueText(" %1.4f", p.ior), 18, valueText("-%1.2f dB", double(p.backscatterDb) - 30), 19, averaging);
    rule();
    y_ += input_.lineGap;
    row(21, valueText("%1.2f dB", p.lossThresholdDb), 22, valueText("-%1.2f dB", p.reflThresholdDb), 20,
        valueText("%1.2f dB", p.endThresholdDb));
    rule();
    y_ += input_.lineGap;
    // Only the values of the first three rows are used; the labels come from this row call.
    const std::vector<ParaRow> totals = fibreTotalRows(t, unit);
    row(26, totals[0].value, 27, totals[1].value, 28, totals[2].value);
    rule();
    // The triple gap leaves extra space before the graph or the event table.
    y_ += 3 * input_.lineGap;
}

// The graph box spans the full width and a third of the area's height, starting below the scale
// line. x is distance over the whole trace, and y is level above base scaled so that kFullBandDb
// fills the height.
void ReportPage::drawTraceGraph() {
    const TraceSlot& t = input_.trace;
    const int n = tracePointCount(t);
    const int H = area_.height() / kGraphFraction;
    const int w = W();
    canvas_.setFont(reportFont(compact_));
    y_ += input_.lineGap;
    // The report shows the whole trace at the full level band: its own scale.
    const double spanKm = n > 0 ? double(t.distance[n - 1]) : 0.0;
    text(0, reportScaleText(input_.lengthUnit, spanKm / kDivisions, kFullDbPerDiv));
    lineStep();

    // box_ is in canvas coordinates, with the area's offsets added, and drawMarkers and
    // drawGraphSymbols reuse it.
    box_ = Rect{area_.left, area_.top + y_, area_.left + w, area_.top + y_ + H};
    if (input_.flags.reportGrid) {
        canvas_.setPen(Pen{kGridColour, kThinPen, PenStyle::Alternate});
        // Each direction gets kDivisions+1 lines, including the box edges, which the frame later
        // draws over.
        for (int j = 0; j <= kDivisions; ++j) {
            const int gy = box_.top + H * j / kDivisions;
            const int gx = box_.left + w * j / kDivisions;
            canvas_.drawLine({box_.left, gy}, {box_.right, gy});
            canvas_.drawLine({gx, box_.top}, {gx, box_.bottom});
        }
    }

    if (n >= 1 && spanKm > 0) {
        // Each whole unit of width gets at most four vertices, however many points fall in it.
        canvas_.setPen(Pen{kReportTraceColour, kThinPen, PenStyle::Solid});
        const double xScale = double(w) / spanKm;
        const double yScale = double(H) / kFullBandDb;
        // A level equal to base lands on the bottom edge, and one kFullBandDb above base lands on
        // the top edge.
        const double base = t.levelFloor - double(t.verticalOffset);
        std::vector<Point> path;
        path.reserve(size_t(4 * w + 8));
        // The reducer appends to path. flush() runs before path is read, so whatever the reducer
        // still holds reaches the path.
        ColumnReducer reducer(path);
        // Levels outside the band are held at the box's edge: the noise past the fibre's end
        // would otherwise run over the marker readings.
        for (int k = 0; k < n; ++k) {
            const int y = box_.bottom - truncatedUnits((double(t.level[k]) - base) * yScale);
            reducer.add(Point{box_.left + truncatedUnits(double(t.distance[k]) * xScale),
                              std::clamp(y, box_.top, box_.bottom)});
        }
        reducer.flush();
        // A single vertex is drawn as a zero-length line, so a one-column trace still appears.
        if (path.size() >= 2) canvas_.drawPolyline(path);
        else if (path.size() == 1) canvas_.drawLine(path[0], path[0]);
    }

    // Markers are drawn after the curve, so they lie over it, and before the frame, so the thick
    // frame ends on top.
    if (n >= 1 && spanKm > 0) drawMarkers(n);
    y_ += H;
    canvas_.setPen(Pen{kBlack, kThickPen, PenStyle::Solid});
    canvas_.setBrush(Brush{kWhite, BrushStyle::None});
    canvas_.drawRect(box_);
    // The symbols take the frame's pen; the compact ones are too small for it.
    if (compact_) canvas_.setPen(Pen{kBlack, kThinPen, PenStyle::Solid});
    if (n >= 1 && spanKm > 0) drawGraphSymbols(n);
    canvas_.setTextColour(kBlack);
    canvas_.setTextBackground(kWhite, false);
}

// Each marker's x is its snapped point's distance times w over the span, measured from box_.left.
// Its label starts at the line in the left half and ends at it in the right half. When the lines
// are closer than the sample label's width, the inactive label drops one text line. The active
// label is white on kActiveLabelBackground.
void ReportPage::drawMarkers(int n) {
    const TraceSlot& t = input_.trace;
    if (!input_.flags.reportMarker) return;
    const double span = double(t.distance[n - 1]);
    const int w = W();
    const int point[2] = {pointOnTrace(t, t.printMarkerA), pointOnTrace(t, t.printMarkerB)};
    int x[2];
    for (int m = 0; m < 2; ++m) x[m] = truncatedUnits(double(t.distance[point[m]]) * w / span);
    // Any value other than 1 makes marker A the active one.
    const int active = t.printActiveMarker == 1 ? 1 : 0;
    const double resolution = pointSpacingKm(t);
    canvas_.setPen(Pen{kBlack, kThickPen, PenStyle::Solid});
    canvas_.setFont(reportFont(compact_));
    const int span2 = canvas_.textWidth(kLabelSpanSample);
    for (int m = 0; m < 2; ++m) {
        canvas_.drawLine({box_.left + x[m], box_.top}, {box_.left + x[m], box_.bottom});
        const std::string label = std::string(m == 0 ? "A " : "B ") +
                                  markerDistanceText(input_.lengthUnit,
                                                     distanceFromOrigin(t, t.distance[point[m]]), resolution);
        const int lx = x[m] >= w / 2 ? x[m] - canvas_.textWidth(label) : x[m];
        int ly = box_.top;
        if (m != active && std::abs(x[0] - x[1]) < span2) ly += canvas_.textHeight();
        const bool isActive = m == active;
        canvas_.setTextColour(isActive ? kWhite : kBlack);
        canvas_.setTextBackground(isActive ? kActiveLabelBackground : kWhite, true);
        canvas_.drawText(box_.left + lx, ly, label);
    }
    canvas_.setTextColour(kBlack);
    canvas_.setTextBackground(kWhite, false);
}

// Each symbol stands rise units above the box bottom at its event's x. The first event always gets
// the Start symbol, whatever its type, moved right to clear the frame. The event count is clamped
// to 0..kMaxEvents.
void ReportPage::drawGraphSymbols(int n) {
    const TraceSlot& t = input_.trace;
    const double span = double(t.distance[n - 1]);
    const int rise = compact_ ? kGraphSymbolRiseCompact : kGraphSymbolRise;
    const int count = std::clamp(t.eventCount, 0, kMaxEvents);
    for (int i = 0; i < count; ++i) {
        const TraceEvent& e = t.events[i];
        const int p = pointOnTrace(t, e.pointIndex);
        int x = truncatedUnits(double(t.distance[p]) * W() / span);
        if (i == 0) x += kStartSymbolShift;
        drawReportSymbol(canvas_, i == 0 ? ReportSymbol::Start : reportSymbolOf(e),
                         {box_.left + x, box_.bottom - rise}, compact_);
    }
}

// Two columns of four rows: left labels start at 0 with values right-aligned at a third of the
// width, and right labels start a third from the right edge with values right-aligned at it.
void ReportPage::drawMarkerReadings() {
    const TraceSlot& t = input_.trace;
    const int unit = input_.lengthUnit;
    const int w = W(), third = w / kTitleThirds;
    const int a = pointOnTrace(t, t.printMarkerA), b = pointOnTrace(t, t.printMarkerB);
    const TwoPointReadings r = twoPointReadings(t, a, b);
    const double resolution = pointSpacingKm(t);
    auto distanceText = [&](double km) { return markerDistanceText(unit, km, resolution); };
    // Both attenuation rows print dashes when the readings mark attenuation as undefined, whatever
    // the value.
    auto attenuationText = [&](float dbPerKm) {
        if (!r.attenuationDefined) return std::string("--- dB/km");
        char buf[48];
        formatAttenuationWithUnit(unit, dbPerKm, buf, sizeof buf);
        return std::string(buf);
    };
    auto row = [&](const std::string& l0, const std::string& v0, const std::string& l1, const std::string& v1) {
        text(0, l0);
        textRight(third, v0);
        text(w - third, l1);
        textRight(w, v1);
        lineStep();
    };
    auto label = [](TextId id, const char* tail) { return std::string(textOf(id)) + tail; };

    canvas_.setFont(reportFont(compact_));
    canvas_.setPen(Pen{kBlack, kThinPen, PenStyle::Solid});
    y_ += 2 * input_.lineGap;
    textCentred(0, third, label(125, ":"));
    lineStep();
    rule();
    y_ += input_.lineGap;
    // Marker positions are printed as distances from the trace's origin, while A-B is the
    // readings' own distance.
    row("A-B:", distanceText(r.distanceKm), label(127, " A:"), distanceText(distanceFromOrigin(t, t.distance[a])));
    row(label(128, ":"), valueText("%1.3f dB", r.lossDb), label(133, ":"),
        valueText("%1.2f dB", cumulativeLossAt(t, a)));
    row(label(130, ":"), attenuationText(r.twoPointDbPerKm), label(127, " B:"),
        distanceText(distanceFromOrigin(t, t.distance[b])));
    row(label(132, ":"), attenuationText(r.lsaDbPerKm), label(134, ":"),
        valueText("%1.2f dB", cumulativeLossAt(t, b)));
    rule();
    y_ += 2 * input_.lineGap;
}

// Column left edges are running sums of the printed widths: 0, 50, 150, 250, 350, 450, 570 at full
// width, and 0, 25, 75, 125, 175, 225, 285 on a narrow area.
void ReportPage::drawEventSection() {
    const TraceSlot& t = input_.trace;
    const int w = W();
    const int count = std::clamp(t.eventCount, 0, kMaxEvents);
    int columnX[std::size(kPrintedColumns)];
    for (size_t c = 0, x = 0; c < std::size(kPrintedColumns); ++c) {
        columnX[c] = int(x);
        x += size_t(w < kNarrowArea ? kPrintedWidths[c] / 2 : kPrintedWidths[c]);
    }

    if (input_.pageNumber == 1) y_ += input_.lineGap;  // the run's first page only
    canvas_.setFont(reportTitleFont(compact_));
    textCentred(0, w, textOf(135));
    canvas_.setFont(reportFont(compact_));
    // The stored event count is printed as it is, while the rows use the clamped count.
    textRight(w, format("%s%d", textOf(29), t.eventCount));
    lineStep();
    rule();
    y_ += input_.lineGap;

    for (size_t c = 0; c < std::size(kPrintedColumns); ++c) {
        const int shift = kPrintedColumns[c] == kColLocation ? kLocationHeaderShift : 0;
        text(columnX[c] - shift, eventColumnHeader(kPrintedColumns[c], input_.lengthUnit));
    }
    lineStep();
    rule();
    y_ += input_.lineGap;

    // pageRows picks this page's slice of the clamped count. The loop also stops once y_ reaches
    // the area's height, so a row is printed only if it starts inside the area.
    const RowRange rows = pageRows(input_.entry, input_.rowsPerPage, count);
    // The end event is looked up once per page and handed to every row.
    const int endEvent = findEndEvent(t);
    EventRow row;
    canvas_.setPen(Pen{kBlack, kThinPen, PenStyle::Solid});
    for (int r = rows.first; r < rows.end && y_ < area_.height(); ++r) {
        eventRowOf(t, r, endEvent, input_.lengthUnit, row);
        for (size_t c = 0; c < std::size(kPrintedColumns); ++c) {
            const int column = kPrintedColumns[c];
            if (column == kColNumber) {
                // Row numbers are printed from 1.
                text(columnX[c], format("%d", r + 1));
            } else if (column == kColKind) {
                // Unlike the graph, the table does not force row 0 to Start: each row's symbol
                // comes from its own event. The symbol's top sits on the row's text line.
                drawReportSymbol(canvas_, reportSymbolOf(t.events[r]), at(columnX[c], y_), compact_);
                text(columnX[c] + kKindTextOffset, cellText(row, column));
            } else {
                text(columnX[c], cellText(row, column));
            }
        }
        lineStep();
    }
}

}  // namespace fv
