#pragma once
// One decoder and one encoder per block the program knows. The decoders fill the slot's
// records from a block's bytes and note what they had to clip; the encoders write a block
// from the records. Used by decodeTraceFile and encodeTraceFile only.

#include "document/TraceRecords.h"
#include "sorfile/ByteCursor.h"
#include "sorfile/bellcorefile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace fv::sor {

// What the block decoders of one file share.
struct DecodeState {
    TraceSlot& slot;
    bool sawDataPoints = false;
    uint16_t scale = 0;
    uint32_t clipped = kClipNone;
    // Per-event values the "UserName" block really holds: -1 when it ends before the level
    // of event 0, else how many cumulative losses follow it. A block cut short must not pass
    // its missing entries off as zeros.
    int vendorEventValues = -1;
};

// A value stored in thousandths, as the records hold it. The writer compares with this same
// expression to tell an unchanged value from an edited one.
inline float milliValue(int32_t stored) { return float(stored) / 1000.0f; }
inline float reflectanceValue(int32_t stored) {
    return isNoValueReflectance(stored) ? std::numeric_limits<float>::quiet_NaN() : milliValue(stored);
}
// The data points' scale factor is in thousandths: a value v is the level -v x s / 1000000 dB,
// read as -v / levelDivisor(s). The divisor is 1000 exactly for the usual scale of 1000.
inline float levelDivisor(uint16_t scale) { return float(1.0e6 / double(scale)); }

// Event codes: the first character '0' is non-reflective, '1' reflective (the launch when it
// is the first event), '2' saturated reflective, shown as reflective too; any other first
// character is taken as non-reflective, the kind that claims nothing about a reflection. A
// second character 'E' (end of fibre) or 'D' (end of fibre moved by the user) marks the end.
int32_t eventTypeOfCode(char first, bool firstEvent);
int32_t endFlagOfCode(char second);

void decodeGenParams(ByteReader& r, DecodeState& st);
void decodeSupParams(ByteReader& r, DecodeState& st);
void decodeFxdParams(ByteReader& r, DecodeState& st);
void decodeKeyEvents(ByteReader& r, DecodeState& st);
void decodeDataPoints(ByteReader& r, DecodeState& st);
// `isOurs` is set when the block is one this program writes.
void decodeUserName(ByteReader& r, DecodeState& st, bool& isOurs);

// `tail` holds bytes of the block past the fields the program knows, written back after them.
void encodeGenParams(ByteWriter& w, const GenParams& g, std::span<const uint8_t> tail);
void encodeSupParams(ByteWriter& w, const SupParams& s);
void encodeFxdParams(ByteWriter& w, const FxdParams& f);
void encodeKeyEvents(ByteWriter& w, const TraceSlot& s, std::span<const uint8_t> tail);
void encodeLnkParams(ByteWriter& w);
// The data points with scale factor `scale` (the file's own, or 1000 for a made trace).
void encodeDataPts(ByteWriter& w, const TraceSlot& s, uint16_t scale);
// Whether the slot's levels are still the ones its file's data points read as.
bool levelsAsRead(const TraceSlot& s);
void encodeUserName(ByteWriter& w, const TraceSlot& s, int count);

// The program's own records made ready for writing a trace that has no file behind it.
void rebuildFxd(TraceSlot& s);
void prepareVendor(TraceSlot& s);

template <class T>
T saturate(int64_t v) {
    return T(std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}
// Rounds to the nearest integer; non-finite gives 0, values beyond int64 saturate first.
inline int64_t roundToInt(double x) {
    if (!std::isfinite(x)) return 0;
    return std::llround(std::clamp(x, -9.0e18, 9.0e18));
}
inline int64_t truncToInt(double x) {
    if (!std::isfinite(x)) return 0;
    return int64_t(std::clamp(x, -9.0e18, 9.0e18));
}

}  // namespace fv::sor
