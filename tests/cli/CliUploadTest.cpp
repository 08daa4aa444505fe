// fibrovue-cli upload against the simulated instrument on a pseudo-terminal.

#include "support/InstrumentSimulator.h"
#include "support/ShellRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sys/wait.h>

using namespace fv::test;

namespace {

using UploadRun = ShellRun;

// Single quotes keep the CLI path one shell word. Standard error is thrown away, so the run's
// output is standard output alone, which lets the exact comparison of the output in the first test
// hold.
UploadRun cliUpload(const std::string& args) {
    return runShell(std::string("'") + FIBROVUE_CLI_PATH + "' upload " + args + " 2>/dev/null");
}

std::string q(const std::string& s) { return "'" + s + "'"; }

// The one dated folder the upload made in `parent`, or "" when there is none.
std::string madeFolder(const std::string& parent) {
    // Returns the first directory the iterator meets. The iteration order is unspecified, so the
    // answer means something only while at most one folder can exist; plain files are passed over.
    for (const auto& e : std::filesystem::directory_iterator(parent))
        if (e.is_directory()) return e.path().filename().string();
    return "";
}

// Two files of different sizes and seeds; the sizes, 3000 and 65000, reappear in the expected
// progress lines.
const SimFile kOne{"A0001.SOR", patternBytes(3000, 21)};
const SimFile kTwo{"A0002.SOR", patternBytes(65000, 22)};

TEST(CliUpload, FetchesEveryFileIntoADatedFolderAndSaysSo) {
    TempDir parent;
    InstrumentSimulator sim;
    sim.start(instrumentReply(30002, {kOne, kTwo}, 32));
    const UploadRun r = cliUpload("--serial " + q(sim.devicePath()) + " " + q(parent.path()));
    EXPECT_EQ(r.status, 0);
    const std::string folder = madeFolder(parent.path());
    // The folder name must be four digits, then two pairs of digits joined by hyphens, three
    // underscores, and three hyphen-joined pairs of digits.
    EXPECT_TRUE(std::regex_match(folder, std::regex(R"(\d{4}-\d\d-\d\d___\d\d-\d\d-\d\d)"))) << folder;
    EXPECT_EQ(r.out, "folder: " + parent.path() + "/" + folder + "/\n"
                     "file 1: A0001.SOR 3000 bytes\n"
                     "file 2: A0002.SOR 65000 bytes\n"
                     "complete: 2 files\n");
    EXPECT_EQ(parent.read(folder + "/A0001.SOR"), kOne.data);
    EXPECT_EQ(parent.read(folder + "/A0002.SOR"), kTwo.data);
}

// sendBytes is how much of reply the simulator hands over, lastLine is what standard output must
// end with, and folderStays says whether a folder is left in the parent afterwards.
struct FailCase {
    const char* name;
    std::vector<uint8_t> reply;
    size_t sendBytes;
    std::string lastLine;
    bool folderStays;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }
class CliUploadFailure : public testing::TestWithParam<FailCase> {};

TEST_P(CliUploadFailure, ExitsWithOneAndTheState) {
    const FailCase& c = GetParam();
    TempDir parent;
    InstrumentSimulator sim;
    sim.start(c.reply, c.sendBytes);
    const UploadRun r = cliUpload("--serial " + q(sim.devicePath()) + " " + q(parent.path()));
    EXPECT_EQ(r.status, 1);
    // Guards the substr below: with a shorter output the size_t subtraction would wrap round and
    // substr would throw.
    ASSERT_GE(r.out.size(), c.lastLine.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.lastLine.size()), c.lastLine);
    // A failure before any file leaves no folder, while the stall case must keep the folder its
    // first file went into.
    EXPECT_EQ(!madeFolder(parent.path()).empty(), c.folderStays);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUploadFailure,
    testing::Values(FailCase{"VersionError", countReply(40000), InstrumentSimulator::kAll,
                             "failed: Device version error ! (-212)\n", false},
                    FailCase{"StallInTheSecondFile", instrumentReply(30002, {kOne, kTwo}, 32), 4 + 32 + 3000 + 32 + 10,
                             "failed: Not read data, check the connect ! (-3)\n", true}),
    [](const testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

TEST(CliUpload, APortThatIsNotThereIsNoDevice) {
    TempDir parent;
    // A path inside the fresh temporary folder, which was never created.
    const UploadRun r = cliUpload("--serial " + q(parent.path() + "/ttyNONE") + " " + q(parent.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("failed: Not find device ! (-4)"), std::string::npos);
    EXPECT_EQ(madeFolder(parent.path()), "");
}

TEST(CliUpload, UsageErrorsExitWithTwo) {
    TempDir parent;
    // Each argument list must exit with 2, and after all of them the parent must still hold no
    // folder.
    const std::vector<std::string> cases = {"", "--serial /dev/null", q(parent.path()),
                                   "--serial /dev/null --usb " + q(parent.path()), "--usb zz:1 " + q(parent.path()),
                                   "--usb " + q(parent.path() + "/missing"), "--bogus " + q(parent.path())};
    for (const std::string& args : cases)
        EXPECT_EQ(cliUpload(args).status, 2) << args;
    EXPECT_EQ(madeFolder(parent.path()), "");
}

}  // namespace
