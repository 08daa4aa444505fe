#pragma once
// Reading and writing Bellcore SR-4731 issue 2 trace files.

#include "document/TraceRecords.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace fv {

inline constexpr int kMaxMapBlocks = 64;   // entries held, the map itself not among them
inline constexpr int kBlockNameSize = 32;  // a name as shown; the file's own bytes are written back

// The blocks the program knows, by the first three characters of their names.
enum class BlockKind { Other, Gen, Sup, Fxd, Key, Lnk, Dat, Use, Cks };

struct SorBlock {
    char name[kBlockNameSize] = {};
    int16_t version = 0;
    int32_t size = 0;
    int64_t offset = 0;           // computed start in the file
    BlockKind kind = BlockKind::Other;  // Other for a second block of a known kind
    size_t entryBegin = 0;        // where its map entry's name starts
    size_t entryNameEnd = 0;      // just past the name's zero byte
};

struct SorMap {
    int16_t version = 0;
    int32_t size = 0;
    int16_t listedCount = 0;  // as the file says, the map included
    int count = 0;            // entries held (the map is not among them)
    size_t entriesEnd = 0;    // where the last entry held ends
    SorBlock blocks[kMaxMapBlocks];
};

// Map versions 200 to 299 are revisions of issue 2.
inline bool isIssue2MapVersion(int version) { return version >= 200 && version <= 299; }

// Decodes a whole file into `slot` and keeps its bytes as the slot's source. Returns 1 when
// the file starts with a valid issue-2 map and holds a trace that can be shown (at least two
// points, a positive group index and data spacing, a non-zero scale), else 0. Everything of
// a previous file in the slot is cleared first. `slot.clipped` tells what the records could
// not hold. The losses, reflectances and attenuations are the file's; the levels and
// cumulative losses are computed (or taken from this program's own block).
int decodeTraceFile(std::span<const uint8_t> file, TraceSlot& slot);
// Reads only the map; false when the file has no valid issue-2 map.
bool decodeMap(std::span<const uint8_t> file, SorMap& map);

// Encodes `slot` into `out`; returns the number of bytes, or 0 when the trace does not fit.
// A trace read from a file is written in its file's layout: every block the program does not
// edit is copied from the source, the general parameters, the key events and the program's
// own block are written from the records (an unchanged field writes back its stored bytes),
// and the checksum follows the content. A trace without a source gets the program's eight
// blocks. Rebuilds the slot's `fxd` (when it has no source) and prepares its `vendor` as a
// side effect. `count` is the vendor count argument (callers pass 0).
size_t encodeTraceFile(std::span<uint8_t> out, TraceSlot& slot, int count = 0);

// x x 1000 rounded half away from zero by the next decimal digit; non-finite gives 0 and
// values beyond the int32 range saturate.
int32_t toMilli(double x);
// CRC-16 (polynomial 0x1021, initial 0xFFFF, no reflection, no final xor).
uint16_t crc16(std::span<const uint8_t> bytes);
uint16_t crc16Bitwise(std::span<const uint8_t> bytes);

// The time unit of one point (first data spacing / 10000) in single precision.
float pointTime(int32_t dataSpacing);
// Point index of a time counted from the first point, truncated toward zero.
int32_t fileTimeToPoint(int64_t time, float T);
// The time from the first point written for point `index`: the smallest time that reads
// back as `index` (so re-saving never loses a point), saturated to the int32 range.
int32_t pointToFileTime(int32_t index, float T);

// Times in a file (events, their markers) count from the file's origin. The point such a
// time falls on, held onto the trace.
int32_t pointOfTime(const TraceSlot& slot, int64_t time);
// The time from the origin that reads back as point `index`.
int32_t timeOfPoint(const TraceSlot& slot, int32_t index);

// A stored reflectance that means "no value".
inline bool isNoValueReflectance(int32_t stored) { return stored <= INT32_MIN + 1 || stored == INT32_MAX; }

}  // namespace fv
