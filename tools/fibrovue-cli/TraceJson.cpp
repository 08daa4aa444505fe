/*
 * Turns the parsed trace structures into JSON values for the command-line tool: the trace
 * parameters, the general, supplier and fixed blocks, the events and the block map. Float fields
 * go through number(), fixed-size C arrays go through array(), and text fields are decoded with
 * gbkFieldText. eventsJson adds to each event its distance from the trace origin. checksumJson
 * finds the checksum block in the map and compares the value stored there with a CRC16 over the
 * bytes before it. Each function builds its value from its arguments alone, with no shared state.
 */
#include "TraceJson.h"

#include "document/GbkText.h"
#include "document/TraceOrigin.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace fv::cli {
namespace {
// A single-precision value as the shortest decimal that reads back as it (0.2, not
// 0.200000003), and null for a value that is not finite.
Json number(float v) {
    // JSON numbers cannot hold NaN or infinity, so such a value becomes null instead of an
    // unreadable number.
    if (!std::isfinite(v)) return nullptr;
    char buf[32];
    // to_chars with no format or precision writes the shortest text that reads back to the same
    // float. strtod then turns that text into a double, so 0.2f goes out as 0.2 rather than the
    // widened 0.20000000298023224. Thirty-two bytes is more than a float ever needs.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

// Copies the first min(count, N) elements. Because count is clamped to N, a count taken from file
// data never reads past the array: with N=4 and count=7 the result has 4 elements, and count=0
// gives an empty array.
template <class T, size_t N>
Json array(const T (&values)[N], size_t count = N) {
    Json a = Json::array();
    for (size_t i = 0; i < count && i < N; ++i) a.push_back(values[i]);
    return a;
}
}  // namespace

// One key per field. Float fields go through number(), so NaN or infinity comes out as null, and
// vendorWords is copied whole.
Json toJson(const TraceParams& p) {
    return Json{{"rangeKm", number(p.rangeKm)},
                {"pulseWidthNs", p.pulseWidthNs},
                {"wavelength", p.wavelength},
                {"backscatterDb", number(p.backscatterDb)},
                {"averagingTimeS", p.averagingTimeS},
                {"dataSpacing", p.dataSpacing},
                {"pointCount", p.pointCount},
                {"reflThresholdDb", number(p.reflThresholdDb)},
                {"lossThresholdDb", number(p.lossThresholdDb)},
                {"endThresholdDb", number(p.endThresholdDb)},
                {"ior", number(p.ior)},
                {"dateTime", p.dateTime},
                {"noiseFloorDb", number(p.noiseFloorDb)},
                {"endToEndLoss", p.endToEndLoss},
                {"endToEndStart", p.endToEndStart},
                {"endToEndEnd", p.endToEndEnd},
                {"orl", p.orl},
                {"orlStart", p.orlStart},
                {"orlEnd", p.orlEnd},
                {"vendorValue", number(p.vendorValue)},
                {"vendorWords", array(p.vendorWords)},
                {"acqOffset", p.acqOffset},
                {"markerA", p.markerA},
                {"markerB", p.markerB}};
}

// Text fields are stored GBK-encoded and are decoded for JSON. Numeric fields go out unchanged.
Json toJson(const GenParams& g) {
    return Json{{"cableId", gbkFieldText(g.cableId)},
                {"fiberId", gbkFieldText(g.fiberId)},
                {"fiberType", g.fiberType},
                {"wavelengthNm", g.wavelengthNm},
                {"origLocation", gbkFieldText(g.origLocation)},
                {"termLocation", gbkFieldText(g.termLocation)},
                {"cableCode", gbkFieldText(g.cableCode)},
                {"userOffset", g.userOffset},
                {"userOffsetDistance", g.userOffsetDistance},
                {"operatorName", gbkFieldText(g.operatorName)},
                {"comment", gbkFieldText(g.comment)}};
}

Json toJson(const SupParams& s) {
    return Json{{"supplier", gbkFieldText(s.supplier)},
                {"mainframeId", gbkFieldText(s.mainframeId)},
                {"mainframeSerial", gbkFieldText(s.mainframeSerial)},
                {"moduleId", gbkFieldText(s.moduleId)},
                {"moduleSerial", gbkFieldText(s.moduleSerial)},
                {"softwareRevision", gbkFieldText(s.softwareRevision)},
                {"other", gbkFieldText(s.other)}};
}

Json toJson(const FxdParams& f) {
    // A negative pulseCount is clamped to 0 before the cast, so it cannot wrap to a huge size_t.
    // array() then also caps the count at each array's length. For example, pulseCount -1 gives
    // three empty arrays, and pulseCount 2 gives the first two entries of each.
    const size_t pulses = size_t(f.pulseCount > 0 ? f.pulseCount : 0);
    return Json{{"dateTime", f.dateTime},
                {"units", gbkFieldText(f.units)},
                {"actualWavelength", f.actualWavelength},
                {"acqOffset", f.acqOffset},
                {"acqOffsetDistance", f.acqOffsetDistance},
                {"pulseCount", f.pulseCount},
                {"pulseWidth", array(f.pulseWidth, pulses)},
                {"dataSpacing", array(f.dataSpacing, pulses)},
                {"pointsPerPulse", array(f.pointsPerPulse, pulses)},
                {"groupIndex", f.groupIndex},
                {"backscatter", f.backscatter},
                {"averages", f.averages},
                {"averagingTime", f.averagingTime},
                {"acqRange", f.acqRange},
                {"acqRangeDistance", f.acqRangeDistance},
                {"frontPanelOffset", f.frontPanelOffset},
                {"noiseFloor", f.noiseFloor},
                {"noiseFloorScale", f.noiseFloorScale},
                {"powerOffset", f.powerOffset},
                {"lossThreshold", f.lossThreshold},
                {"reflThreshold", f.reflThreshold},
                {"endThreshold", f.endThreshold}};
}

// Same scheme as the other overloads: floats through number(), the markers array copied whole, the
// comment decoded from GBK.
Json toJson(const TraceEvent& e) {
    return Json{{"type", e.type},
                {"endFlag", e.endFlag},
                {"number", e.number},
                {"distanceKm", number(e.distanceKm)},
                {"level", number(e.level)},
                {"reflectance", number(e.reflectance)},
                {"loss", number(e.loss)},
                {"attenuation", number(e.attenuation)},
                {"cumulativeLoss", number(e.cumulativeLoss)},
                {"markers", array(e.markers)},
                {"time", e.time},
                {"comment", gbkFieldText(e.comment)},
                {"pointIndex", e.pointIndex},
                {"endIndex", e.endIndex},
                {"runStart", e.runStart},
                {"runEnd", e.runEnd},
                {"runPeak", number(e.runPeak)},
                {"reserved", e.reserved},
                {"runGap", e.runGap},
                {"runWindow", e.runWindow}};
}

// Emits only the first eventCount entries of slot.events, in stored order, with fromOriginKm added
// to each.
Json eventsJson(const TraceSlot& slot) {
    Json a = Json::array();
    for (int i = 0; i < slot.eventCount; ++i) {
        const TraceEvent& e = slot.events[i];
        Json j = toJson(e);
        // distanceKm lies on the graph's axis; this is the distance the instrument shows.
        j["fromOriginKm"] = e.time == kNoTime ? Json(nullptr) : number(float(distanceFromOrigin(slot, e.distanceKm)));
        a.push_back(std::move(j));
    }
    return a;
}

// One object per map entry, in map order, with its name decoded from GBK.
Json blocksJson(const SorMap& map) {
    Json a = Json::array();
    for (int i = 0; i < map.count; ++i) {
        const SorBlock& b = map.blocks[i];
        a.push_back(Json{{"name", gbkFieldText(b.name)}, {"version", b.version}, {"size", b.size}, {"offset", b.offset}});
    }
    return a;
}

// Uses the first block whose name begins with "Cks". The stored value is the two bytes 6 past the
// block's offset, read low byte first. It is compared with a CRC16 over every file byte before the
// block, so the checksum block itself is not covered.
Json checksumJson(const SorMap& map, std::span<const uint8_t> file) {
    for (int i = 0; i < map.count; ++i) {
        const SorBlock& b = map.blocks[i];
        // substr(0, 3) on a shorter name yields that shorter name, so a name like "Ck" does not
        // match.
        if (std::string_view(b.name).substr(0, 3) != "Cks") continue;
        const int64_t at = b.offset;
        const int64_t valueAt = at + 6;  // after "Cksum" and its zero byte
        // A negative offset, or a value that would run past the end of the file, ends the search.
        // It then falls through to the null result without looking at later blocks.
        if (at < 0 || valueAt + 2 > int64_t(file.size())) break;
        const uint16_t stored = uint16_t(file[size_t(valueAt)] | (file[size_t(valueAt) + 1] << 8));
        const uint16_t computed = crc16(file.first(size_t(at)));
        return Json{{"stored", stored}, {"computed", computed}, {"matches", stored == computed}};
    }
    // Reached when the map has no checksum block or its value lies outside the file. Both numbers
    // are then null and matches is false.
    return Json{{"stored", nullptr}, {"computed", nullptr}, {"matches", false}};
}

}  // namespace fv::cli
