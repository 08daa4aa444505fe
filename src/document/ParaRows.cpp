/*
 * Builds the label and value texts of the marker panel and of the parameter panel's three tabs
 * from the document's current trace. Lengths are written in the user's unit: 1 is feet, 2 is
 * miles, and anything else is kilometres. Each panel function returns no rows while `openCount` is
 * 0 or less. `abTexts` turns the two-point readings into strings, and `markerPanelRows` adds the
 * active marker's own readings to them. A reading that is not finite shows as dashes rather than a
 * number. `fibreRows` is the one function that writes to the trace: it clears a measurement time
 * of 9 s or less before the time is formatted.
 */
#include "document/ParaRows.h"

#include "analysis/MarkerMeasure.h"
#include "document/EventTable.h"
#include "document/Formatters.h"
#include "document/GbkText.h"
#include "document/TextTable.h"
#include "document/TraceOrigin.h"
#include "sorfile/RangeFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace fv {
namespace {

constexpr double kFeetPerKmRatio = 3.2808398832;  // thousands of feet per km
constexpr const char* kNoValue = "-.--";
constexpr const char* kNoTotal = "--.---";

std::string text(TextId id) { return textOf(id); }

// Readings the panel shows as numbers; a value that is not finite shows the panel's dashes.
std::string dbText(const char* fmt, float v) {
    if (!std::isfinite(v)) return kNoValue;
    return format(fmt, double(v));
}

// The unit picks the scale. Feet give inches below one foot and kft above 1000 ft. Miles give
// miles above 0.1 mi, then yards, then inches below one yard. Kilometres give km from 1 km upward
// and metres below it, so 0.25 km reads "250.00 m".
std::string abDistanceText(double d, int unit) {
    if (!std::isfinite(d)) return kNoValue;
    switch (unit) {
    case 1: {
        const double f = kmToFeet(d);
        if (f < 1) return format("%1.1f %s", f * 12, "in");
        if (f > 1000) return format("%1.4f %s", f / 1000, "kft");
        return format("%1.2f %s", f, "ft");
    }
    case 2: {
        const double m = kmToMiles(d);
        if (m > 0.1) return format("%1.4f %s", m, "mi");
        const double yards = m * 1760;
        if (yards > 1) return format("%1.2f %s", yards, "yd");
        return format("%1.1f %s", yards * 36, "in");
    }
    default:
        if (d >= 1) return format("%1.4f %s", d, "km");
        return format("%1.2f %s", d * 1000, "m");
    }
}

// One attenuation of the A-B readings in the user's unit; `shown` is false when the markers
// stand on one point or the value is beyond the shown limit.
std::string abAttenuationText(double dbPerKm, bool shown, int unit) {
    // Each unit has its own dash text for an unshown value. In km, a magnitude of 100 dB/km or
    // more drops to two decimals, so 123.4567 reads "123.46 dB/km".
    switch (unit) {
    case 1:
        if (!shown) return "--.-- dB/kft";
        return format("%1.3f %s   ", dbPerKm / kFeetPerKmRatio, "dB/kft");
    case 2:
        if (!shown) return "--.-- dB/mi";
        return format("%1.3f %s", dbPerKm / kMilesPerKm, "dB/mi");
    default:
        if (!shown) return "--- dB/km";
        return format(std::fabs(dbPerKm) >= 100 ? "%1.2f %s" : "%1.3f %s", dbPerKm, "dB/km");
    }
}

}  // namespace

ABTexts abTexts(const TraceSlot& t, int a, int b, int unit) {
    const TwoPointReadings r = twoPointReadings(t, a, b);
    ABTexts texts;
    texts.loss = r.lossDb;
    texts.distance = abDistanceText(r.distanceKm, unit);
    texts.attenuation = abAttenuationText(r.twoPointDbPerKm, r.twoPointShown, unit);
    texts.lsa = abAttenuationText(r.lsaDbPerKm, r.lsaShown, unit);
    return texts;
}

// Gives seven rows in a fixed order, indexed 0..6 by the panel. Four A-B rows come first, then
// insertion loss, reflectance and cumulative loss for the active marker. That marker is lettered B
// when `activeMarkerIndex` is 1, otherwise A.
std::vector<ParaRow> markerPanelRows(const CQUARLODoc& doc, bool inPlace) {
    if (doc.openCount <= 0) return {};
    const TraceSlot& t = doc.currentTrace();
    const MarkerReadings readings = markerReadings(doc);
    const ABTexts ab = abTexts(t, doc.markerA, doc.markerB, doc.lengthUnit);
    const char* letter = activeMarkerIndex(doc) == 1 ? "B" : "A";

    std::vector<ParaRow> rows;
    rows.push_back({"A-B:", ab.distance});
    rows.push_back({text(30), dbText(inPlace ? "%1.2f dB" : "%1.3f dB", ab.loss)});
    rows.push_back({text(31), ab.attenuation});
    rows.push_back({text(32), ab.lsa});

    // Without events there is no nearest event and no launch level to read: those rows
    // show the same "-.--" as a reading the analysis cannot give.
    const bool noEvents = t.eventCount <= 0;
    const std::string insertion = readings.hasInsertionLoss ? dbText("%1.3f dB", readings.insertionLoss) : kNoValue;
    rows.push_back({format("%s %s:", textOf(33), letter), insertion});
    // The reflectance row has three outcomes. A finite reflectance shows its value. "---" shows
    // when there is no reflectance but events exist and `auxMarkerMode` is not 2. Every other case
    // keeps "-.--".
    std::string reflection = kNoValue;
    if (readings.hasReflectance) {
        // A reflectance the file marks as having no value reads as none.
        if (std::isfinite(readings.reflectance)) reflection = dbText("%1.3f dB", readings.reflectance);
    } else if (doc.auxMarkerMode != 2 && !noEvents) {
        reflection = "---";  // the nearest event is non-reflective
    }
    rows.push_back({format("%s %s:", textOf(34), letter), reflection});
    rows.push_back({format("%s %s:", textOf(35), letter),
                    noEvents ? std::string(kNoValue) : dbText("%1.2f dB", readings.cumulativeLoss)});
    return rows;
}

// Whole microseconds drop the decimal: 2000 gives "2 us", 1500 gives "1.5 us" and 500 gives "500
// ns".
std::string pulseWidthText(int32_t p) {
    if (p > 999 && p % 1000 == 0) return format("%d us", p / 1000);
    if (p > 999) return format("%1.1f us", p / 1000.0);
    return format("%d ns", p);
}

// Feet and yards fall back to inches below one whole unit. Kilometres give metres from 0.9 m, else
// whole centimetres.
std::string sampleDistanceText(double s, int unit) {
    if (!std::isfinite(s)) return kNoValue;
    switch (unit) {
    case 1: {
        const double feet = kmToFeet(s);
        return feet >= 1 ? format("%1.2f ft", feet) : format("%1.1f in", feet * 12);
    }
    case 2: {
        const double yards = kmToMiles(s) * 1760;
        return yards >= 1 ? format("%1.2f yd", yards) : format("%1.1f in", yards * 36);
    }
    default: {
        // For example, 0.0005 km is 0.5 m, below 0.9, so it reads "50 cm". The 2e9 bound keeps the
        // int conversion in range and prints 0 beyond it.
        const double metres = s * 1000;
        if (metres >= 0.9) return format("%4.2f m", metres);
        const double cm = s * 100000;  // truncated toward zero, within int range here
        return format("%d cm", std::fabs(cm) < 2e9 ? int(cm) : 0);
    }
    }
}

// In kilometres, 2.5 reads "2.500 km" and 0.75 reads "750.0m" with no space. The feet and miles
// branches print zero lengths as fixed texts.
std::string totalLengthText(double L, int unit) {
    if (!std::isfinite(L)) return kNoTotal;
    switch (unit) {
    case 1: {
        const double f = kmToFeet(L);
        if (f >= 1) return f > 1000 ? format("%3.3f kft", f / 1000) : format("%3.2f ft", f);
        return f * 12 >= 0.1 ? format("%1.1f in", f * 12) : std::string("0.00ft");
    }
    case 2: {
        const double m = kmToMiles(L);
        if (m > 0.1) return format("%3.3f mi", m);
        const double yards = m * 1760;
        if (yards > 1) return format("%3.2f %s", yards, "yd");
        if (yards * 36 >= 0.1) return format("%3.1f %s", yards * 36, "in");
        return format("0.000 %s", "mi");
    }
    default:
        return L >= 1 ? format("%1.3f km", L) : format("%1.1fm", L * 1000);
    }
}

// 9 s or less counts as no time and gives five blanks. Anything later is printed as a UTC date and
// time.
std::string measurementTimeText(uint32_t seconds) {
    if (seconds <= 9) return "     ";
    const std::time_t t = std::time_t(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return format("%04d-%02d-%02d  %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
}

std::vector<ParaRow> parameterRows(const CQUARLODoc& doc) {
    if (doc.openCount <= 0) return {};
    const TraceSlot& t = doc.currentTrace();
    const TraceParams& p = t.params;
    const int unit = doc.lengthUnit;
    std::vector<ParaRow> rows;
    std::string range = text(24);
    // A range of exactly 0 shows the entry `text(24)` instead of a formatted range.
    if (p.rangeKm != 0) {
        char buf[64];
        formatRange(0, unit, p.rangeKm, buf, sizeof buf);
        range = buf;
    }
    rows.push_back({text(14), range});
    rows.push_back({text(15), pulseWidthText(p.pulseWidthNs)});
    rows.push_back({text(16), format("%d nm", p.wavelength / 10)});
    rows.push_back({text(17), dbText("%1.4f ", p.ior)});
    // The panel shows the stored value less 30 after a minus sign, so `backscatterDb` 80 reads
    // "-50.0 dB".
    rows.push_back({text(18), dbText("-%1.1f dB", p.backscatterDb - 30)});
    char seconds[32];
    formatSeconds(p.averagingTimeS, seconds, sizeof seconds);
    rows.push_back({text(19), seconds});
    rows.push_back({text(20), dbText("%1.2f dB", p.endThresholdDb)});
    rows.push_back({text(21), dbText("%1.2f dB", p.lossThresholdDb)});
    rows.push_back({text(22), dbText("-%1.2f dB", p.reflThresholdDb)});
    rows.push_back({text(23), sampleDistanceText(pointSpacingKm(t), unit)});
    return rows;
}

std::vector<ParaRow> fibreTotalRows(const TraceSlot& t, int unit) {
    // Event 0 counts the same as no end event, so both give the three dash rows.
    const int end = findEndEvent(t);
    if (end <= 0) return {{text(26), kNoTotal}, {text(27), kNoTotal}, {text(28), kNoTotal}};
    const TraceEvent& e = t.events[end];
    // The length is measured from the instrument's origin. The same length feeds both the length
    // row and the attenuation ratio.
    const double length = distanceFromOrigin(t, e.distanceKm);  // the fibre's, from the instrument's origin
    std::vector<ParaRow> rows;
    rows.push_back({text(26), totalLengthText(length, unit)});
    rows.push_back({text(27), dbText("%1.3f dB", e.cumulativeLoss)});
    char ratio[64];
    formatAttenuationRatio(length, e.cumulativeLoss, unit, ratio, sizeof ratio);
    // The kft suffix is joined to the ratio with no space. The mi and km suffixes have one.
    const char* fmt = unit == 1 ? "%sdB/kft" : (unit == 2 ? "%s dB/mi" : "%s dB/km");
    rows.push_back({text(28), format(fmt, ratio)});
    return rows;
}

std::vector<ParaRow> fibreRows(CQUARLODoc& doc) {
    if (doc.openCount <= 0) return {};
    TraceSlot& t = doc.currentTrace();
    // The clear is written into the trace itself, so later readers of `dateTime` also see 0.
    if (t.params.dateTime <= 9) t.params.dateTime = 0;
    std::vector<ParaRow> rows;
    rows.push_back({text(25), measurementTimeText(t.params.dateTime)});
    for (ParaRow& r : fibreTotalRows(t, doc.lengthUnit)) rows.push_back(std::move(r));
    return rows;
}

std::vector<ParaRow> fileInfoRows(const CQUARLODoc& doc) {
    if (doc.openCount <= 0) return {};
    const GenParams& g = doc.currentTrace().gen;
    std::string type;
    // Only ITU fibre numbers 651, 652, 653 and 655 have a text. Any other number leaves the type
    // value empty.
    switch (g.fiberType) {
    case 651: type = text(81); break;
    case 652: type = text(82); break;
    case 653: type = text(83); break;
    case 655: type = text(84); break;
    default: break;  // other ITU numbers have no entry of their own
    }
    return {{text(75), gbkFieldText(g.cableId)},      {text(76), gbkFieldText(g.fiberId)},
            {text(78), gbkFieldText(g.origLocation)}, {text(79), gbkFieldText(g.termLocation)},
            {text(80), gbkFieldText(g.operatorName)}, {text(77), type}};
}

}  // namespace fv
