#include "display/AxisLabels.h"

#include "display/GraphWindow.h"
#include "document/Formatters.h"
#include "document/TraceOrigin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fv {

namespace {

constexpr int kPad = 3;              // between a line and its label
constexpr int kSymbolStrip = 16;     // the event symbols' rows along the bottom
constexpr int kMaxDecimals = 4;
constexpr double kShortDecimal = 1000;  // three significant digits
constexpr int kStrides[] = {1, 2, 5};  // every line, every second, every fifth

// The decimals that write every multiple of the step exactly when it is a short decimal (at
// most three significant digits, as the zoom tables' steps are); for any other step (a whole
// trace's tenth, a kilometre step in miles) one more than its first significant digit.
int decimalsFor(double step) {
    step = std::fabs(step);
    if (!(step > 0) || !std::isfinite(step)) return 0;
    double scaled = step;
    for (int d = 0; d <= kMaxDecimals && scaled < kShortDecimal; ++d, scaled *= 10)
        if (std::fabs(scaled - std::round(scaled)) < 1e-7 * std::max(1.0, scaled)) return d;
    return std::clamp(int(std::ceil(-std::log10(step))) + 1, 0, kMaxDecimals);
}

// The step's decimals, and one more when the values themselves need it (a window that
// starts between round numbers): a label is never off by more than a twentieth of a step.
std::string fixedText(double v, double step, const char* unit) {
    int d = decimalsFor(step);
    const double scale = std::pow(10.0, d);
    if (std::fabs(v - std::round(v * scale) / scale) > std::fabs(step) / 20) ++d;
    // No "-0.0" for a value that is zero at the shown precision.
    if (std::fabs(v) < 0.5 * std::pow(10.0, -d)) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f %s", d, v, unit);
    return buf;
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

AxisLabel place(Canvas& canvas, std::string text, int x, int y) {
    const Rect box{x, y, x + canvas.textWidth(text), y + canvas.textHeight()};
    return {std::move(text), {x, y}, box};
}

// The first stride at which every labelled line's text fits before the next labelled line.
template <class TextOf>
std::vector<int> labelledLines(int first, int last, double spacing, TextOf&& extent) {
    for (int stride : kStrides) {
        bool fits = true;
        for (int k = first; k <= last && fits; k += stride) fits = extent(k) + 2 * kPad <= stride * spacing;
        if (!fits) continue;
        std::vector<int> lines;
        for (int k = first; k <= last; k += stride) lines.push_back(k);
        return lines;
    }
    return {};
}

}  // namespace

std::string axisDistanceText(int lengthUnit, double valueKm, double stepKm) {
    switch (lengthUnit) {
    case 1: {
        const double stepFeet = kmToFeet(stepKm);
        if (std::fabs(stepFeet) >= 1000) return fixedText(kmToFeet(valueKm) / 1000, stepFeet / 1000, "kft");
        return fixedText(kmToFeet(valueKm), stepFeet, "ft");
    }
    case 2: return fixedText(kmToMiles(valueKm), kmToMiles(stepKm), "mi");
    default:
        if (std::fabs(stepKm) >= 0.1) return fixedText(valueKm, stepKm, "km");
        return fixedText(valueKm * 1000, stepKm * 1000, "m");
    }
}

std::string axisLevelText(double db, double stepDb) { return fixedText(db, stepDb, "dB"); }

AxisLabelSet axisLabels(const CQUARLODoc& doc, Canvas& canvas, int W, int H) {
    AxisLabelSet set;
    if (!hasGraphWindow(doc) || W <= 0 || H <= 0) return set;
    const TraceSlot& t = doc.currentTrace();
    // The steps as the user chose them: 0.08f km is 80 m, not 79.99 m.
    const double stepKm = decimalOf(doc.kmPerDiv), stepDb = decimalOf(doc.dbPerDiv);
    if (!(stepKm > 0) || !(stepDb > 0) || !std::isfinite(stepKm) || !std::isfinite(stepDb)) return set;
    canvas.setFont(kAxisLabelFont);
    const int th = canvas.textHeight();

    auto distanceText = [&](int k) {
        return axisDistanceText(doc.lengthUnit, distanceFromOrigin(t, doc.viewStartKm + k * stepKm), stepKm);
    };
    // The level the current trace has where line k (from the top) crosses the graph.
    auto levelText = [&](int k) {
        const double band = doc.viewStartDb + (kDivisions - k) * stepDb;
        return axisLevelText(band + t.levelFloor - t.verticalOffset, stepDb);
    };

    const double columns = double(W) / kDivisions, rows = double(H) / kDivisions;
    const int bottomY = H - kSymbolStrip - th - 1;
    if (bottomY >= 0) {
        for (int k : labelledLines(0, kDivisions - 1, columns,
                                   [&](int k) { return canvas.textWidth(distanceText(k)); }))
            set.distance.push_back(place(canvas, distanceText(k), W * k / kDivisions + kPad, bottomY));
    }
    for (int k : labelledLines(1, kDivisions - 1, rows, [&](int) { return th; })) {
        AxisLabel l = place(canvas, levelText(k), kPad, H * k / kDivisions - th - 1);
        const bool covers = std::any_of(set.distance.begin(), set.distance.end(),
                                        [&](const AxisLabel& d) { return overlaps(d.box, l.box); });
        if (!covers && l.at.y >= 0) set.level.push_back(std::move(l));
    }
    return set;
}

void drawAxisLabels(const CQUARLODoc& doc, Canvas& canvas, int W, int H) {
    const AxisLabelSet set = axisLabels(doc, canvas, W, H);
    canvas.setTextColour(kAxisLabelColour);
    canvas.setTextBackground(kAxisLabelColour, false);
    for (const auto* labels : {&set.distance, &set.level})
        for (const AxisLabel& l : *labels) canvas.drawText(l.at.x, l.at.y, l.text);
}

}  // namespace fv
