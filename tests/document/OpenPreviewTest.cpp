// The open dialog's preview: which selections are previewed, the parameter text and the
// curve's geometry.

#include "document/OpenPreview.h"

#include "document/TextTable.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <vector>

using namespace fv;
using namespace fv::test;

namespace {

// Splits the text on CRLF. If text is left after the last CRLF, it gets "<no line end>" appended,
// so a missing terminator shows up in the comparison. Empty text yields no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size()) lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}

// Builds a basic file whose block 2 is replaced by a fixed-parameters block made from the spec.
SorFile fileWith(const FxdSpec& fxd, int points = 1000) {
    SorFile f = basicFile(points);
    f.blocks[2] = fxdBlock(fxd);
    return f;
}

class OpenPreviewTest : public testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<TraceSlot> slot = std::make_unique<TraceSlot>();
    // The read buffer has kFileBufferSize bytes. The "large.sor" case below is 1000 bytes bigger
    // than that.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kFileBufferSize);

    PreviewInfo preview(const std::string& path) { return previewSelection(path, *slot, buffer); }
    std::string write(const std::string& name, const SorFile& f) { return dir.write(name, f.build()); }
};

TEST_F(OpenPreviewTest, OnlyReadableTraceFilesArePreviewed) {
    const std::vector<uint8_t> trace = basicFile(500).build();
    std::vector<uint8_t> oversized = basicFile(128000).build();
    // The file is padded with zeros past the buffer size, so its size alone makes it too big.
    oversized.resize(size_t(kFileBufferSize) + 1000, 0);
    std::filesystem::create_directory(dir.path() + "/folder.sor");
    ::mkfifo((dir.path() + "/pipe.sor").c_str(), 0644);

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;  // empty: not written
        bool valid;
        std::string text;            // empty: the parameter lines
    } cases[] = {
        {"", {}, false, "   "},  // the folder itself
        {"folder.sor", {}, false, "   "},
        {"pipe.sor", {}, false, "   "},  // refused, not waited on
        {"trace.txt", trace, false, "   "},
        {"trace.so", trace, false, "   "},
        {"missing.sor", {}, false, "   "},
        {"large.sor", oversized, false, "   "},
        {"garbage.sor", std::vector<uint8_t>(300, 0x5A), false, textOf(138)},
        {"trace.SOR", trace, true, ""},
        {"trace.Sor", trace, true, ""},
        {"trace.sor", trace, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases with no bytes use the path as it is, so the folder and the pipe made above are
        // found there and "missing.sor" does not exist.
        const std::string path = c.bytes.empty() ? dir.path() + "/" + c.name : dir.write(c.name, c.bytes);
        const PreviewInfo info = preview(path);
        EXPECT_EQ(info.previewValid, c.valid);
        if (!c.text.empty()) {
            EXPECT_EQ(info.infoText, c.text);
        } else {
            const std::vector<std::string> lines = linesOf(info.infoText);
            ASSERT_EQ(lines.size(), 7u);
            EXPECT_EQ(lines[0], std::string(textOf(25)) + ":");
            // A valid preview also loads the points into the slot: 500 here, as the file was built
            // with.
            EXPECT_EQ(slot->pointCount, 500);
        }
    }
}

TEST_F(OpenPreviewTest, ListsTheMainParametersLineByLine) {
    FxdSpec fxd;
    fxd.dateTime = 1600000000;  // 2020-09-13 12:26:40 UTC
    fxd.pulseWidth = 100;
    // 1800 tenths of a second make 180 s. The date line is indented by eight spaces and has two
    // spaces between the date and the time.
    fxd.averagingTime = 1800;   // tenths of a second in the file
    fxd.acqRange = 979400;
    const PreviewInfo info = preview(write("p.sor", fileWith(fxd, 50000)));
    ASSERT_TRUE(info.previewValid);
    const std::string expected = std::string(textOf(25)) + ":\r\n" +
                                 "        2020-09-13  12:26:40\r\n" +
                                 textOf(14) + ":20.0 km\r\n" +
                                 textOf(15) + ":100 ns \r\n" +
                                 textOf(16) + ":1550 nm \r\n" +
                                 textOf(29) + ":2 \r\n" +
                                 textOf(19) + ":180 s\r\n";
    EXPECT_EQ(info.infoText, expected);
}

TEST_F(OpenPreviewTest, MeasurementTimesBelowTenShowABlankLine) {
    struct Case {
        uint32_t dateTime;
        std::string line;
        uint32_t kept;
    } cases[] = {
        {0, std::string(38, ' '), 0},
        {9, std::string(38, ' '), 0},
        {10, "        1970-01-01  00:00:10", 10},
        {951782400, "        2000-02-29  00:00:00", 951782400},
        {4294967295u, "        2106-02-07  06:28:15", 4294967295u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dateTime);
        FxdSpec fxd;
        fxd.dateTime = c.dateTime;
        const PreviewInfo info = preview(write("t.sor", fileWith(fxd)));
        ASSERT_TRUE(info.previewValid);
        const std::vector<std::string> lines = linesOf(info.infoText);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.line);
        EXPECT_EQ(slot->params.dateTime, c.kept);
    }
}

TEST_F(OpenPreviewTest, RangeAndPulseWidthFromTheFile) {
    // The range is the acquisition range time at the group index, unless that time is far
    // from the points' own span (then the span); the distance field is not trusted.
    struct Case {
        int points;
        int32_t rangeTime;      // 0.1 ns at this spacing: 10000 units are 204 m
        int16_t pulse;
        std::string range;
        std::string pulseText;
    } cases[] = {
        {1000, 0, 500, ":204 m", ":500 ns "},
        {1000, 15000, 500, ":306 m", ":500 ns "},
        {1000, 2500000, 500, ":204 m", ":500 ns "},
        {2000, 39200, 1000, ":0.8 km", ":1 us "},
        {50000, 979400, 2500, ":20.0 km", ":2.5 us "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range + " from " + std::to_string(c.rangeTime));
        FxdSpec fxd;
        fxd.acqRange = c.rangeTime;
        fxd.acqRangeDistance = 123456789;
        fxd.pulseWidth = c.pulse;
        const PreviewInfo info = preview(write("r.sor", fileWith(fxd, c.points)));
        ASSERT_TRUE(info.previewValid);
        const std::vector<std::string> lines = linesOf(info.infoText);
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[2], textOf(14) + c.range);
        EXPECT_EQ(lines[3], textOf(15) + c.pulseText);
    }
}

TEST(OpenPreview, FormatsEachParameter) {
    auto slot = std::make_unique<TraceSlot>();
    struct Case {
        float rangeKm;
        int32_t pulse;
        int32_t wavelength;
        int32_t events;
        int32_t seconds;
        std::vector<std::string> tail;  // lines 3 to 7
    } cases[] = {
        {0.5f, 500, 15500, 2, 180, {":500 m", ":500 ns ", ":1550 nm ", ":2 ", ":180 s"}},
        {0.8f, 1000, 13100, 0, 0, {":0.8 km", ":1 us ", ":1310 nm ", ":0 ", ":0 s"}},
        {0.7f, 2500, 16250, 17, 30, {":700 m", ":2.5 us ", ":1625 nm ", ":17 ", ":30 s"}},
        {0.79f, 999, 8505, 1000, 600, {":790 m", ":999 ns ", ":850 nm ", ":1000 ", ":600 s"}},
        {0.0f, 20000, 15500, 1, 1, {":0 m", ":20 us ", ":1550 nm ", ":1 ", ":1 s"}},
        {1.26f, 1300, 15500, 1, 1, {":1.3 km", ":1.3 us ", ":1550 nm ", ":1 ", ":1 s"}},
        {120.0f, 10, 15500, 1, 1, {":120.0 km", ":10 ns ", ":1550 nm ", ":1 ", ":1 s"}},
    };
    const TextId labels[] = {14, 15, 16, 29, 19};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rangeKm);
        slot->params.rangeKm = c.rangeKm;
        slot->params.pulseWidthNs = c.pulse;
        slot->params.wavelength = c.wavelength;
        slot->params.averagingTimeS = c.seconds;
        slot->eventCount = c.events;
        const std::vector<std::string> lines = linesOf(previewInfoText(*slot, true));
        ASSERT_EQ(lines.size(), 7u);
        for (size_t k = 0; k < 5; ++k) EXPECT_EQ(lines[k + 2], textOf(labels[k]) + c.tail[k]) << k;
    }
    // When the preview is not valid, the text is text 138 alone.
    EXPECT_EQ(previewInfoText(*slot, false), textOf(138));
}

TEST(OpenPreview, TheCurveSpansTheFrameFromZeroToMinusFiftyDb) {
    auto slot = std::make_unique<TraceSlot>();
    struct Case {
        float level;
        int height;
        int y;
    } cases[] = {
        {0.0f, 100, 0},   {-50.0f, 100, 100}, {-25.0f, 100, 50}, {-12.5f, 100, 25},
        {-60.0f, 100, 120}, {-5.3f, 73, 7},   {5.0f, 100, -10},  {-49.9f, 50, 49},
    };
    slot->levelFloor = -50;  // as the preview of a trace within 0 to -50 dB has it
    for (const Case& c : cases) {
        slot->pointCount = 2;
        slot->level[0] = c.level;
        slot->level[1] = c.level;
        const std::vector<PreviewPoint> pts = previewPolyline(*slot, 10, c.height);
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_EQ(pts[0], (PreviewPoint{0, c.y})) << c.level << " in " << c.height;
        EXPECT_EQ(pts[1], (PreviewPoint{5, c.y})) << c.level << " in " << c.height;
    }
}

TEST(OpenPreview, TwentyThousandPointsFillTwoHundredFiftyPixels) {
    auto slot = std::make_unique<TraceSlot>();
    slot->pointCount = 20000;
    slot->levelFloor = -50;
    // The levels run 0, -1, ..., -49 and then repeat.
    for (int i = 0; i < slot->pointCount; ++i) slot->level[i] = -float(i % 50);
    const std::vector<PreviewPoint> pts = previewPolyline(*slot, 250, 120);
    ASSERT_EQ(pts.size(), 20000u);
    EXPECT_EQ(pts.front().x, 0);
    // The last point lands at 19999 * 250 / 20000 = 249.98, which truncates to column 249.
    EXPECT_EQ(pts.back().x, 249);
    std::set<int> xs;
    for (size_t i = 0; i < pts.size(); ++i) {
        xs.insert(pts[i].x);
        if (i > 0) {
            EXPECT_GE(pts[i].x, pts[i - 1].x) << i;
        }
    }
    EXPECT_EQ(xs.size(), 250u);  // every column gets points
    // Point 1 is at -1 dB, 49 dB above the floor: 120 - 49 * 120 / 50 = 2.4, truncated to 2.
    EXPECT_EQ(pts[1].y, int(120 - 49.0 * 120 / 50));
}

TEST(OpenPreview, NoCurveWithoutPointsOrRoom) {
    auto slot = std::make_unique<TraceSlot>();
    slot->pointCount = 1;
    slot->level[0] = -3;
    // At least two points are needed, and a zero width or height gives no curve.
    EXPECT_TRUE(previewPolyline(*slot, 100, 100).empty());
    slot->pointCount = 2;
    slot->level[1] = -3;
    EXPECT_TRUE(previewPolyline(*slot, 0, 100).empty());
    EXPECT_TRUE(previewPolyline(*slot, 100, 0).empty());
    // A frame only 3 pixels wide still gets one point per sample.
    EXPECT_EQ(previewPolyline(*slot, 3, 50).size(), 2u);
}

TEST_F(OpenPreviewTest, ATraceBelowTheBandIsFittedIntoTheFrame) {
    // Levels from -30 dB down to -64 dB, as some instruments write them.
    SorFile f = basicFile(2000);
    std::vector<float> levels(2000);
    for (int i = 0; i < 2000; ++i) levels[size_t(i)] = -30.0f - 34.0f * float(i) / 1999;
    f.blocks[4] = dataPtsBlock(levels);
    const PreviewInfo info = preview(write("low.sor", f));
    ASSERT_TRUE(info.previewValid);
    // The levels span 34 dB below the band, so the floor drops to the whole dB -64, as in the
    // level-floor cases.
    EXPECT_EQ(slot->levelFloor, -64.0);
    const std::vector<PreviewPoint> pts = previewPolyline(*slot, 200, 100);
    EXPECT_EQ(pts.back().y, 100);
    // The last point sits on the floor at the bottom of the frame. The first, at -30 dB, lies 34
    // dB above the floor, which gives 100 - 68 = 32.
    EXPECT_EQ(pts.front().y, int(100 - 34.0 * 100 / 50));
}

TEST_F(OpenPreviewTest, APreviewedFileDrawsAcrossTheWholeFrame) {
    const PreviewInfo info = preview(write("wide.sor", fileWith(FxdSpec{}, 20000)));
    ASSERT_TRUE(info.previewValid);
    // A trace that lies within the band gets a preview floor of -50.
    EXPECT_EQ(slot->levelFloor, -50.0);
    const std::vector<PreviewPoint> pts = previewPolyline(*slot, 250, 100);
    ASSERT_EQ(pts.size(), 20000u);
    // -5 dB in a 100-pixel frame is 100 * 5 / 50 = 10.
    EXPECT_EQ(pts.front(), (PreviewPoint{0, 10}));  // the file starts at -5 dB
    EXPECT_EQ(pts.back().x, 249);
}

}  // namespace
