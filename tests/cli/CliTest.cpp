// fibrovue-cli as a user runs it: its outputs, its files and its exit status.

#include "document/TraceRecords.h"
#include "support/CaseName.h"
#include "support/ShellRun.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace fv::test;
using nlohmann::json;

namespace {

using CliRun = ShellRun;

// Runs the tool through the shell; stderr is discarded unless asked for.
CliRun cli(const std::string& args, bool withStderr = false) {
    // The tool path is wrapped in single quotes so that a path with spaces reaches the shell
    // whole. With withStderr, stderr is merged into `out`; otherwise it is discarded, so `out`
    // holds only what the tool prints to stdout.
    return runShell(std::string("'") + FIBROVUE_CLI_PATH + "' " + args + (withStderr ? " 2>&1" : " 2>/dev/null"));
}

// Shorthand for quoted; every path passed through the shell goes through it.
std::string q(const std::string& s) { return quoted(s); }

// Each test runs inside a fresh temporary directory that it enters, so relative names such as
// "clip.sor" resolve there.
class Cli : public testing::Test {
protected:
    TempDir dir;
    std::string demo;
    void SetUp() override {
        dir.enter();
        demo = dir.path() + "/demo.sor";
        // Every test starts from a demo trace synthesized with seed 4. If synth fails, the test
        // fails here.
        ASSERT_EQ(cli("synth " + q(demo) + " --preset demo --seed 4").status, 0);
    }
};

}  // namespace

TEST_F(Cli, InfoPrintsTheWholeRecord) {
    CliRun r = cli("info " + q(demo));
    ASSERT_EQ(r.status, 0);
    json j = json::parse(r.out);
    EXPECT_EQ(j["file"], demo);
    // The top-level point count must equal the one in the params record, and must be over a
    // thousand for the demo preset.
    const int n = j["pointCount"];
    EXPECT_GT(n, 1000);
    EXPECT_EQ(j["params"]["pointCount"], n);
    EXPECT_EQ(j["params"]["wavelength"], 15500);
    for (const char* key : {"rangeKm", "pulseWidthNs", "backscatterDb", "ior", "vendorWords", "markerA", "markerB"})
        EXPECT_TRUE(j["params"].contains(key)) << key;
    EXPECT_EQ(j["fxd"]["pulseWidth"].size(), 1u);
    EXPECT_EQ(j["fxd"]["units"], "mt");
    EXPECT_EQ(j["sup"]["supplier"], "Fibrovue");
    // Exactly eight blocks in the map, with GenParams first and Cksum last.
    ASSERT_EQ(j["blocks"].size(), 8u);
    EXPECT_EQ(j["blocks"][0]["name"], "GenParams");
    EXPECT_EQ(j["blocks"][7]["name"], "Cksum");
    EXPECT_EQ(j["checksum"]["matches"], true);  // our own writer's rule
    ASSERT_GT(j["events"].size(), 2u);
    EXPECT_EQ(j["events"][0]["type"], 0);
    // The first event carries five markers.
    EXPECT_EQ(j["events"][0]["markers"].size(), 5u);
    EXPECT_GT(j["totalLengthKm"].get<double>(), 20.0);
}

// Later checks read these names: every field of the records, by its name.
TEST_F(Cli, InfoNamesEveryFieldOfTheRecords) {
    json j = json::parse(cli("info " + q(demo)).out);
    // Each group is listed with its exact key set. The size check below also catches a key that is
    // added and not listed here.
    const std::pair<const char*, std::vector<const char*>> groups[] = {
        {"params", {"rangeKm", "pulseWidthNs", "wavelength", "backscatterDb", "averagingTimeS", "dataSpacing",
                    "pointCount", "reflThresholdDb", "lossThresholdDb", "endThresholdDb", "ior", "dateTime",
                    "noiseFloorDb", "endToEndLoss", "endToEndStart", "endToEndEnd", "orl", "orlStart", "orlEnd",
                    "vendorValue", "vendorWords", "acqOffset", "markerA", "markerB"}},
        {"gen", {"cableId", "fiberId", "fiberType", "wavelengthNm", "origLocation", "termLocation", "cableCode",
                 "userOffset", "userOffsetDistance", "operatorName", "comment"}},
        {"sup", {"supplier", "mainframeId", "mainframeSerial", "moduleId", "moduleSerial", "softwareRevision",
                 "other"}},
        {"fxd", {"dateTime", "units", "actualWavelength", "acqOffset", "acqOffsetDistance", "pulseCount",
                 "pulseWidth", "dataSpacing", "pointsPerPulse", "groupIndex", "backscatter", "averages",
                 "averagingTime", "acqRange", "acqRangeDistance", "frontPanelOffset", "noiseFloor",
                 "noiseFloorScale", "powerOffset", "lossThreshold", "reflThreshold", "endThreshold"}},
        {"checksum", {"stored", "computed", "matches"}},
    };
    for (const auto& [group, keys] : groups) {
        ASSERT_TRUE(j[group].is_object()) << group;
        // Comparing counts as well as checking membership means an extra field fails as surely as
        // a missing one.
        EXPECT_EQ(j[group].size(), keys.size()) << group;
        for (const char* key : keys) EXPECT_TRUE(j[group].contains(key)) << group << "." << key;
    }
    // vendorWords is an array of exactly six entries.
    EXPECT_EQ(j["params"]["vendorWords"].size(), 6u);
    for (const json& b : j["blocks"])
        for (const char* key : {"name", "version", "size", "offset"}) EXPECT_TRUE(b.contains(key)) << key;
    // Every event carries all twenty keys, not just the first one.
    for (const json& e : j["events"])
        for (const char* key : {"type", "endFlag", "number", "distanceKm", "level", "reflectance", "loss",
                                "attenuation", "cumulativeLoss", "markers", "time", "comment", "pointIndex",
                                "endIndex", "runStart", "runEnd", "runPeak", "reserved", "runGap", "runWindow"})
            EXPECT_TRUE(e.contains(key)) << key;
}

// Instruments store their strings in the GBK code page; they are shown as UTF-8.
TEST_F(Cli, StringsFromTheFileAreShownAsUtf8) {
    const std::string gbk = "\xB9\xE2\xC0\xC2-7";  // "光缆-7"
    // basicFile(200) builds a minimal trace. Its first two blocks are replaced by a general block
    // holding the GBK cable id and a supplier block holding the module id.
    fv::test::SorFile f = fv::test::basicFile(200);
    f.blocks[0] = fv::test::genBlock(gbk);
    f.blocks[1] = fv::test::supBlock("\xC4\xA3\xBF\xE9\xFF");  // "模块" and a byte that is not GBK
    const std::string path = dir.write("gbk.sor", f.build());
    CliRun r = cli("info " + q(path));
    ASSERT_EQ(r.status, 0);
    json j = json::parse(r.out);
    EXPECT_EQ(j["gen"]["cableId"], "光缆-7");
    // The byte that is not GBK is not dropped: it comes out as the UTF-8 replacement character
    // after the decoded text.
    EXPECT_EQ(j["sup"]["moduleId"], "模块\xEF\xBF\xBD");
}

TEST_F(Cli, EventsAsJsonAndCsvAgree) {
    CliRun js = cli("events " + q(demo));
    CliRun csv = cli("events " + q(demo) + " --csv");
    ASSERT_EQ(js.status, 0);
    ASSERT_EQ(csv.status, 0);
    json events = json::parse(js.out);
    std::istringstream lines(csv.out);
    std::string header, line;
    std::getline(lines, header);
    // rfind with start 0 finds the header only as a prefix; the check holds only when the header
    // begins with these four columns.
    EXPECT_EQ(header.rfind("number,type,endFlag,distanceKm", 0), 0u);
    size_t rows = 0;
    while (std::getline(lines, line)) {
        // Checked before indexing, so an extra CSV row stops the test instead of reading past the
        // JSON array.
        ASSERT_LT(rows, events.size());
        // Each row's first field is the event number of the JSON event at the same position.
        EXPECT_EQ(line.substr(0, line.find(',')), std::to_string(events[rows]["number"].get<int>()));
        ++rows;
    }
    EXPECT_EQ(rows, events.size());
}

TEST_F(Cli, PointsGiveOneRowPerPoint) {
    CliRun r = cli("points " + q(demo));
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "distance_km,level_db");
    int rows = 0;
    // Starts below zero so that a first distance of 0 still passes the strictly-increasing check.
    double lastDistance = -1;
    while (std::getline(lines, line)) {
        double d = std::stod(line.substr(0, line.find(',')));
        EXPECT_GT(d, lastDistance);
        lastDistance = d;
        ++rows;
    }
    // The row count, not counting the header, equals the point count that info reports.
    EXPECT_EQ(rows, json::parse(cli("info " + q(demo)).out)["pointCount"].get<int>());
}

TEST_F(Cli, SynthIsReproducible) {
    const std::string a = dir.path() + "/a.sor", b = dir.path() + "/b.sor", c = dir.path() + "/c.sor";
    ASSERT_EQ(cli("synth " + q(a) + " --preset short --seed 9").status, 0);
    ASSERT_EQ(cli("synth " + q(b) + " --preset short --seed 9").status, 0);
    ASSERT_EQ(cli("synth " + q(c) + " --preset short --seed 10").status, 0);
    EXPECT_EQ(dir.read("a.sor"), dir.read("b.sor"));
    // A different seed must change the bytes; otherwise the equality above would prove nothing.
    EXPECT_NE(dir.read("a.sor"), dir.read("c.sor"));
    // Writing to `a` again overwrites it; --points sets the count regardless of the preset.
    ASSERT_EQ(cli("synth " + q(a) + " --preset longhaul --points 5000").status, 0);
    EXPECT_EQ(json::parse(cli("info " + q(a)).out)["pointCount"], 5000);
}

TEST_F(Cli, ResaveSettlesAndReplacesAtomically) {
    const std::string one = dir.path() + "/one.sor", two = dir.path() + "/two.sor";
    ASSERT_EQ(cli("resave " + q(demo) + " " + q(one)).status, 0);
    ASSERT_EQ(cli("resave " + q(one) + " " + q(two)).status, 0);
    ASSERT_EQ(cli("resave " + q(two) + " " + q(one)).status, 0);
    // After one resave the output no longer changes. Resaving `two` over the existing `one`
    // replaces it with identical bytes.
    EXPECT_EQ(dir.read("one.sor"), dir.read("two.sor"));
    // A target in a missing folder gives status 1, and the message, read through the merged
    // stderr, names the path.
    CliRun failed = cli("resave " + q(demo) + " " + q(dir.path() + "/no/such/folder.sor"), true);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.out.find("no/such/folder.sor"), std::string::npos) << failed.out;
}

TEST_F(Cli, CheckSaysWhyFilesAreRefused) {
    dir.writeText("notes.txt", "hello");
    dir.writeText("bad.sor", "not a trace");
    // Four files in one run: one that opens, two whose contents are refused, and one that does not
    // exist.
    CliRun r = cli("check " + q(demo) + " notes.txt bad.sor missing.sor");
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    // One output line per file, in argument order, with status 1 because at least one file was
    // refused.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], demo + ": OK");
    EXPECT_NE(got[1].find("not a trace file"), std::string::npos);
    EXPECT_NE(got[2].find("not an issue-2"), std::string::npos);
    EXPECT_NE(got[3].find("cannot be opened"), std::string::npos);
    // With only files that open, check exits 0.
    EXPECT_EQ(cli("check " + q(demo)).status, 0);
}

TEST_F(Cli, ResaveRefusesAReadOnlyTarget) {
    const std::string out = dir.path() + "/ro.sor";
    ASSERT_EQ(cli("resave " + q(demo) + " " + q(out)).status, 0);
    // The earlier resave created the file; mode 0444 makes it read-only.
    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    const auto before = dir.read("ro.sor");
    CliRun r = cli("scan " + q(demo) + " --save " + q(out), true);
    // Both scan --save and resave refuse the read-only target with status 1.
    EXPECT_EQ(r.status, 1);
    r = cli("resave " + q(demo) + " " + q(out), true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(out + ": "), std::string::npos) << r.out;
    // The refused writes leave the file's bytes as they were.
    EXPECT_EQ(dir.read("ro.sor"), before);
}

// Runs the tool as another user when the tests run as root, so that permissions hold.
std::string asOtherUser() { return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : ""; }

// A file name inside the test's own directory, and the phrase its open failure must print.
struct CauseCase {
    const char* file;
    const char* cause;
};
void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.file; }
class CliOpenCause : public testing::TestWithParam<CauseCase> {};

TEST_P(CliOpenCause, EveryCommandSaysWhyAFileDoesNotOpen) {
    TempDir dir;
    // Mode 0755 lets the user from asOtherUser enter the directory and reach the files in it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(cli("synth " + q(dir.path() + "/locked.sor") + " --points 100").status, 0);
    // Mode 0 makes the file unreadable to anyone without privilege, which is why the commands run
    // through asOtherUser when the tests run as root.
    ASSERT_EQ(::chmod((dir.path() + "/locked.sor").c_str(), 0), 0);
    // A named pipe under a trace name, so that opening it meets a file that is not regular.
    ASSERT_EQ(::mkfifo((dir.path() + "/pipe.sor").c_str(), 0644), 0);
    dir.writeText("junk.sor", "junk");
    const std::string file = dir.path() + "/" + GetParam().file;
    const std::string tool = std::string("'") + FIBROVUE_CLI_PATH + "'";
    for (const char* command : {"info", "check"}) {
        const std::string line = asOtherUser() + tool + " " + command + " " + q(file) + " 2>&1";
        // popen instead of cli, because the command line begins with the asOtherUser prefix. The
        // output is read to EOF before pclose.
        FILE* p = ::popen(line.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
        // Both commands print the path followed by ": ", then the cause phrase.
        EXPECT_NE(out.find(file + ": "), std::string::npos) << command << ": " << out;
        EXPECT_NE(out.find(GetParam().cause), std::string::npos) << command << ": " << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliOpenCause,
                         testing::Values(CauseCase{"missing.sor", "not found"},
                                         CauseCase{"locked.sor", "permission denied"},
                                         CauseCase{"pipe.sor", "not a regular file"},
                                         CauseCase{"junk.sor", "not an issue-2 trace file"},
                                         CauseCase{"notes.txt", "not a trace file"}),
                         [](const testing::TestParamInfo<CauseCase>& info) {
                             // Names each case by its file name up to the first dot, so
                             // "missing.sor" becomes "missing".
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(Cli, AClippedFileOpensWithAWarningThatSaysWhat) {
    SorFile f = basicFile(500);
    f.blocks[0] = genBlock(std::string(300, 'L'));  // longer than the records hold
    dir.write("clip.sor", f.build());
    // The exact warning text, shared by the info check and the check check below.
    const std::string what = "texts longer than 255 bytes were cut short; saving loses it";
    CliRun r = cli("info clip.sor", true);
    // A clipped file still opens, with status 0, and the warning goes to stderr, which is merged
    // here.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("clip.sor: clipped: " + what), std::string::npos) << r.out.substr(0, 300);
    r = cli("check clip.sor");
    // check prints exactly one line for it: OK, with the warning in parentheses.
    EXPECT_EQ(r.out, "clip.sor: OK (clipped: " + what + ")\n");
}

TEST_F(Cli, APathLongerThanTheCommandLineLimitOpens) {
    std::string folder = dir.path();
    // Nests folders of 60-character names until the path is at least 600 characters long. How many
    // levels that takes depends on the temporary directory's own length.
    while (folder.size() < 600) {
        folder += "/" + std::string(60, 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    const std::string file = folder + "/long-name.sor";
    ASSERT_EQ(cli("resave " + q(demo) + " " + q(file)).status, 0);
    CliRun r = cli("check " + q(file));
    EXPECT_EQ(r.status, 0);
    // check echoes the whole long path back, followed by ": OK".
    EXPECT_EQ(r.out, file + ": OK\n");
    EXPECT_EQ(cli("info " + q(file)).status, 0);
}

// A command line for the tool, and the exit status it must give.
struct StatusCase {
    const char* args;
    int status;
};
class CliStatus : public testing::TestWithParam<StatusCase> {};
TEST_P(CliStatus, ExitStatusTellsWhatHappened) {
    TempDir dir;
    dir.enter();
    // Every case runs in its own directory, where bad.sor and t.txt both hold junk.
    dir.writeText("bad.sor", "junk");
    dir.writeText("t.txt", "junk");
    EXPECT_EQ(cli(GetParam().args).status, GetParam().status) << GetParam().args;
}
// As listed: usage mistakes and files whose contents are refused give 2, a file that does not
// exist gives 1, and help gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, CliStatus,
                         testing::Values(StatusCase{"", 2}, StatusCase{"frobnicate", 2}, StatusCase{"--help", 0},
                                         StatusCase{"info --help", 0}, StatusCase{"synth --help", 0},
                                         StatusCase{"info", 2}, StatusCase{"info bad.sor", 2},
                                         StatusCase{"info t.txt", 2}, StatusCase{"info missing.sor", 1},
                                         StatusCase{"synth x.sor --preset nope", 2},
                                         StatusCase{"synth x.sor --points 1", 2},
                                         StatusCase{"synth x.sor --points 262145", 2},
                                         StatusCase{"events bad.sor --csv", 2}, StatusCase{"check", 2}),
                         [](const testing::TestParamInfo<StatusCase>& info) { return caseName(info.param.args); });

TEST(CliVersion, NamesTheToolAndTheProjectsVersion) {
    const CliRun r = cli("--version");
    EXPECT_EQ(r.status, 0);
    // The output is exactly the tool name, the project version and a newline.
    EXPECT_EQ(r.out, std::string("fibrovue-cli ") + FIBROVUE_VERSION + "\n");
}

TEST(CliExamples, BundledExamplesAreReadable) {
    // The glob is left unquoted, so the shell expands it to every bundled example.
    CliRun r = cli(std::string("check ") + FIBROVUE_EXAMPLES_DIR + "/*.sor");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(": OK"), std::string::npos);
}

// Third-party files, where present: the map as their bytes give it, and their strings.
TEST(CliInterop, InfoShowsTheMapAndFieldsOfEachFile) {
    const std::string folder = FIBROVUE_INTEROP_DIR;
    std::ifstream in(folder + "/facts.json");
    // Skips the test when the folder has no facts.json.
    if (!in) GTEST_SKIP() << "no third-party trace files at " << folder;
    for (const json& f : json::parse(in)) {
        // Only entries marked issue2 are checked.
        if (!f["issue2"].get<bool>()) continue;
        // Failures inside this loop are labelled with the file they came from.
        SCOPED_TRACE(f["file"].get<std::string>());
        CliRun r = cli("info " + q(folder + "/" + f["file"].get<std::string>()));
        ASSERT_EQ(r.status, 0);
        json j = json::parse(r.out);
        // Checked first, so the indexed comparisons below stay within both arrays.
        ASSERT_EQ(j["blocks"].size(), f["blocks"].size());
        // Names and strings whole, as the file carries them.
        for (size_t i = 0; i < f["blocks"].size(); ++i) {
            for (const char* key : {"version", "size", "offset"})
                EXPECT_EQ(j["blocks"][i][key], f["blocks"][i][key]) << i << " " << key;
            EXPECT_EQ(j["blocks"][i]["name"], f["blocks"][i]["name"]) << i;
        }
        for (const char* key : {"cableId", "fiberId", "origLocation", "termLocation", "cableCode", "operatorName",
                                "comment"})
            EXPECT_EQ(j["gen"][key], f["gen"][key]) << key;
        for (const char* key : {"fiberType", "wavelengthNm", "userOffset", "userOffsetDistance"})
            EXPECT_EQ(j["gen"][key], f["gen"][key]) << key;
        EXPECT_EQ(j["pointCount"], f["pointCount"]);
        EXPECT_EQ(j["fxd"]["pulseWidth"], f["fxd"]["pulseWidth"]);
        ASSERT_EQ(j["events"].size(), f["events"].size());
        for (size_t i = 0; i < f["events"].size(); ++i) {
            // info's fromOriginKm must match the facts' distanceKm to within 1e-4 km.
            EXPECT_NEAR(j["events"][i]["fromOriginKm"].get<double>(), f["events"][i]["distanceKm"].get<double>(), 1e-4)
                << "event " << i;
            EXPECT_EQ(j["events"][i]["comment"], f["events"][i]["comment"]) << "event " << i;
        }
        // Only the presence of a computed checksum is required, not that it matches the stored
        // one.
        EXPECT_TRUE(j["checksum"]["computed"].is_number());
    }
}

TEST_F(Cli, ScanThresholdsStandInForTheFilesOwn) {
    auto countOf = [](const json& events, int type) {
        int n = 0;
        // The bool from the comparison adds 0 or 1.
        for (const json& e : events) n += e["type"].get<int>() == type;
        return n;
    };
    const json plain = json::parse(cli("scan " + q(demo)).out);
    ASSERT_GT(countOf(plain, fv::kEventNonReflective), 0);
    // No splice of the demo trace reaches 1 dB; its connector is brighter than -60 dB.
    const json strict = json::parse(cli("scan " + q(demo) + " --loss-threshold 1").out);
    // With a 1 dB loss threshold, no non-reflective event is left, and the reflective count is
    // unchanged.
    EXPECT_EQ(countOf(strict, fv::kEventNonReflective), 0);
    EXPECT_EQ(countOf(strict, fv::kEventReflective), countOf(plain, fv::kEventReflective));
    const json bright = json::parse(cli("scan " + q(demo) + " --reflectance-threshold -20").out);
    // A -20 dB reflectance threshold leaves fewer reflective events, and the non-reflective count
    // is unchanged.
    EXPECT_LT(countOf(bright, fv::kEventReflective), countOf(plain, fv::kEventReflective));
    EXPECT_EQ(countOf(bright, fv::kEventNonReflective), countOf(plain, fv::kEventNonReflective));

    // Out-of-range values, a value that is not a number, and a missing value each exit with status
    // 2.
    for (const char* bad : {"--loss-threshold 3", "--loss-threshold x", "--reflectance-threshold 5",
                            "--end-threshold 0", "--loss-threshold"}) {
        CliRun r = cli("scan " + q(demo) + " " + bad, true);
        EXPECT_EQ(r.status, 2) << bad;
    }
}

TEST_F(Cli, ScanPrintsTheDetectedEventsAndSavesThem) {
    CliRun js = cli("scan " + q(demo));
    ASSERT_EQ(js.status, 0);
    json found = json::parse(js.out);
    json stored = json::parse(cli("events " + q(demo)).out);
    // The demo trace's events, found again at their points, give or take a few.
    ASSERT_EQ(found.size(), stored.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i]["type"], stored[i]["type"]) << i;
        // The types must match exactly; point indices may differ by up to 8.
        EXPECT_NEAR(found[i]["pointIndex"].get<int>(), stored[i]["pointIndex"].get<int>(), 8) << i;
    }
    CliRun csv = cli("scan " + q(demo) + " --csv");
    ASSERT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out.rfind("number,type,endFlag,distanceKm", 0), 0u);
    // One newline per event, plus one for the header.
    EXPECT_EQ(static_cast<size_t>(std::count(csv.out.begin(), csv.out.end(), '\n')), found.size() + 1);

    // --save writes the trace with the new events; the original stays as it was.
    const std::vector<uint8_t> before = dir.read("demo.sor");
    const std::string out = dir.path() + "/scanned.sor";
    ASSERT_EQ(cli("scan " + q(demo) + " --save " + q(out)).status, 0);
    // Saving to another path leaves demo.sor's bytes unchanged.
    EXPECT_EQ(dir.read("demo.sor"), before);
    json saved = json::parse(cli("events " + q(out)).out);
    ASSERT_EQ(saved.size(), found.size());
    // The saved file holds exactly the point indices that the scan printed.
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i]["pointIndex"], found[i]["pointIndex"]) << i;
    CliRun failed = cli("scan " + q(demo) + " --save " + q(dir.path() + "/no/such/folder.sor"), true);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.out.find("no/such/folder.sor"), std::string::npos) << failed.out;
}

TEST_F(Cli, ScanUsageErrors) {
    // A missing file, --save with no path and an unknown option are usage errors with status 2.
    EXPECT_EQ(cli("scan").status, 2);
    EXPECT_EQ(cli("scan " + q(demo) + " --save").status, 2);
    EXPECT_EQ(cli("scan " + q(demo) + " --fast").status, 2);
    CliRun help = cli("scan --help");
    EXPECT_EQ(help.status, 0);
    // scan --help exits 0 and prints a usage line naming the FILE argument.
    EXPECT_NE(help.out.find("usage: fibrovue-cli scan FILE"), std::string::npos);
}
