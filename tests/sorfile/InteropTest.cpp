// Trace files written by other makers' instruments: every file of the folder opens with what
// its bytes say (read here by the test's own small reader), and saving it changes nothing
// the program does not own. Skipped, visibly, where the files are not present.

#include "document/CQUARLODoc.h"
#include "document/TextTable.h"
#include "document/TraceOrigin.h"
#include "sorfile/bellcorefile.h"
#include "support/RawSor.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace fv;
using namespace fv::test;

namespace {

const std::string kInterop = FIBROVUE_INTEROP_DIR;

std::vector<std::string> traceFileNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kInterop, ec))
        if (entry.path().extension() == ".sor") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back("");  // one case that says why it skips
    return names;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double kmOfTime(double time, int32_t groupIndex) { return time * 2.99792458 / groupIndex; }

class InteropFile : public testing::TestWithParam<std::string> {
protected:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc;
    std::vector<uint8_t> bytes;
    RawSor raw;

    void SetUp() override {
        if (GetParam().empty()) GTEST_SKIP() << "no third-party trace files at " << kInterop;
        dir.enter();
        doc = CQUARLODoc::create(prompts);
        bytes = readFile(kInterop + "/" + GetParam());
        raw = readRawSor(bytes);
    }
    std::string path() const { return kInterop + "/" + GetParam(); }
};

std::string readableName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.empty() ? "none" : info.param.substr(0, info.param.rfind('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace

TEST_P(InteropFile, OpensWithWhatItsBytesSay) {
    if (!raw.isIssue2) {
        // Issue-1 files and anything else: refused as a wrong version, nothing changed.
        EXPECT_EQ(doc->openTraceFile(path()), 0);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, textOf(138));
        EXPECT_EQ(doc->openCount, 0);
        return;
    }
    ASSERT_EQ(doc->openTraceFile(path()), 1);
    const TraceSlot& s = doc->currentTrace();
    EXPECT_FALSE(clipLosesData(s.clipped)) << s.clipped;

    ASSERT_EQ(uint32_t(s.pointCount), raw.pointCount);
    for (int i = 0; i < s.pointCount; ++i)
        ASSERT_NEAR(s.level[i], -double(raw.values[size_t(i)]) * raw.scale / 1e6, 2e-5) << "point " << i;
    EXPECT_EQ(s.params.averagingTimeS * 10, float(raw.averagingTime));
    // A full view shows the trace: its top inside the graph, and its bottom too where the
    // trace spans no more than the graph's 50 dB.
    const auto [lowest, highest] = std::minmax_element(s.level, s.level + s.pointCount);
    EXPECT_LE(*highest, std::max(s.levelFloor + 50, 0.0) + 1e-4);
    if (*highest - *lowest <= 50) {
        EXPECT_GE(*lowest, s.levelFloor - 1e-4);
    }
    // Every maker fills the acquisition-range time; its distance field is not to be trusted.
    EXPECT_NEAR(s.params.rangeKm, kmOfTime(raw.acqRange, raw.groupIndex), 1e-3);

    const char* gen[] = {s.gen.cableId,      s.gen.fiberId,      s.gen.origLocation, s.gen.termLocation,
                         s.gen.cableCode,    s.gen.operatorName, s.gen.comment};
    for (size_t k = 0; k < raw.gen.size(); ++k) EXPECT_EQ(gen[k], raw.gen[k]) << "general string " << k;
    EXPECT_EQ(s.sup.supplier, raw.sup.empty() ? std::string() : raw.sup[0].substr(0, kTextFieldSize - 1));

    ASSERT_EQ(size_t(s.eventCount), raw.events.size());
    for (int i = 0; i < s.eventCount; ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const TraceEvent& e = s.events[i];
        const RawEvent& x = raw.events[size_t(i)];
        EXPECT_EQ(uint32_t(e.time), x.time);
        if (e.time != kNoTime) {
            // Where the instrument puts the event, read from its origin; and on the axis the
            // event sits at its point.
            EXPECT_NEAR(distanceFromOrigin(s, e.distanceKm), kmOfTime(int32_t(x.time), raw.groupIndex), 1e-4);
            EXPECT_NEAR(e.distanceKm, s.distance[e.pointIndex], s.spacingKm);
        }
        EXPECT_FLOAT_EQ(e.loss, x.loss / 1000.0f);
        EXPECT_FLOAT_EQ(e.attenuation, x.attenuation / 1000.0f);
        if (isNoValueReflectance(x.reflectance))
            EXPECT_TRUE(std::isnan(e.reflectance));
        else
            EXPECT_FLOAT_EQ(e.reflectance, x.reflectance / 1000.0f);
        EXPECT_EQ(e.endFlag, x.code[1] == 'E' || x.code[1] == 'D' ? kEndFlagFibreEnd : 0) << x.code;
        EXPECT_EQ(e.comment, x.comment);
        EXPECT_TRUE(std::isfinite(e.level));
        EXPECT_TRUE(std::isfinite(e.cumulativeLoss));
    }
}

TEST_P(InteropFile, SavingKeepsEveryBlockItDoesNotOwnAndSettles) {
    if (!raw.isIssue2) GTEST_SKIP() << "not a file the program opens";
    ASSERT_EQ(doc->openTraceFile(path()), 1);
    std::string error;
    const std::string second = dir.path() + "/second.sor", third = dir.path() + "/third.sor";
    ASSERT_TRUE(doc->saveTraceFile(doc->slots[0], second, error)) << error;
    const std::vector<uint8_t> saved = dir.read("second.sor");
    const RawSor back = readRawSor(saved);

    // The file's blocks in their order, each byte for byte but the checksum; the program
    // writes its own "UserName" block in place of an empty one, or adds it before the
    // checksum when the file has none.
    size_t j = 0;
    for (const RawBlock& b : raw.blocks) {
        ASSERT_LT(j, back.blocks.size());
        if (back.blocks[j].name == "UserName" && b.name != "UserName") ++j;
        ASSERT_LT(j, back.blocks.size());
        EXPECT_EQ(back.blocks[j].name, b.name);
        EXPECT_EQ(back.blocks[j].version, b.version) << b.name;
        if (b.name != "Cksum" && !(b.name == "UserName" && b.size == 0)) {
            EXPECT_TRUE(back.bytesOf(saved, back.blocks[j]) == raw.bytesOf(bytes, b)) << b.name;
        }
        ++j;
    }
    EXPECT_EQ(back.mapVersion, raw.mapVersion);

    ASSERT_EQ(doc->openTraceFile(second), 1);
    ASSERT_TRUE(doc->saveTraceFile(doc->slots[1], third, error)) << error;
    EXPECT_TRUE(dir.read("third.sor") == saved);
}

INSTANTIATE_TEST_SUITE_P(Folder, InteropFile, testing::ValuesIn(traceFileNames()), readableName);
