// What a file holds is what the program shows and writes back: every revision of issue 2,
// the file's own scale factor, the instrument's event values, numbers, comments and "no value"
// marks, events placed with both offsets, and every block the program does not edit kept
// byte for byte in its place.

#include "analysis/EventValues.h"
#include "document/CQUARLODoc.h"
#include "document/EventTable.h"
#include "document/TraceOrigin.h"
#include "sorfile/bellcorefile.h"
#include "support/Codec.h"
#include "support/RawSor.h"
#include "support/ScriptedPrompts.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"
#include "synth/TraceSynth.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

using namespace fv;
using namespace fv::test;

namespace {

// Converts the builder's time units to kilometres the same way the trace reader does, at group
// index 146800: 5000 units × 2.99792458 / 146800 ≈ 0.1021 km.
constexpr double kKmPerTimeUnit = 2.99792458 / 146800;  // at the builder's group index

// The bytes of the named block, or nothing.
std::vector<uint8_t> blockOf(const std::vector<uint8_t>& file, const std::string& name) {
    // The whole file is parsed again on each call. An absent block gives an empty vector, so two
    // files that both lack a block compare as equal.
    const RawSor raw = readRawSor(file);
    const RawBlock* b = raw.block(name);
    return b ? raw.bytesOf(file, *b) : std::vector<uint8_t>();
}

// Names come in file order, checksum block included, so comparing two lists checks both which
// blocks are present and where they sit.
std::vector<std::string> blockNames(const std::vector<uint8_t>& file) {
    std::vector<std::string> names;
    for (const RawBlock& b : readRawSor(file).blocks) names.push_back(b.name);
    return names;
}

// Overwrites the block at index 3 of the builder's list with a key-events block built from
// `events`. All other blocks stay as `basicFile` makes them.
SorFile fileWithEvents(const std::vector<EventSpec>& events, int points = 1000) {
    SorFile f = basicFile(points);
    f.blocks[3] = keyEventsBlock(events);
    return f;
}

// Loss, attenuation and reflectance are in thousandths of a dB, as the tests' divisions by 1000
// show. Reflectance is 32-bit so the no-value marks near `INT32_MIN` and `INT32_MAX` fit.
EventSpec event(int32_t time, const char* code, int16_t loss = 0, int16_t attenuation = 0,
                int32_t reflectance = 0) {
    EventSpec e;
    e.time = time;
    e.code = code;
    e.loss = loss;
    e.attenuation = attenuation;
    e.reflectance = reflectance;
    return e;
}

}  // namespace

TEST(KeepingTheFile, EveryRevisionOfIssueTwoOpensAndKeepsItsVersion) {
    // Covers the first and last revisions of issue 2 and two in between. Each must survive a
    // decode and re-encode with its own map version, not one the writer picks.
    for (int16_t version : {200, 210, 220, 299}) {
        SCOPED_TRACE(version);
        SorFile f = basicFile(100);
        f.mapVersion = version;
        auto s = decoded(f.build());
        EXPECT_EQ(readRawSor(encoded(*s)).mapVersion, version);
    }
}

TEST(KeepingTheFile, LevelsFollowTheFilesScaleFactorAndAChangedTraceIsWrittenWithIt) {
    const std::vector<uint16_t> values = {0, 1000, 34015, 65535};
    // Scales of 1 and 65535 are the field's extremes; 1000 and 1470 are typical values.
    for (uint16_t scale : {1000, 1470, 1, 65535}) {
        SCOPED_TRACE(scale);
        SorFile f = basicFile();
        Bytes b;
        // The data block is built by hand so that the scale factor under test is the one stored;
        // the four raw values follow it.
        b.str("DataPts").i32(4).i16(1).i32(4).u16(scale);
        for (uint16_t v : values) b.u16(v);
        f.blocks[4] = {"DataPts", b};
        f.blocks[3] = keyEventsBlock({event(0, "1F9999")});
        const std::vector<uint8_t> file = f.build();
        auto s = decoded(file);
        ASSERT_EQ(s->pointCount, 4);
        // Level is −value × scale / 1e6. For example, 34015 at scale 1470 gives −50.00205 dB.
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s->level[i], float(-double(values[size_t(i)]) * scale / 1e6)) << i;
        // An unedited trace must write its data block back byte for byte.
        EXPECT_EQ(blockOf(encoded(*s), "DataPts"), blockOf(file, "DataPts"));

        // A level the user changed is written at the file's scale, the others as they were.
        s->level[1] -= float(2000.0 * scale / 1e6);
        const RawSor back = readRawSor(encoded(*s));
        EXPECT_EQ(back.scale, scale);
        // The untouched points keep their exact raw values, 65535 included, even at scale 65535.
        // So only the edited point is quantised again.
        const std::vector<uint16_t> expected = {0, uint16_t(std::min(3000, 65535)), 34015, 65535};
        EXPECT_EQ(back.values, expected);
    }
}

TEST(KeepingTheFile, EventsSitOnTheirPointsWithBothOffsetsAndReadFromTheOrigin) {
    struct Case {
        const char* what;
        int32_t acqOffset, userOffset, frontPanelOffset;
        // In time units, so 2000 here shifts every event by 200 points at the builder's 10 units a
        // point.
        int32_t frontPanelFromFirst;  // where the front panel lies from the first point
    } cases[] = {{"no offsets", 0, 0, 0, 0},
                 {"first point before the front panel", -2000, 0, 0, 2000},
                 {"a launch cable", 0, 3000, 0, 0},
                 {"both", 1500, 500, 0, -1500},
                 {"first point before the front panel by the panel offset alone", 0, 0, 2000, 2000},
                 {"the panel offset with a launch cable", 0, 1000, 2000, 2000},
                 {"both offsets telling the same place", -2000, 0, 2000, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SorFile f = fileWithEvents({event(0, "1F9999"), event(5000, "1F9999", 500, 0, -40000)});
        FxdSpec fxd;
        fxd.acqOffset = c.acqOffset;
        fxd.frontPanelOffset = c.frontPanelOffset;
        f.blocks[2] = fxdBlock(fxd);
        f.blocks[0] = genBlock("C1", 1550, c.userOffset);
        const std::vector<uint8_t> file = f.build();
        auto s = decoded(file);
        const TraceEvent& e = s->events[1];
        // The builder's spacing is 10 time units a point.
        EXPECT_EQ(e.pointIndex, (5000 + c.userOffset + c.frontPanelFromFirst) / 10);
        EXPECT_NEAR(e.distanceKm, s->distance[e.pointIndex], 1e-6);
        // Whatever the offsets, the second event reads 5000 units, about 0.1021 km, from the
        // origin. The first event reads zero.
        EXPECT_NEAR(distanceFromOrigin(*s, e.distanceKm), 5000 * kKmPerTimeUnit, 1e-6);
        EXPECT_NEAR(distanceFromOrigin(*s, s->events[0].distanceKm), 0, 1e-6);
        // Placing events on points must not alter what is written: the key-events block comes back
        // unchanged.
        EXPECT_EQ(blockOf(encoded(*s), "KeyEvents"), blockOf(file, "KeyEvents"));
    }
}

TEST(KeepingTheFile, TheInstrumentsEventValuesAreShownAndWrittenBack) {
    struct Case {
        const char* what;
        std::vector<EventSpec> events;
    } cases[] = {
        {"a lone end event with its loss", {event(5000, "1E9999", 20274, 0, -14000)}},
        {"a launch loss and an early attenuation",
         {event(0, "1F9999", 150, 0, -45000), event(400, "0F9999", 193, 355), event(5000, "1E9999", 0, 210, -30000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = fileWithEvents(c.events).build();
        auto s = decoded(file);
        ASSERT_EQ(size_t(s->eventCount), c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            const TraceEvent& e = s->events[i];
            EXPECT_FLOAT_EQ(e.loss, c.events[i].loss / 1000.0f) << i;
            EXPECT_FLOAT_EQ(e.attenuation, c.events[i].attenuation / 1000.0f) << i;
            EXPECT_FLOAT_EQ(e.reflectance, c.events[i].reflectance / 1000.0f) << i;
            // Level and cumulative loss are derived on opening and must be finite even for these
            // values.
            EXPECT_TRUE(std::isfinite(e.level) && std::isfinite(e.cumulativeLoss)) << i;
        }
        EXPECT_EQ(blockOf(encoded(*s), "KeyEvents"), blockOf(file, "KeyEvents"));
    }
}

TEST(KeepingTheFile, NoValueMarksShowAsNoneAndAreWrittenBackUnchanged) {
    // Each of these reflectance marks must read as "no value".
    const int32_t noValues[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX};
    for (int32_t mark : noValues) {
        SCOPED_TRACE(mark);
        EventSpec untimed = event(0, "0F9999", 100);
        // A time of `INT32_MIN` marks an event with no time; the reader turns it into `kNoTime`.
        untimed.time = INT32_MIN;
        const std::vector<uint8_t> file =
            fileWithEvents({event(0, "1F9999"), event(3000, "0F9999", 120, 200, mark), untimed}).build();
        auto s = decoded(file);
        EXPECT_TRUE(std::isnan(s->events[1].reflectance));
        EXPECT_EQ(s->events[2].time, kNoTime);
        // The particular mark is kept, so each of the three round-trips to its own bytes.
        EXPECT_EQ(blockOf(encoded(*s), "KeyEvents"), blockOf(file, "KeyEvents"));
    }
}

TEST(KeepingTheFile, BlocksTheProgramDoesNotEditStayInTheirPlacesByteForByte) {
    SorFile f = fileWithEvents({event(0, "1F9999"), event(5000, "1E9999", 0, 200, -30000)});
    EventSpec commented = event(2500, "0F9999", 80, 210);
    // A comment longer than one line, with CRLF, must reach the event and be written back intact.
    commented.comment = std::string(200, 'c') + "\r\nsecond line";
    f.blocks[3] = keyEventsBlock({event(0, "1F9999"), commented, event(5000, "1E9999", 0, 200, -30000)});
    Bytes maker;
    maker.str("MakerProprietary 01");
    // 5000 filler bytes, each i × 7 truncated to a byte, so that any shift or truncation shows.
    for (int i = 0; i < 5000; ++i) maker.data.push_back(uint8_t(i * 7));
    Bytes foreignUser;
    foreignUser.str("UserName").i32(12345).chars("someone else's data");
    f.blocks.insert(f.blocks.begin() + 3, {"MakerProprietary 01", maker});
    f.blocks.insert(f.blocks.begin() + 4, {"LnkParams", Bytes()});  // listed with size 0
    // Inserted before the final block. Together with the two inserts above, the maker's block, the
    // empty listed block and the foreign user block end up spread through the file.
    f.blocks.insert(f.blocks.end() - 1, {"UserName", foreignUser});
    const std::vector<uint8_t> file = f.build();

    auto s = decoded(file);
    EXPECT_EQ(std::string(s->events[1].comment), commented.comment);
    const std::vector<uint8_t> out = encoded(*s);
    // Same names in the same order: nothing is dropped, moved or added, not even the program's own
    // user block.
    EXPECT_EQ(blockNames(out), blockNames(file));
    for (const RawBlock& b : readRawSor(file).blocks) {
        // The checksum block is left out of the byte comparison.
        if (b.name == "Cksum") continue;
        EXPECT_EQ(blockOf(out, b.name), blockOf(file, b.name)) << b.name;
    }
    // A foreign "UserName" block is the maker's: the program adds none of its own, and the
    // next save is the same file.
    auto again = decoded(out);
    // A second decode and encode must reproduce the first output exactly.
    EXPECT_EQ(encoded(*again), out);
}

TEST(KeepingTheFile, EventNumbersStayAsReadUntilTheListChanges) {
    TempDir dir;
    dir.enter();
    ScriptedPrompts prompts;
    auto doc = CQUARLODoc::create(prompts);
    std::vector<EventSpec> events = {event(0, "1F9999"), event(2000, "0F9999", 100, 200),
                                     event(3000, "0F9999", 100, 200), event(5000, "1E9999", 0, 200, -30000)};
    // Numbers start at 7, so keeping the file's numbers can be told apart from renumbering.
    for (size_t i = 0; i < events.size(); ++i) events[i].number = int16_t(7 + i);
    const std::string path = dir.write("n.sor", fileWithEvents(events).build());
    ASSERT_EQ(doc->openTraceFile(path), 1);
    std::string error;
    ASSERT_TRUE(doc->saveTraceFile(doc->currentTrace(), path, error)) << error;
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(readRawSor(dir.read("n.sor")).events[i].number, 7 + int(i));

    // Removes the event at index 1, time 2000. After that the numbers become 1 to 3 and the old
    // third event moves to index 1.
    ASSERT_EQ(deleteEvent(*doc, 1), 1);
    ASSERT_TRUE(doc->saveTraceFile(doc->currentTrace(), path, error)) << error;
    const RawSor back = readRawSor(dir.read("n.sor"));
    ASSERT_EQ(back.events.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(back.events[i].number, int(i) + 1);
    EXPECT_EQ(back.events[1].time, 3000u);
}

// A file this program wrote after a recompute holds the computed values: opening it shows
// what a recompute would give, so keeping the stored values changes nothing for such files.
TEST(KeepingTheFile, StoredValuesThatEqualTheComputedOnesShowTheSame) {
    for (const char* preset : {"demo", "short", "longhaul"}) {
        SCOPED_TRACE(preset);
        auto s = std::make_unique<TraceSlot>();
        SynthOptions o;
        o.preset = preset;
        ASSERT_TRUE(synthesizeTrace(o, *s).ok);
        RecomputeEvents(*s);
        // Both copies come from the same written bytes; only the second is recomputed. Any
        // difference therefore comes from the stored values.
        auto opened = decoded(encoded(*s));
        auto recomputed = decoded(encoded(*s));
        RecomputeEvents(*recomputed);
        ASSERT_EQ(opened->eventCount, s->eventCount);
        for (int i = 0; i < opened->eventCount; ++i) {
            const TraceEvent& a = opened->events[i];
            const TraceEvent& b = recomputed->events[i];
            // A loss beyond the field's 32.767 dB (the end of a trace into the noise) is
            // stored saturated; the file holds no more than that.
            if (std::fabs(b.loss) < 32.767f) {
                // The 0.002 dB tolerance covers rounding to thousandths on writing.
                EXPECT_NEAR(a.loss, b.loss, 0.002) << i;
            }
            EXPECT_NEAR(a.attenuation, b.attenuation, 0.002) << i;
            EXPECT_NEAR(a.reflectance, b.reflectance, 0.002) << i;
            EXPECT_NEAR(a.cumulativeLoss, b.cumulativeLoss, 0.002) << i;
            EXPECT_NEAR(a.level, b.level, 0.002) << i;
        }
    }
}
