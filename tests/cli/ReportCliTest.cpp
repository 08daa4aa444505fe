// fibrovue-cli report: a PDF whose pages poppler turns back into images, in batch order,
// with the files that fail reported and skipped, and nothing left behind by a failure.

#include "support/ShellRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace fv::test;

namespace {

// Runs a shell command and gives its exit status and output (standard error included).
ShellRun shell(const std::string& command) { return runShell(command + " 2>&1"); }

std::string q(const std::string& s) { return quoted(s); }
std::string cli(const std::string& args) { return q(FIBROVUE_CLI_PATH) + " " + args; }

// Both tools must be on the PATH; whatever `command -v` prints goes into the run and is ignored.
bool havePoppler() { return shell("command -v pdftoppm && command -v pdftotext").status == 0; }

// The pages pdftoppm makes of a PDF.
int renderedPages(const std::string& pdf, const std::string& prefix) {
    // pdftoppm writes one image per page as prefix-N.png at 20 dpi; a failure returns -1 so a
    // page-count comparison fails rather than reading 0.
    if (shell("pdftoppm -r 20 -png " + q(pdf) + " " + q(prefix)).status != 0) return -1;
    int pages = 0;
    const std::filesystem::path dir = std::filesystem::path(prefix).parent_path();
    // Counts every PNG in the prefix's folder whose name starts with the stem and a hyphen, so a
    // zero-padded page number still counts. Images left by an earlier call with the same prefix
    // would be counted too, which is why each test calls this once.
    const std::string stem = std::filesystem::path(prefix).filename().string() + "-";
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(stem, 0) == 0 && e.path().extension() == ".png") ++pages;
    return pages;
}

class ReportCli : public testing::Test {
protected:
    TempDir dir;
    std::vector<std::string> traces;  // c.sor, A.sor, b.sor as given on the command line
    void SetUp() override {
        dir.enter();  // no configuration file: every section on, compact
        if (!havePoppler()) GTEST_SKIP() << "poppler-utils (pdftoppm) is not installed; scripts/bootstrap installs it";
        // The command-line order c, A, b differs from the order A, b, c that the sorting test
        // expects. The same seed gives all three traces the same content, so only their names tell
        // them apart.
        for (const char* name : {"c.sor", "A.sor", "b.sor"}) {
            const std::string path = dir.path() + "/" + name;
            // An ASSERT in SetUp ends the test there if synth fails, before poppler is run on
            // anything.
            ASSERT_EQ(shell(cli("synth " + q(path) + " --preset demo --seed 3")).status, 0);
            traces.push_back(path);
        }
    }
    // Each path gets a leading space, so the result can follow the PDF argument directly.
    std::string files() const {
        std::string s;
        for (const auto& t : traces) {
            s += ' ';
            s += q(t);
        }
        return s;
    }
};

struct PagesCase {
    const char* name;
    const char* flags;
    int sheets;
};
void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.name; }

// Three traces give three sheets in the normal layout and one sheet in the compact layout.
const PagesCase kPagesCases[] = {
    {"OneSheetPerFileWithoutEvents", "--normal --no-events", 3},
    {"CompactPutsThreeReportsOnOneSheet", "--compact --no-events", 1},
};

class ReportCliPages : public ReportCli, public testing::WithParamInterface<PagesCase> {};

TEST_P(ReportCliPages, PopplerTurnsThePdfIntoItsSheets) {
    const std::string pdf = dir.path() + "/out.pdf";
    const ShellRun r = shell(cli("report " + q(pdf) + files() + " " + GetParam().flags));
    ASSERT_EQ(r.status, 0) << r.out;
    // Renders into dir with the prefix "page", then checks the page size that pdfinfo reports.
    EXPECT_EQ(renderedPages(pdf, dir.path() + "/page"), GetParam().sheets);
    const ShellRun info = shell("pdfinfo " + q(pdf));
    EXPECT_NE(info.out.find("(A4)"), std::string::npos) << info.out;
}

INSTANTIATE_TEST_SUITE_P(Report, ReportCliPages, testing::ValuesIn(kPagesCases),
                         [](const testing::TestParamInfo<PagesCase>& i) { return std::string(i.param.name); });

TEST_F(ReportCli, FilesPrintInTheOrderOfTheirNames) {
    const std::string pdf = dir.path() + "/out.pdf";
    ASSERT_EQ(shell(cli("report " + q(pdf) + files() + " --normal")).status, 0);
    // The "-" makes pdftotext print to standard output. The first occurrence of each name fixes
    // its position in the text.
    const ShellRun text = shell("pdftotext " + q(pdf) + " -");
    ASSERT_EQ(text.status, 0);
    const size_t a = text.out.find("A.sor"), b = text.out.find("b.sor"), c = text.out.find("c.sor");
    ASSERT_NE(a, std::string::npos) << text.out;
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
}

TEST_F(ReportCli, AFileThatFailsIsReportedAndTheRestPrints) {
    const std::string pdf = dir.path() + "/out.pdf";
    const std::string missing = dir.path() + "/missing.sor";
    // The missing file comes after the three good ones: the run exits with 1 and names it, yet the
    // three good traces still give their three sheets.
    const ShellRun r = shell(cli("report " + q(pdf) + files() + " " + q(missing) + " --normal --no-events"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(missing), std::string::npos) << r.out;
    EXPECT_EQ(renderedPages(pdf, dir.path() + "/page"), 3);
}

TEST_F(ReportCli, NothingPrintableWritesNoFile) {
    const std::string pdf = dir.path() + "/out.pdf";
    // Only an unreadable file is given, so there is nothing to print and no PDF may appear.
    const ShellRun r = shell(cli("report " + q(pdf) + " " + q(dir.path() + "/missing.sor")));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(ReportCli, AnUnwritableFolderIsReportedWithThePathAndLeavesNothing) {
    const std::string blocker = dir.path() + "/not-a-folder";
    // A plain file stands where the output folder should be, so the PDF path beneath it cannot be
    // created.
    dir.writeText("not-a-folder", "a file where the folder should be");
    const std::string pdf = blocker + "/out.pdf";
    const ShellRun r = shell(cli("report " + q(pdf) + files()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(pdf), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(pdf));
    // Nothing beside the traces and the blocker.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"A.sor", "b.sor", "c.sor", "not-a-folder"}));
}

TEST_F(ReportCli, AnExistingReportIsReplacedWhole) {
    const std::string pdf = dir.path() + "/out.pdf";
    dir.writeText("out.pdf", "an older report");
    ASSERT_EQ(shell(cli("report " + q(pdf) + files() + " --normal --no-events")).status, 0);
    EXPECT_EQ(renderedPages(pdf, dir.path() + "/page"), 3);
    std::vector<std::string> names = dir.entries();
    // Exactly one name containing "out.pdf" may remain, so no side copy of the report is left
    // beside it. The page images are named page-N.png and do not match.
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.find("out.pdf") != std::string::npos; }), 1);
}

TEST_F(ReportCli, MoreThanAThousandFilesAreRefused) {
    const std::string pdf = dir.path() + "/out.pdf";
    std::string many;
    // Repeats the same path 1001 times, one over the limit that the error message must name.
    for (int i = 0; i < 1001; ++i) {
        many += ' ';
        many += q(traces[0]);
    }
    const ShellRun r = shell(cli("report " + q(pdf) + many));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("1000"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(ReportCli, UnknownOptionIsAUsageError) {
    EXPECT_EQ(shell(cli("report " + q(dir.path() + "/o.pdf") + files() + " --no-such")).status, 2);
}

// The first sheets of a normal and a compact report of a real file, as images in the build
// folder, for a person to look at.
TEST(ReportCliInterop, FirstSheetsOfARealFileRenderToImages) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
    // A set, non-empty environment variable overrides the built-in folder for the sample trace.
    const char* env = std::getenv("FIBROVUE_INTEROP_DIR");
    const std::string trace = std::string(env && *env ? env : FIBROVUE_INTEROP_DIR) + "/example2-exfo-maxtester730c.sor";
    if (!std::filesystem::exists(trace)) GTEST_SKIP() << trace << " is not there";
    TempDir dir;
    dir.enter();
    for (const char* layout : {"normal", "compact"}) {
        const std::string pdf = dir.path() + "/" + layout + ".pdf";
        const ShellRun r = shell(cli("report " + q(pdf) + " " + q(trace) + " --" + layout));
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string png = std::string(FIBROVUE_BUILD_DIR) + "/report-" + layout;
        // -singlefile writes the first page, chosen by -f 1 -l 1, to png.png with no page number,
        // at 110 dpi; the image stays in the build folder after the TempDir is gone.
        ASSERT_EQ(shell("pdftoppm -r 110 -png -singlefile -f 1 -l 1 " + q(pdf) + " " + q(png)).status, 0);
        EXPECT_TRUE(std::filesystem::exists(png + ".png"));
    }
}

}  // namespace
