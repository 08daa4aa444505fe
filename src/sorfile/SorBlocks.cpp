#include "sorfile/SorBlocks.h"

#include "analysis/EventValues.h"
#include "sorfile/bellcorefile.h"

#include <bit>
#include <cstring>
#include <string_view>

namespace fv::sor {
namespace {

// A string into a record field; `clipBit` says what cutting it short costs.
template <size_t N>
void readString(ByteReader& r, char (&field)[N], DecodeState& st, uint32_t clipBit) {
    bool clipped = false;
    r.readString(field, N, clipped);
    if (clipped && !r.failed()) st.clipped |= clipBit;
}

// Reads `count` values of which the first kMaxPulseWidths are kept.
template <class T>
void readPulseArray(ByteReader& r, int count, T* dst) {
    for (int i = 0; i < count; ++i) {
        T v{};
        if constexpr (sizeof(T) == 2) r.readI16(v); else r.readI32(v);
        if (i < kMaxPulseWidths) dst[i] = v;
    }
}

}  // namespace

int32_t eventTypeOfCode(char first, bool firstEvent) {
    if (first == '1' || first == '2') return firstEvent ? kEventStart : kEventReflective;
    return kEventNonReflective;
}

int32_t endFlagOfCode(char second) { return second == 'E' || second == 'D' ? kEndFlagFibreEnd : 0; }

// ---------------------------------------------------------------------------------------
// Reading

void decodeGenParams(ByteReader& r, DecodeState& st) {
    GenParams& g = st.slot.gen;
    r.skipString();  // block name
    r.readFixed(g.languageCode, 2);
    readString(r, g.cableId, st, kClipStrings);
    readString(r, g.fiberId, st, kClipStrings);
    r.readI16(g.fiberType);
    r.readI16(g.wavelengthNm);
    readString(r, g.origLocation, st, kClipStrings);
    readString(r, g.termLocation, st, kClipStrings);
    readString(r, g.cableCode, st, kClipStrings);
    r.readFixed(g.currentDataFlag, 2);
    r.readI32(g.userOffset);
    r.readI32(g.userOffsetDistance);
    readString(r, g.operatorName, st, kClipStrings);
    readString(r, g.comment, st, kClipStrings);
    if (r.failed()) {
        st.clipped |= kClipTruncated;
        return;
    }
    st.slot.source.genTailBegin = r.position();
    st.slot.source.genTailEnd = r.position() + r.remaining();
}

void decodeSupParams(ByteReader& r, DecodeState& st) {
    SupParams& s = st.slot.sup;
    r.skipString();
    for (char* field : {s.supplier, s.mainframeId, s.mainframeSerial, s.moduleId, s.moduleSerial,
                        s.softwareRevision, s.other}) {
        bool clipped = false;
        r.readString(field, kTextFieldSize, clipped);
        if (clipped && !r.failed()) st.clipped |= kClipShownStrings;
    }
    if (r.failed()) st.clipped |= kClipShownTruncated;
}

void decodeFxdParams(ByteReader& r, DecodeState& st) {
    FxdParams& f = st.slot.fxd;
    r.skipString();
    r.readU32(f.dateTime);
    r.readFixed(f.units, 2);
    r.readI16(f.actualWavelength);
    r.readI32(f.acqOffset);
    r.readI32(f.acqOffsetDistance);
    int16_t n = 0;
    r.readI16(n);
    const int count = std::max<int>(n, 0);
    if (count > kMaxPulseWidths) st.clipped |= kClipPulseWidths;
    f.pulseCount = int16_t(std::min(count, kMaxPulseWidths));
    readPulseArray(r, count, f.pulseWidth);
    readPulseArray(r, count, f.dataSpacing);
    readPulseArray(r, count, f.pointsPerPulse);
    r.readI32(f.groupIndex);
    r.readI16(f.backscatter);
    r.readI32(f.averages);
    r.readU16(f.averagingTime);
    r.readI32(f.acqRange);
    r.readI32(f.acqRangeDistance);
    r.readI32(f.frontPanelOffset);
    r.readU16(f.noiseFloor);
    r.readI16(f.noiseFloorScale);
    r.readU16(f.powerOffset);
    r.readU16(f.lossThreshold);
    r.readU16(f.reflThreshold);
    r.readU16(f.endThreshold);
    // The trace type and window coordinates are not kept; the block is written back as read.
    if (r.failed()) st.clipped |= kClipShownTruncated;
    st.slot.params.acqOffset = f.acqOffset;
}

void decodeKeyEvents(ByteReader& r, DecodeState& st) {
    TraceSlot& s = st.slot;
    TraceParams& p = s.params;
    r.skipString();
    int16_t n = 0;
    r.readI16(n);
    const int listed = std::max<int>(n, 0);
    if (listed > kMaxEvents) st.clipped |= kClipEvents;
    int held = 0;
    for (int i = 0; i < listed && !r.failed(); ++i) {
        TraceEvent scratch;
        TraceEvent& e = i < kMaxEvents ? s.events[i] : scratch;
        e = TraceEvent{};
        StoredEventFields& f = e.stored;
        r.readI16(f.number);
        r.readI32(e.time);
        r.readI16(f.attenuation);
        r.readI16(f.loss);
        r.readI32(f.reflectance);
        r.readFixed(f.code, 6);
        r.readFixed(f.technique, 2);
        // Marker locations are placed on the trace once the spacing and the origin are known.
        for (int32_t& m : f.markerTimes) r.readI32(m);
        readString(r, e.comment, st, kClipStrings);
        if (r.failed()) break;
        f.index = i;
        f.type = eventTypeOfCode(f.code[0], i == 0);
        f.endFlag = endFlagOfCode(f.code[1]);
        e.number = f.number;
        e.type = f.type;
        e.endFlag = f.endFlag;
        e.attenuation = milliValue(f.attenuation);
        e.loss = milliValue(f.loss);
        e.reflectance = reflectanceValue(f.reflectance);
        if (i < kMaxEvents) held = i + 1;
    }
    s.eventCount = held;
    s.source.eventCount = listed;
    // A list cut short is not the file's list: saving renumbers it, so it shows so now.
    if (held != listed) s.renumberEvents();
    uint16_t orl = 0;
    r.readI32(p.endToEndLoss);
    r.readI32(p.endToEndStart);
    r.readI32(p.endToEndEnd);
    if (r.readU16(orl)) p.orl = orl;
    r.readI32(p.orlStart);
    r.readI32(p.orlEnd);
    if (r.failed()) {
        st.clipped |= kClipTruncated;  // an event cut short is not kept, nor what follows it
        return;
    }
    s.source.keyTailBegin = r.position();
    s.source.keyTailEnd = r.position() + r.remaining();
}

void decodeDataPoints(ByteReader& r, DecodeState& st) {
    TraceSlot& s = st.slot;
    r.skipString();
    int32_t n = 0, m = 0;
    int16_t groups = 0;
    uint16_t scale = 0;
    r.readI32(n);
    r.readI16(groups);  // only the first scale-factor group is read
    r.readI32(m);
    r.readU16(scale);
    if (r.failed()) {
        st.clipped |= kClipShownTruncated;
        return;
    }
    st.sawDataPoints = true;
    st.scale = scale;
    const int64_t wanted = std::min<int64_t>(std::max(n, 0), std::max(m, 0));
    if (wanted > kMaxPoints || n != m) st.clipped |= kClipPoints;
    int64_t held = std::min<int64_t>(wanted, kMaxPoints);
    const int64_t available = int64_t(r.remaining() / 2);
    if (held > available) {
        held = available;
        st.clipped |= kClipShownTruncated;
    }
    const uint8_t* p = r.data() + r.position();
    s.source.dataScale = scale;
    s.source.dataValuesBegin = r.position();
    r.skip(size_t(held) * 2);
    if (scale != 0) {
        const float divisor = levelDivisor(scale);
        for (int64_t i = 0; i < held; ++i) {
            const uint16_t v = uint16_t(p[2 * i] | (p[2 * i + 1] << 8));
            s.level[i] = -float(v) / divisor;
        }
    }
    const int32_t count = int32_t(held);
    s.pointCount = count;
    s.params.pointCount = count;
    s.params.markerA = count / 3;
    s.params.markerB = 2 * count / 3;
    s.vendor.v[10] = s.params.markerA;
    s.vendor.v[11] = s.params.markerB;
}

void decodeUserName(ByteReader& r, DecodeState& st, bool& isOurs) {
    TraceSlot& s = st.slot;
    int32_t* v = s.vendor.v;
    std::fill(v, v + kVendorEntries, 0);
    v[10] = v[11] = -1;
    st.vendorEventValues = -1;
    isOurs = false;
    r.skipString();
    int32_t version = 0;
    if (!r.readI32(version)) return;
    v[0] = version;
    if (version > 19999) r.skip(6);
    if (version >= 200) {
        r.readI32(v[1]);
        r.readI32(v[2]);
    }
    isOurs = version >= 200 && !r.failed() && v[1] == kVendorIdentifier;
    if (version > 200 && r.remaining() >= 128) {
        for (int i = 0; i < 6; ++i) {
            r.readI32(v[3 + i]);
            s.params.vendorWords[i] = v[3 + i];
        }
        r.readI32(v[9]);
        int32_t a = 0, b = 0;
        r.readI32(a);
        r.readI32(b);
        if (version > 202 && !r.failed()) {
            v[10] = a;
            v[11] = b;
            s.params.markerA = a;
            s.params.markerB = b;
        }
        r.skip(23 * 4);
    }
    if (version >= 202) {
        r.readI32(v[35]);
        if (r.readI32(v[36])) {
            int held = 0;
            while (held < kVendorEventValues && r.readI32(v[37 + held])) ++held;
            st.vendorEventValues = held;
        }
    }
    // Our own block is rewritten from the records; another maker's is kept as it is.
    if (r.failed()) st.clipped |= isOurs ? kClipTruncated : kClipShownTruncated;
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

// The stored bytes while `value` still reads as them, else the value in thousandths.
int16_t milli16(float value, bool fromFile, int16_t stored) {
    if (fromFile && value == milliValue(stored)) return stored;
    return saturate<int16_t>(toMilli(value));
}

int32_t reflectanceMilli(float value, bool fromFile, int32_t stored) {
    const float read = reflectanceValue(stored);
    if (fromFile && (value == read || (std::isnan(value) && std::isnan(read)))) return stored;
    return toMilli(value);
}

}  // namespace

void encodeGenParams(ByteWriter& w, const GenParams& g, std::span<const uint8_t> tail) {
    w.string("GenParams");
    w.fixed(std::string_view(g.languageCode, 2), 2);
    w.string(g.cableId);
    w.string(g.fiberId);
    w.i16(g.fiberType);
    w.i16(g.wavelengthNm);
    w.string(g.origLocation);
    w.string(g.termLocation);
    w.string(g.cableCode);
    w.fixed(std::string_view(g.currentDataFlag, 2), 2);
    w.i32(g.userOffset);
    w.i32(g.userOffsetDistance);
    w.string(g.operatorName);
    w.string(g.comment);
    w.bytes(tail.data(), tail.size());
}

void encodeSupParams(ByteWriter& w, const SupParams& s) {
    w.string("SupParams");
    for (const char* field : {s.supplier, s.mainframeId, s.mainframeSerial, s.moduleId, s.moduleSerial,
                              s.softwareRevision, s.other})
        w.string(field);
}

void encodeFxdParams(ByteWriter& w, const FxdParams& f) {
    w.string("FxdParams");
    w.u32(f.dateTime);
    w.fixed(std::string_view(f.units, 2), 2);
    w.i16(f.actualWavelength);
    w.i32(f.acqOffset);
    w.i32(f.acqOffsetDistance);
    w.i16(f.pulseCount);
    w.i16(f.pulseWidth[0]);
    w.i32(f.dataSpacing[0]);
    w.i32(f.pointsPerPulse[0]);
    w.i32(f.groupIndex);
    w.i16(f.backscatter);
    w.i32(f.averages);
    w.u16(f.averagingTime);
    w.i32(f.acqRange);
    w.i32(f.acqRangeDistance);
    w.i32(f.frontPanelOffset);
    w.u16(f.noiseFloor);
    w.i16(f.noiseFloorScale);
    w.u16(f.powerOffset);
    w.u16(f.lossThreshold);
    w.u16(f.reflThreshold);
    w.u16(f.endThreshold);
    w.fixed("ST", 2);
    for (int i = 0; i < 4; ++i) w.i32(0);
}

// An event the file held writes back what it stored for every field whose value did not
// change; events the program made, and changed fields, follow the program's own rules. The
// numbers the file gave stay while the list is the file's list; any change renumbers it.
void encodeKeyEvents(ByteWriter& w, const TraceSlot& s, std::span<const uint8_t> tail) {
    const int count = std::clamp(s.eventCount, 0, kMaxEvents);
    bool listAsRead = s.source.size > 0 && count == s.source.eventCount;
    for (int i = 0; i < count && listAsRead; ++i) listAsRead = s.events[i].stored.index == i;
    w.string("KeyEvents");
    w.i16(int16_t(count));
    for (int i = 0; i < count; ++i) {
        const TraceEvent& e = s.events[i];
        const StoredEventFields& f = e.stored;
        const bool fromFile = f.index >= 0;
        w.i16(listAsRead ? f.number : int16_t(i + 1));
        w.i32(e.time);
        w.i16(milli16(e.attenuation, fromFile, f.attenuation));
        w.i16(milli16(e.loss, fromFile, f.loss));
        w.i32(reflectanceMilli(e.reflectance, fromFile, f.reflectance));
        char code[6] = {'0', 'F', '9', '9', '9', '9'};
        if (fromFile) std::memcpy(code, f.code, 6);
        if (!fromFile || e.type != f.type) code[0] = e.type == kEventNonReflective ? '0' : '1';
        if (!fromFile || e.endFlag != f.endFlag) code[1] = e.endFlag == kEndFlagFibreEnd ? 'E' : 'F';
        w.fixed(std::string_view(code, 6), 6);
        w.fixed(fromFile ? std::string_view(f.technique, 2) : std::string_view("LS"), 2);
        for (int k = 0; k < 5; ++k) {
            const bool unmoved = fromFile && e.markers[k] == pointOfTime(s, f.markerTimes[k]);
            w.i32(unmoved ? f.markerTimes[k] : timeOfPoint(s, e.markers[k]));
        }
        // A note the file gave (or one an edit carried over) stays; a new event gets a blank.
        w.string(fromFile || e.comment[0] ? e.comment : " ");
    }
    const TraceParams& p = s.params;
    w.i32(p.endToEndLoss);
    w.i32(p.endToEndStart);
    w.i32(p.endToEndEnd);
    w.u16(saturate<uint16_t>(p.orl));
    w.i32(p.orlStart);
    w.i32(p.orlEnd);
    w.bytes(tail.data(), tail.size());
}

void encodeLnkParams(ByteWriter& w) {
    w.string("LnkParams");
    w.i16(1);        // one landmark
    w.i16(1);        // its number
    w.fixed("", 2);  // code
    w.i32(0);        // location
    w.i16(1);        // related event
    w.i32(0);        // longitude
    w.i32(0);        // latitude
    w.i16(1);        // fibre correction factor
    w.i32(0);        // sheath marker entering
    w.i32(0);        // sheath marker leaving
    w.fixed("FT", 2);
    w.i16(88);       // mode field diameter
    w.string("");
}

namespace {

// |level| in 0.001 dB, rounded half up by the next decimal as toMilli does, and saturated
// to the 16-bit field; NaN gives 0. Written without branches so that the data points, the
// bulk of a file, encode a vector at a time. The product x 10000 is taken in single
// precision, so a float a hair below a half (0.0025f) rounds up where toMilli's double
// product rounds down; every level read from a file still writes back its own value.
inline uint16_t levelToMilli(float level) {
    // On the bits of |level|: positive floats order like integers, so the clamp and the
    // test for infinity and NaN need no floating-point comparison (which would keep the
    // compiler from vectorising the loop).
    constexpr uint32_t kLargest = std::bit_cast<uint32_t>(65.5354f);  // the largest that reads 65535
    constexpr uint32_t kInfinity = 0x7f800000u;
    uint32_t b = std::bit_cast<uint32_t>(level) & 0x7fffffffu;
    b &= 0u - uint32_t(b < kInfinity);  // infinity and NaN write 0
    b = std::min(b, kLargest);
    const float t = float(int32_t(std::bit_cast<float>(b) * 10000.0f));
    // (t + 5) / 10 in whole numbers: 0.1f lies slightly above a tenth, so a multiple of ten
    // never falls short of its quotient, and the excess stays far below one.
    return uint16_t(int32_t((t + 5.0f) * 0.1f));
}

// The data points' bytes. The output is bytes, which may alias anything; saying that it does
// not lets the loop run a vector at a time.
void levelsToMilli(const float* __restrict level, uint8_t* __restrict out, int n) {
    for (int i = 0; i < n; ++i) {
        const uint16_t v = levelToMilli(level[i]);
        out[2 * i] = uint8_t(v);
        out[2 * i + 1] = uint8_t(v >> 8);
    }
}

}  // namespace

void encodeDataPts(ByteWriter& w, const TraceSlot& s, uint16_t scale) {
    const int n = std::clamp(s.pointCount, 0, kMaxPoints);
    w.string("DataPts");
    w.i32(n);
    w.i16(1);
    w.i32(n);
    w.u16(scale);
    uint8_t* values = w.reserve(size_t(n) * 2);
    if (!values) return;
    if (scale == 1000) {
        levelsToMilli(s.level, values, n);
        return;
    }
    const double divisor = levelDivisor(scale);
    for (int i = 0; i < n; ++i) {
        const double x = std::fabs(double(s.level[i])) * divisor;
        const uint16_t v = std::isfinite(x) ? uint16_t(std::min(std::floor(x + 0.5), 65535.0)) : 0;
        values[2 * i] = uint8_t(v);
        values[2 * i + 1] = uint8_t(v >> 8);
    }
}

bool levelsAsRead(const TraceSlot& s) {
    if (s.source.dataScale == 0) return false;
    const int n = std::clamp(s.pointCount, 0, kMaxPoints);
    if (s.source.dataValuesBegin + size_t(n) * 2 > s.source.size) return false;
    const uint8_t* p = s.source.bytes + s.source.dataValuesBegin;
    const float divisor = levelDivisor(s.source.dataScale);
    for (int i = 0; i < n; ++i) {
        const uint16_t v = uint16_t(p[2 * i] | (p[2 * i + 1] << 8));
        if (s.level[i] != -float(v) / divisor) return false;
    }
    return true;
}

void encodeUserName(ByteWriter& w, const TraceSlot& s, int count) {
    const TraceParams& p = s.params;
    w.string("UserName");
    w.i32(20001);
    w.i32(1060232947);
    w.i16(7297);
    w.i32(kVendorIdentifier);
    w.i32(saturate<int32_t>(truncToInt(double(p.vendorValue) * 1000.0)));
    for (int32_t word : p.vendorWords) w.i32(word);
    w.i32(saturate<int32_t>(int64_t(count) * 100));
    w.i32(p.markerA);
    w.i32(p.markerB);
    for (int i = 0; i < 23; ++i) w.i32(0);
    for (int i = 35; i < kVendorEntries; ++i) w.i32(s.vendor.v[i]);
}

// Integers that came from the file are rounded, not truncated, so that an unchanged
// trace writes back what it read.
void rebuildFxd(TraceSlot& s) {
    const TraceParams& p = s.params;
    FxdParams& f = s.fxd;
    f = FxdParams{};
    f.dateTime = p.dateTime;
    f.units[0] = 'm';
    f.units[1] = 't';
    f.actualWavelength = saturate<int16_t>(p.wavelength);
    f.acqOffset = p.acqOffset;
    f.acqOffsetDistance = 0;
    f.pulseCount = 1;
    f.pulseWidth[0] = saturate<int16_t>(p.pulseWidthNs);
    f.dataSpacing[0] = p.dataSpacing;
    f.pointsPerPulse[0] = p.pointCount;
    f.groupIndex = saturate<int32_t>(roundToInt(double(p.ior) * 100000.0));
    f.backscatter = saturate<int16_t>(roundToInt(double(p.backscatterDb) * 10.0));
    f.averages = 512;
    f.averagingTime = saturate<uint16_t>(roundToInt(double(p.averagingTimeS) * 10.0));
    f.acqRange = saturate<int32_t>(truncToInt(p.dataSpacing / 10000.0 * p.pointCount));
    f.acqRangeDistance = saturate<int32_t>(roundToInt(double(p.rangeKm) * 10000.0));
    f.noiseFloor = saturate<uint16_t>(roundToInt(std::fabs(double(p.noiseFloorDb)) * 1000.0));
    f.lossThreshold = saturate<uint16_t>(roundToInt(std::fabs(double(p.lossThresholdDb)) * 1000.0));
    f.reflThreshold = saturate<uint16_t>(roundToInt(std::fabs(double(p.reflThresholdDb)) * 1000.0));
    f.endThreshold = saturate<uint16_t>(roundToInt(std::fabs(double(p.endThresholdDb)) * 1000.0));
}

// A level or cumulative loss in 0.001 dB, held to +-16 000 dB: no trace comes near, and
// within that range a float reads back as the very value written, so saving settles.
int32_t storedLevelMilli(float db) {
    constexpr double kLargestDb = 16000;
    return toMilli(std::clamp(double(db), -kLargestDb, kLargestDb));
}

void prepareVendor(TraceSlot& s) {
    int32_t* v = s.vendor.v;
    const int count = std::clamp(s.eventCount, 0, kMaxEvents);
    v[35] = count;
    v[36] = count > 0 ? storedLevelMilli(s.events[0].level) : 0;
    std::fill(v + 37, v + kVendorEntries, 0);
    for (int i = 0; i < count && i < kVendorEventValues; ++i) v[37 + i] = storedLevelMilli(s.events[i].cumulativeLoss);
}

}  // namespace fv::sor
