// The numbers of the trace file: thousandths, the checksum, and times against points.
#include "sorfile/bellcorefile.h"
#include "sorfile/SorBlocks.h"

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

using sor::saturate;
using sor::truncToInt;

// CRC-16/CCITT-FALSE, eight bytes at a time: table k holds the CRC of a byte followed by
// k zero bytes, so eight lookups replace eight rounds of the byte-wise loop.
struct CrcTables {
    uint16_t t[8][256];
    constexpr CrcTables() : t{} {
        for (int b = 0; b < 256; ++b) {
            uint16_t c = uint16_t(b << 8);
            for (int k = 0; k < 8; ++k) c = uint16_t(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
            t[0][b] = c;
        }
        for (int k = 1; k < 8; ++k)
            for (int b = 0; b < 256; ++b)
                t[k][b] = uint16_t((t[k - 1][b] << 8) ^ t[0][(t[k - 1][b] >> 8) & 0xFF]);
    }
};
constexpr CrcTables kCrc;

}  // namespace

float pointTime(int32_t dataSpacing) { return float(dataSpacing / 10000.0); }

int32_t fileTimeToPoint(int64_t time, float T) {
    if (!(T > 0)) return 0;
    return saturate<int32_t>(truncToInt(double(time) / double(T)));
}

int32_t pointToFileTime(int32_t index, float T) {
    if (!(T > 0)) return 0;
    if (index <= 0) return 0;
    int64_t t = int64_t(std::ceil(double(index) * double(T)));
    // Step to the smallest time that reads back as the index (the float arithmetic of the
    // reader can sit a hair either side of the exact product).
    while (t > 0 && fileTimeToPoint(t - 1, T) >= index) --t;
    while (t < INT32_MAX && fileTimeToPoint(t, T) < index) ++t;
    return saturate<int32_t>(t);
}

int32_t pointOfTime(const TraceSlot& slot, int64_t time) {
    const int n = std::max(slot.pointCount, 1);
    const int32_t point = fileTimeToPoint(time + slot.originTime, pointTime(slot.params.dataSpacing));
    return std::clamp(point, 0, n - 1);
}

int32_t timeOfPoint(const TraceSlot& slot, int32_t index) {
    const int64_t fromFirst = pointToFileTime(index, pointTime(slot.params.dataSpacing));
    return saturate<int32_t>(fromFirst - slot.originTime);
}

int32_t toMilli(double x) {
    if (!std::isfinite(x)) return 0;
    x = std::clamp(x, -2147483.647, 2147483.647);
    const int64_t t = int64_t(x * 10000.0);
    const int64_t r = t % 10;
    int64_t q = t / 10;
    if (x >= 0 && r >= 5) ++q;
    if (x < 0 && r <= -5) --q;
    return int32_t(q);
}

uint16_t crc16Bitwise(std::span<const uint8_t> bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : bytes) {
        crc ^= uint16_t(byte << 8);
        for (int k = 0; k < 8; ++k) crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

uint16_t crc16(std::span<const uint8_t> bytes) {
    uint16_t crc = 0xFFFF;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    const auto& t = kCrc.t;
    while (n >= 8) {
        crc = uint16_t(t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]] ^
                       t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
        p += 8;
        n -= 8;
    }
    while (n--) crc = uint16_t((crc << 8) ^ t[0][((crc >> 8) ^ *p++) & 0xFF]);
    return crc;
}

}  // namespace fv
