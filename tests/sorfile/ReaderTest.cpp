// The trace reader: fields of each block, derived values, and files that break the rules.

#include "sorfile/bellcorefile.h"
#include "support/SorBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace fv;
using namespace fv::test;

namespace {

// Each test takes a fresh slot from the heap, and the decoder fills it in place through a
// reference.
std::unique_ptr<TraceSlot> newSlot() { return std::make_unique<TraceSlot>(); }

// Wraps the bytes as a read-only span for decodeTraceFile; the tests treat a return of 1 as a
// trace that can be shown and 0 as a refused file.
int decode(const std::vector<uint8_t>& bytes, TraceSlot& slot) {
    return decodeTraceFile(std::span<const uint8_t>(bytes), slot);
}

}  // namespace

TEST(Reader, DecodesEveryBlockOfAPlainFile) {
    auto s = newSlot();
    // basicFile(1000) builds an issue-2 file with every block filled, so each check below pins one
    // field that its block yields.
    ASSERT_EQ(decode(basicFile(1000).build(), *s), 1);
    EXPECT_EQ(s->clipped, kClipNone);
    EXPECT_EQ(s->pointCount, 1000);
    EXPECT_STREQ(s->gen.cableId, "C1");
    EXPECT_EQ(s->gen.fiberType, 652);
    EXPECT_STREQ(s->gen.comment, "Comment");
    EXPECT_STREQ(s->sup.moduleId, "MOD-101");
    EXPECT_STREQ(s->sup.softwareRevision, "1.0");
    EXPECT_EQ(s->fxd.groupIndex, 146800);
    EXPECT_EQ(s->fxd.averagingTime, 1800);  // tenths of a second, as stored

    const TraceParams& p = s->params;
    // The index of refraction is the stored group index over 100000: 146800 gives 1.468.
    EXPECT_FLOAT_EQ(p.ior, 1.468f);
    // No acquisition range stored: the points' span, 1000 x T = 10000 units of 100 ps.
    EXPECT_FLOAT_EQ(p.rangeKm, float(10000 * 2.99792458 / 146800));
    EXPECT_EQ(p.pulseWidthNs, 100);
    EXPECT_EQ(p.wavelength, 15500);
    EXPECT_FLOAT_EQ(p.backscatterDb, 80.2f);
    // The stored 1800 tenths divided by ten gives 180 s.
    EXPECT_FLOAT_EQ(p.averagingTimeS, 180.0f);
    EXPECT_FLOAT_EQ(p.noiseFloorDb, -50.0f);
    EXPECT_FLOAT_EQ(p.reflThresholdDb, 65.0f);
    EXPECT_FLOAT_EQ(p.lossThresholdDb, 0.05f);
    EXPECT_FLOAT_EQ(p.endThresholdDb, 3.0f);
    // With no vendor block these are the default markers at a third and two thirds of the points:
    // 1000 / 3 = 333 and 2000 / 3 = 666.
    EXPECT_EQ(p.markerA, 333);
    EXPECT_EQ(p.markerB, 666);

    // Distances: point i at i x T x 2.99792458 / groupIndex, with T = 10.
    const double step = 10 * 2.99792458 / 146800;
    // The step is 10 x 2.99792458 / 146800, about 0.000204 km, so point 0 is exactly zero and
    // point 999 lies near 0.204 km.
    EXPECT_EQ(s->distance[0], 0.0f);
    EXPECT_FLOAT_EQ(s->distance[999], float(999 * step));
    EXPECT_NEAR(s->level[10], -5.010f, 1e-6);

    // The file holds a start event and one loss event. The second event's time, 5000, divided by T
    // = 10 gives point 500, and its distance uses the same formula as the points.
    ASSERT_EQ(s->eventCount, 2);
    EXPECT_EQ(s->events[0].type, kEventStart);
    EXPECT_EQ(s->events[1].type, kEventNonReflective);
    EXPECT_EQ(s->events[1].pointIndex, 500);
    EXPECT_FLOAT_EQ(s->events[1].loss, 0.15f);
    EXPECT_FLOAT_EQ(s->events[1].distanceKm, float(5000 * 2.99792458 / 146800));
    // All five marker slots are checked, including the last one, which is zero here.
    const int32_t expectedMarkers[5] = {300, 500, 510, 800, 0};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(s->events[1].markers[k], expectedMarkers[k]);
    // The start event carries no cumulative loss.
    EXPECT_EQ(s->events[0].cumulativeLoss, 0.0f);
}

// Every distance is i x T x C rounded once to single precision, whatever the point count.
TEST(Reader, DistancesAreEachPointsTimeTheStepRoundedOnce) {
    // T comes from pointTime for a data spacing of 100000. The step is kept in double, so the
    // exact comparison below asks for i x step rounded once rather than a running float sum.
    const double step = double(pointTime(100000)) * (2.99792458 / 146800);
    // Two points is the fewest a trace can have; one point is refused further down.
    for (int n : {2, 3, 1003}) {
        auto s = newSlot();
        ASSERT_EQ(decode(basicFile(n).build(), *s), 1);
        for (int i = 0; i < n; ++i) ASSERT_EQ(s->distance[i], float(i * step)) << n << " " << i;
    }
}

// The range shown is the acquisition range, a time like the events'; the distance field is
// filled in several units by makers and is not used. A stored range that disagrees with the
// points' span (1000 points x T 10 = 10000) by more than a factor of two gives way to it.
struct RangeCase {
    const char* name;
    // The acquisition range stored in the fixed parameters, in the same time units as T.
    int32_t acqRange;
    const char* units;
    // The distance field, which the reader keeps as read but never uses for the range.
    int32_t acqRangeDistance;
    // The time the shown range must come from, turned into km by x 2.99792458 / 146800.
    int32_t shownTime;
};
class ReaderRange : public testing::TestWithParam<RangeCase> {};
// Only the fixed-parameter block, block 2 of basicFile, is replaced, so the 1000 points and their
// span of 10000 stay the same in every case.
TEST_P(ReaderRange, ComesFromTheAcquisitionRangeTime) {
    FxdSpec fx;
    fx.acqRange = GetParam().acqRange;
    fx.units = GetParam().units;
    fx.acqRangeDistance = GetParam().acqRangeDistance;
    SorFile f = basicFile(1000);
    f.blocks[2] = fxdBlock(fx);
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    EXPECT_FLOAT_EQ(s->params.rangeKm, float(GetParam().shownTime * (2.99792458 / 146800)));
    EXPECT_EQ(s->fxd.acqRangeDistance, GetParam().acqRangeDistance);  // kept as read
}
// The bounds are inclusive: 5000 and 20000, half and twice the span of 10000, are kept. 4999,
// 20001, zero and negative values fall back to 10000, and neither the units nor the distance
// changes the outcome.
INSTANTIATE_TEST_SUITE_P(Ranges, ReaderRange,
                         testing::Values(RangeCase{"AsStored", 9800, "mt", 200000, 9800},
                                         RangeCase{"DistanceInOtherUnitsIgnored", 9800, "km", 99828645, 9800},
                                         RangeCase{"NoneStored", 0, "mt", 0, 10000},
                                         RangeCase{"HalfTheSpanStillAgrees", 5000, "mi", 124, 5000},
                                         RangeCase{"TwiceTheSpanStillAgrees", 20000, "mt", 0, 20000},
                                         RangeCase{"TooLong", 20001, "mt", 0, 10000},
                                         RangeCase{"TooShort", 4999, "ft", 650000, 10000},
                                         RangeCase{"Negative", -10000, "mt", 0, 10000}),
                         [](const auto& info) { return std::string(info.param.name); });

// code is the six-character event code, first says whether it goes on event 0 or on event 1, and
// type and endFlag are what the reader must derive from it.
struct CodeCase {
    const char* code;
    bool first;
    int32_t type;
    int32_t endFlag;
};
class ReaderEventCode : public testing::TestWithParam<CodeCase> {};
// Event 0 starts with a start code and event 1 sits at time 100, point 10 of 100, so only the
// tested code differs between cases.
TEST_P(ReaderEventCode, GivesTypeAndEndFlag) {
    std::vector<EventSpec> events(2);
    events[0].code = "1F9999";
    events[GetParam().first ? 0 : 1].code = GetParam().code;
    events[1].time = 100;
    SorFile f = basicFile(100);
    f.blocks[3] = keyEventsBlock(events);
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    const TraceEvent& e = s->events[GetParam().first ? 0 : 1];
    EXPECT_EQ(e.type, GetParam().type);
    EXPECT_EQ(e.endFlag, GetParam().endFlag);
}
// Only a first event with a leading 1 is a start, and a leading 0 is non-reflective even on the
// first event. For later events a leading 1 or 2 gives reflective and a leading 0 or X gives
// non-reflective. A second character of E or D sets the fibre-end flag; A, F and M do not.
INSTANTIATE_TEST_SUITE_P(Codes, ReaderEventCode,
                         testing::Values(CodeCase{"1F9999", true, kEventStart, 0},
                                         CodeCase{"0F9999", true, kEventNonReflective, 0},
                                         CodeCase{"1F9999", false, kEventReflective, 0},
                                         CodeCase{"1E9999", false, kEventReflective, kEndFlagFibreEnd},
                                         CodeCase{"0E9999", false, kEventNonReflective, kEndFlagFibreEnd},
                                         CodeCase{"2E9999", false, kEventReflective, kEndFlagFibreEnd},
                                         CodeCase{"1D9999", false, kEventReflective, kEndFlagFibreEnd},
                                         CodeCase{"0D9999", false, kEventNonReflective, kEndFlagFibreEnd},
                                         CodeCase{"0A9999", false, kEventNonReflective, 0},
                                         CodeCase{"XM9999", false, kEventNonReflective, 0}),
                         [](const auto& info) {
                             // This gives names such as First_1F9999; every code here is made of
                             // letters and digits, which test names allow.
                             return std::string(info.param.first ? "First" : "Later") + "_" + info.param.code;
                         });

// With no vendor block the markers default to thirds: 3001 / 3 = 1000 and 6002 / 3 = 2000, and
// vendor words 10 and 11 mirror them.
TEST(Reader, DataPointsGiveDefaultMarkersAtThirds) {
    SorFile f = basicFile(3001);
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    EXPECT_EQ(s->params.markerA, 1000);
    EXPECT_EQ(s->params.markerB, 2000);
    EXPECT_EQ(s->vendor.v[10], 1000);
    EXPECT_EQ(s->vendor.v[11], 2000);
}

// Says which parts of the vendor block a version must be read for: the two markers, the per-event
// values and the vendor words.
struct VendorCase {
    int32_t version;
    bool markers;
    bool perEvent;
    bool words;
};
class ReaderVendor : public testing::TestWithParam<VendorCase> {};
TEST_P(ReaderVendor, VersionDecidesWhatTheBlockCarries) {
    const VendorCase c = GetParam();
    SorFile f = basicFile(3001);
    // The block goes in before the last block. It carries markers 111 and 222, an event-0 level of
    // -4500 and cumulative losses 0 and 700, all in thousandths.
    f.blocks.insert(f.blocks.end() - 1, userNameBlock(c.version, 111, 222, -4500, {0, 700}));
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    EXPECT_EQ(s->vendor.v[0], c.version);
    EXPECT_EQ(s->params.markerA, c.markers ? 111 : 1000);
    EXPECT_EQ(s->params.markerB, c.markers ? 222 : 2000);
    // Word 10 holds the stored marker, or -1 when this version carries none.
    EXPECT_EQ(s->vendor.v[10], c.markers ? 111 : -1);
    EXPECT_EQ(s->params.vendorWords[0], c.words ? 10 : 0);
    if (c.perEvent) {
        EXPECT_FLOAT_EQ(s->events[0].level, -4.5f);
        EXPECT_FLOAT_EQ(s->events[1].cumulativeLoss, 0.7f);
        // Event 1's level is event 0's level less its cumulative loss: -4.5 - 0.7 = -5.2.
        EXPECT_FLOAT_EQ(s->events[1].level, -5.2f);
        // Word 35 counts the per-event values taken, two here.
        EXPECT_EQ(s->vendor.v[35], 2);
    } else {
        // Without per-event values the loss is computed from the trace, which differs from 0.7.
        EXPECT_NE(s->events[1].cumulativeLoss, 0.7f);
    }
    // vendorValue comes only from blocks that carry our identifier
    EXPECT_FLOAT_EQ(s->params.vendorValue, c.version >= 200 ? 3.0f : 0.0f);
}
// From these cases: markers come from 203 up, per-event values from 202 up and words from 201 up;
// 20001 has all three and 199 has none.
INSTANTIATE_TEST_SUITE_P(Versions, ReaderVendor,
                         testing::Values(VendorCase{20001, true, true, true}, VendorCase{203, true, true, true},
                                         VendorCase{202, false, true, true}, VendorCase{201, false, false, true},
                                         VendorCase{199, false, false, false}),
                         [](const auto& info) { return "Version" + std::to_string(info.param.version); });

// Only map version 200 is accepted, and a refused file leaves source.size at 0. The same slot is
// reused across all these calls.
TEST(Reader, RefusesFilesWithoutAnIssueTwoMap) {
    auto s = newSlot();
    for (int16_t version : {100, 199, 300, -200}) {
        SorFile f = basicFile(100);
        f.mapVersion = version;
        EXPECT_EQ(decode(f.build(), *s), 0) << version;
        EXPECT_EQ(s->source.size, 0u) << version;
    }
    std::vector<uint8_t> bytes = basicFile(100).build();
    bytes[2] = 'X';  // "MaX"
    EXPECT_EQ(decode(bytes, *s), 0);
    // An empty buffer and a bare three-byte signature are both too short to hold a map.
    EXPECT_EQ(decode({}, *s), 0);
    EXPECT_EQ(decode({'M', 'a', 'p'}, *s), 0);
}

// Files that are valid issue-2 files but hold no trace that can be shown.
struct RefusedCase {
    const char* what;
    SorFile file;
};
class ReaderRefuses : public testing::TestWithParam<RefusedCase> {};
// Each case is otherwise a valid file, yet decode must return 0.
TEST_P(ReaderRefuses, TracesThatCannotBeShown) {
    auto s = newSlot();
    EXPECT_EQ(decode(GetParam().file.build(), *s), 0) << GetParam().what;
}
// Block 4 of basicFile holds the data points; erasing it leaves the map without them.
SorFile withoutDataPoints() {
    SorFile f = basicFile(100);
    f.blocks.erase(f.blocks.begin() + 4);
    return f;
}
// Replaces the data points with n points; fewer than two are refused.
SorFile withPoints(int n) {
    SorFile f = basicFile(100);
    f.blocks[4] = dataPtsBlockOf(n);
    return f;
}
// A group index of zero or below, or a data spacing of zero, is refused.
SorFile withFxd(int32_t groupIndex, int32_t spacing) {
    FxdSpec fx;
    fx.groupIndex = groupIndex;
    fx.dataSpacing = spacing;
    SorFile f = basicFile(100);
    f.blocks[2] = fxdBlock(fx);
    return f;
}
// The 100 levels are kept, but the block is built with a scale factor of 0.
SorFile withScaleZero() {
    SorFile f = basicFile(100);
    f.blocks[4] = dataPtsBlock(std::vector<float>(100, -1.0f), 0);
    return f;
}
// Block 2 of basicFile holds the fixed parameters.
SorFile withoutFxd() {
    SorFile f = basicFile(100);
    f.blocks.erase(f.blocks.begin() + 2);
    return f;
}
INSTANTIATE_TEST_SUITE_P(Cases, ReaderRefuses,
                         testing::Values(RefusedCase{"no data points block", withoutDataPoints()},
                                         RefusedCase{"0 points", withPoints(0)}, RefusedCase{"1 point", withPoints(1)},
                                         RefusedCase{"group index 0", withFxd(0, 100000)},
                                         RefusedCase{"negative group index", withFxd(-5, 100000)},
                                         RefusedCase{"data spacing 0", withFxd(146800, 0)},
                                         RefusedCase{"scale factor 0", withScaleZero()},
                                         RefusedCase{"no fixed parameters", withoutFxd()}),
                         [](const auto& info) {
                             // Test names allow only letters, digits and underscores, so "0
                             // points" becomes 0_points.
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Each prefix of the 300-point file, from empty up to one byte short, is decoded into the same
// slot. A prefix that still decodes must be marked clipped and hold 2 to 300 points, with every
// event index inside them.
TEST(Reader, EveryTruncationOfAFileIsReadSafely) {
    const std::vector<uint8_t> whole = basicFile(300).build();
    auto s = newSlot();
    for (size_t len = 0; len < whole.size(); ++len) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + long(len));
        if (decode(part, *s)) {
            EXPECT_NE(s->clipped, kClipNone) << "cut at " << len;
            EXPECT_GE(s->pointCount, 2);
            EXPECT_LE(s->pointCount, 300);
            for (int i = 0; i < s->eventCount; ++i) {
                EXPECT_GE(s->events[i].pointIndex, 0);
                EXPECT_LT(s->events[i].pointIndex, s->pointCount);
            }
        }
    }
}

// The extra blocks push the map past kMaxMapBlocks entries. Decoding still succeeds with all 100
// points, sets kClipBlocks, and clipLosesData reports the dropped entries; decodeMap alone stops
// at kMaxMapBlocks.
TEST(Reader, ClipsAMapOfTwoHundredBlocks) {
    SorFile f = basicFile(100);
    for (int i = 0; i < 195; ++i) f.blocks.push_back({"Extra" + std::to_string(i), Bytes().str("Extra")});
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    EXPECT_TRUE(s->clipped & kClipBlocks);
    EXPECT_TRUE(clipLosesData(s->clipped));
    EXPECT_EQ(s->pointCount, 100);
    SorMap map;
    ASSERT_TRUE(decodeMap(f.build(), map));
    EXPECT_EQ(map.count, kMaxMapBlocks);
}

TEST(Reader, ClipsBlocksThatLieBeyondTheFile) {
    SorFile f = basicFile(100);
    // The third value is a listed size of 2^30 bytes, far past the end of the file.
    f.blocks.push_back({"Ghost", Bytes().str("Ghost"), 1 << 30});
    f.listedCount = int(f.blocks.size()) + 3;  // two more entries than the map holds
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    EXPECT_TRUE(s->clipped & kClipBlocks);
}

TEST(Reader, BlockSizesOfZeroAndMinusOne) {
    auto s = newSlot();
    SorFile zero = basicFile(100);
    zero.blocks[0].listedSize = 0;  // GenParams takes no room: the next blocks are misplaced
    // Offsets follow from the listed sizes, so the later blocks are read from the wrong places;
    // only the absence of a crash is checked.
    EXPECT_NO_FATAL_FAILURE(decode(zero.build(), *s));
    EXPECT_EQ(s->gen.cableId[0], 0);  // a block of size 0 has no fields

    SorFile negative = basicFile(100);
    negative.blocks[1].listedSize = -1;
    EXPECT_EQ(decode(negative.build(), *s), 0);  // the data points can no longer be found
    // The map itself still decodes but keeps a count of 1 once an entry has size -1.
    SorMap map;
    ASSERT_TRUE(decodeMap(negative.build(), map));
    EXPECT_EQ(map.count, 1);
}

TEST(Reader, ClipsStringsToTheirFields) {
    SorFile f = basicFile(100);
    // The cable id here is 300 characters long, longer than its field.
    f.blocks[0] = genBlock(std::string(300, 'x'));
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    EXPECT_TRUE(s->clipped & kClipStrings);
    // The id is cut to the field less its zero byte, and the cut is flagged kClipStrings.
    EXPECT_EQ(std::strlen(s->gen.cableId), sizeof s->gen.cableId - 1);
    EXPECT_STREQ(s->gen.fiberId, "F1");  // the whole string was consumed
}

TEST(Reader, AStringWithoutItsZeroByteEndsTheBlock) {
    SorFile f = basicFile(100);
    Bytes b;
    // The block ends right after these characters, so the supplier string runs to the end of the
    // block with no zero byte.
    b.str("SupParams").chars("no terminator here");
    f.blocks[1] = {"SupParams", b};
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    // The string is whole, only its terminator is missing: nothing is cut, nothing lost.
    EXPECT_FALSE(clipLosesData(s->clipped));
    EXPECT_STREQ(s->sup.supplier, "no terminator here");
    EXPECT_EQ(s->params.pulseWidthNs, 100);  // the next block is read from its own offset
}

TEST(Reader, ClipsTenMillionPoints) {
    SorFile f = basicFile(100);
    // The block claims 10,000,000 points but holds 300000 levels of -3.0 with scale 1000; the
    // count is capped at kMaxPoints.
    f.blocks[4] = dataPtsBlock(std::vector<float>(300000, -3.0f), 1000, 10000000);
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    EXPECT_TRUE(s->clipped & kClipPoints);
    EXPECT_FALSE(clipLosesData(s->clipped));  // the data points are saved as the file has them
    EXPECT_EQ(s->pointCount, kMaxPoints);
    EXPECT_FLOAT_EQ(s->level[kMaxPoints - 1], -3.0f);
}

TEST(Reader, ClipsFiveThousandEvents) {
    std::vector<EventSpec> events(5000);
    // Event i at time i x 10 falls on point i of the 8000.
    for (int i = 0; i < 5000; ++i) events[size_t(i)].time = i * 10;
    SorFile f = basicFile(8000);
    f.blocks[3] = keyEventsBlock(events);
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    EXPECT_TRUE(s->clipped & kClipEvents);
    EXPECT_EQ(s->eventCount, kMaxEvents);
    // The events kept under the cap stay in order, with event 999 on point 999.
    EXPECT_EQ(s->events[999].pointIndex, 999);
}

TEST(Reader, ClipsFortyPulseWidthsAndReadsWhatFollows) {
    FxdSpec fx;
    // With more pulse widths than kMaxPulseWidths, the table is cut to the cap and the rest
    // skipped. The group index and end threshold that follow the table still read as in basicFile.
    fx.pulseCount = 40;
    SorFile f = basicFile(100);
    f.blocks[2] = fxdBlock(fx);
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    EXPECT_TRUE(s->clipped & kClipPulseWidths);
    EXPECT_EQ(s->fxd.pulseCount, kMaxPulseWidths);
    EXPECT_EQ(s->fxd.pulseWidth[9], 109);
    EXPECT_EQ(s->fxd.groupIndex, 146800);
    EXPECT_EQ(s->fxd.endThreshold, 3000);
}

TEST(Reader, ClipsAFileLargerThanTheBuffer) {
    SorFile f = basicFile(100);
    Bytes junk;
    // A 2 MiB filler block placed after the data points makes the file larger than the reader's
    // buffer. kClipFileSize is set, but the 100 points before the cut all read.
    junk.str("Junk").data.resize(2 * 1024 * 1024, 0xAB);
    f.blocks.insert(f.blocks.begin() + 5, {"Junk", junk});
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    EXPECT_TRUE(s->clipped & kClipFileSize);
    EXPECT_EQ(s->pointCount, 100);
}

TEST(Reader, BoundsMarkersToTheTrace) {
    std::vector<EventSpec> events(2);
    events[0].code = "1F9999";
    // A negative marker on the start event becomes 0.
    events[0].markers[3] = -500;
    events[1].time = 900000;  // far beyond the 100 points
    for (int32_t& m : events[1].markers) m = 2000000000;
    SorFile f = basicFile(100);
    f.blocks[3] = keyEventsBlock(events);
    // The vendor markers 5000 and -3 lie outside the 100 points.
    f.blocks.insert(f.blocks.end() - 1, userNameBlock(203, 5000, -3, 0, {}));
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    EXPECT_EQ(s->events[0].markers[3], 0);
    // An event beyond the trace is pulled to the last point, 99, and so are markers past it.
    EXPECT_EQ(s->events[1].pointIndex, 99);
    for (int32_t m : s->events[1].markers) EXPECT_EQ(m, 99);
    EXPECT_EQ(s->params.markerA, 33);  // stored markers outside the trace give the defaults
    EXPECT_EQ(s->params.markerB, 66);
    // Event values computed at the clamped points stay finite.
    EXPECT_TRUE(std::isfinite(s->events[1].level));
}

TEST(Reader, TakesPerEventValuesOnlyForTheEventsTheVendorBlockHolds) {
    std::vector<EventSpec> events(250);
    events[0].code = "1F9999";
    for (int i = 1; i < 250; ++i) {
        // Event i sits at time i x 100, with four markers at that same time.
        events[size_t(i)].time = i * 100;
        for (int k = 0; k < 4; ++k) events[size_t(i)].markers[k] = i * 100;
    }
    std::vector<int32_t> cumulative(900, 1234);  // the block claims 900 events
    SorFile f = basicFile(30000);
    f.blocks[3] = keyEventsBlock(events);
    f.blocks.insert(f.blocks.end() - 1, userNameBlock(20001, 1, 2, -5000, cumulative));
    auto s = newSlot();
    ASSERT_EQ(decode(f.build(), *s), 1);
    // Word 35 counts only the 250 events the file has, not the 900 claimed.
    EXPECT_EQ(s->vendor.v[35], 250);
    // Event 199 still takes the stored 1234 thousandths, 1.234 dB, while event 200 does not.
    EXPECT_FLOAT_EQ(s->events[199].cumulativeLoss, 1.234f);
    EXPECT_NE(s->events[200].cumulativeLoss, 1.234f);  // computed from the trace
}

// A "UserName" block that ends part way through its per-event values gives the events it
// holds their stored values; the others keep what the trace gives, never a stored zero.
TEST(Reader, AVendorBlockCutShortGivesOnlyTheValuesItHolds) {
    std::vector<EventSpec> events(10);
    events[0].code = "1F9999";
    for (int i = 1; i < 10; ++i) {
        events[size_t(i)].time = i * 2000;
        // Markers of event i start 1500 before its time and step by 1000; for event 1 they are
        // 500, 1500, 2500 and 3500.
        for (int k = 0; k < 4; ++k) events[size_t(i)].markers[k] = i * 2000 - 1500 + 1000 * k;
    }
    SorFile plain = basicFile(30000);
    plain.blocks[3] = keyEventsBlock(events);
    auto computed = newSlot();
    // Decoding the file without a vendor block gives the computed values that each cut is compared
    // with.
    ASSERT_EQ(decode(plain.build(), *computed), 1);

    // Name 9 bytes, version 4, skipped 6, identifier and value 8, words and count 28,
    // markers 8, reserved 92: the level of event 0 starts at byte 159, the losses at 163.
    struct Cut {
        size_t bytes;
        int held;  // per-event values held; -1: not even the level of event 0
    } cuts[] = {{163 + 5 * 4, 5}, {163 + 5 * 4 + 2, 5}, {161, -1}, {163, 0}};
    // 183 bytes hold the level and five whole losses; 185 adds half of a sixth loss, which is
    // ignored. 161 cuts into the level of event 0, and 163 holds the level but no losses.
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.bytes);
        SorFile f = plain;
        // The full block holds 200 losses of 1234 and a level of -5000 before it is cut to the
        // chosen length.
        SorBlockSpec vendor = userNameBlock(20001, 1, 2, -5000, std::vector<int32_t>(200, 1234));
        vendor.body.data.resize(cut.bytes);
        f.blocks.insert(f.blocks.end() - 1, vendor);
        auto s = newSlot();
        ASSERT_EQ(decode(f.build(), *s), 1);
        // Every cut is marked kClipTruncated.
        EXPECT_TRUE(s->clipped & kClipTruncated);
        // Event 0's level is the stored -5.0 dB once its four bytes are whole; otherwise it is the
        // computed level.
        EXPECT_FLOAT_EQ(s->events[0].level, cut.held >= 0 ? -5.0f : computed->events[0].level);
        for (int i = 1; i < 10; ++i) {
            if (i < cut.held) {
                EXPECT_FLOAT_EQ(s->events[i].cumulativeLoss, 1.234f) << i;
            } else {
                EXPECT_FLOAT_EQ(s->events[i].cumulativeLoss, computed->events[i].cumulativeLoss) << i;
                EXPECT_NE(s->events[i].cumulativeLoss, 0.0f) << i;
            }
        }
    }
}

TEST(Reader, ClearsTheSlotBeforeDecoding) {
    auto s = newSlot();
    SorFile first = basicFile(100);
    first.blocks.insert(first.blocks.end() - 1, userNameBlock(20001, 1, 2, -5000, {0, 100}));
    ASSERT_EQ(decode(first.build(), *s), 1);
    // The first file's vendor block leaves its identifier in word 1.
    ASSERT_EQ(s->vendor.v[1], kVendorIdentifier);

    SorFile second = basicFile(100);
    second.blocks.erase(second.blocks.begin(), second.blocks.begin() + 2);  // no Gen, no Sup
    // After two blocks are erased, index 1 holds the key events, which are replaced by an empty
    // list.
    second.blocks[1] = keyEventsBlock({});
    ASSERT_EQ(decode(second.build(), *s), 1);
    // Every field the second file lacks reads as zero, even event 1 beyond the event count, so the
    // whole slot is cleared, not just the counts.
    EXPECT_EQ(s->gen.cableId[0], 0);
    EXPECT_EQ(s->sup.moduleId[0], 0);
    EXPECT_EQ(s->vendor.v[1], 0);
    EXPECT_EQ(s->eventCount, 0);
    EXPECT_EQ(s->events[1].pointIndex, 0);
}
