// The configuration file: the profile reader's rules, writes that keep the rest of the
// file, and the per-user folder used when the current directory has no file.

#include "document/Settings.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "support/WithoutRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace fv;
using namespace fv::test;

namespace {

// Points the per-user folder somewhere harmless for the test's life.
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const std::string& dir) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old, had_ = true;
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    ~ScopedConfigHome() {
        if (had_) ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    std::string old_;
    bool had_ = false;
};

}  // namespace

struct ProfileCase {
    const char* value;
    int32_t expected;
};
class ProfileInt : public testing::TestWithParam<ProfileCase> {};
TEST_P(ProfileInt, ReadsLeadingDigits) {
    TempDir dir;
    const std::string f = dir.writeText("p.ini", std::string("[Sec]\nKey=") + GetParam().value + "\n");
    EXPECT_EQ(readProfileInt(f, "Sec", "Key", 42), GetParam().expected) << GetParam().value;
}
INSTANTIATE_TEST_SUITE_P(Values, ProfileInt,
                         testing::Values(ProfileCase{"2", 2}, ProfileCase{"  17  ", 17}, ProfileCase{"7x", 7},
                                         ProfileCase{"abc", 0}, ProfileCase{"", 0}, ProfileCase{"-3", -3},
                                         ProfileCase{"5\r", 5}, ProfileCase{"99999999999", 2147483647}),
                         [](const testing::TestParamInfo<ProfileCase>& info) {
                             return caseName(std::string("value_") + info.param.value + "_" +
                                             std::to_string(info.index));
                         });

TEST(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    TempDir dir;
    EXPECT_EQ(readProfileInt(dir.path() + "/none.ini", "A", "B", 9), 9);
    const std::string f = dir.writeText("p.ini", "[Other]\nKey=1\n[sec]\nkey = 4\n");
    EXPECT_EQ(readProfileInt(f, "Sec", "Missing", 9), 9);
    EXPECT_EQ(readProfileInt(f, "Nowhere", "Key", 9), 9);
    EXPECT_EQ(readProfileInt(f, "SEC", "KEY", 9), 4);  // names match without regard to case
}

TEST(Profile, WritingOneKeyKeepsTheRestOfTheFile) {
    TempDir dir;
    const std::string f = dir.writeText("p.ini", "; comment\n[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    ASSERT_TRUE(writeProfileString(f, "A", "y", "20"));
    ASSERT_TRUE(writeProfileString(f, "A", "new", "5"));
    ASSERT_TRUE(writeProfileString(f, "C", "w", "6"));
    EXPECT_EQ(dir.readText("p.ini"), "; comment\n[A]\nx=1\ny=20\nnew=5\n\n[B]\nz=3\n\n[C]\nw=6\n");
    EXPECT_TRUE(writeProfileString(dir.path() + "/fresh.ini", "S", "k", "1"));
    EXPECT_EQ(dir.readText("fresh.ini"), "[S]\nk=1\n");
}

TEST(Settings, DefaultsWithoutAFile) {
    TempDir dir, home;
    dir.enter();
    ScopedConfigHome scoped(home.path());
    const Settings s = loadSettings();
    EXPECT_EQ(s.lengthUnit, 0);
    EXPECT_EQ(s.analysisSwitch, 0);
    EXPECT_EQ(s.language, kLanguageChinese);
    for (int32_t flag : {s.report.reportFileInfo, s.report.reportTraceInfo, s.report.reportTrace,
                         s.report.reportMarker, s.report.reportMarkerInfo, s.report.reportGrid,
                         s.report.reportEvent, s.report.reportCompact})
        EXPECT_EQ(flag, 1);
}

TEST(Settings, WritesEveryReportKeyAndTheLengthUnit) {
    TempDir dir, home;
    dir.enter();
    ScopedConfigHome scoped(home.path());
    dir.writeText("quarloConfig.ini", "[PARA]\nLengthUnit=1\nOther=7\n");
    ReportFlags flags;
    flags.reportGrid = 0;
    flags.reportCompact = 0;
    writeReportSettings(flags);
    writeLengthUnit(2);
    const Settings s = loadSettings();
    EXPECT_EQ(s.report.reportGrid, 0);
    EXPECT_EQ(s.report.reportCompact, 0);
    EXPECT_EQ(s.report.reportTrace, 1);
    EXPECT_EQ(s.lengthUnit, 2);
    const std::string text = dir.readText("quarloConfig.ini");
    EXPECT_NE(text.find("Other=7"), std::string::npos);
    for (const char* key : {"FileInfo=1", "TraceInfo=1", "Trace=1", "Marker=1", "MarkerInfo=1", "Gird=0",
                            "Event=1", "Page4In1=0"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
}

TEST(Settings, TheLanguageIsWrittenBesideTheLengthUnitAndReadBack) {
    TempDir dir, home;
    dir.enter();
    ScopedConfigHome scoped(home.path());
    dir.writeText("quarloConfig.ini", "[PARA]\nLengthUnit=1\n");
    writeLanguage(kLanguageEnglish);
    EXPECT_EQ(loadSettings().language, kLanguageEnglish);
    EXPECT_EQ(loadSettings().lengthUnit, 1);
    EXPECT_EQ(dir.readText("quarloConfig.ini"), "[PARA]\nLengthUnit=1\nLanguage=1\n");
    writeLanguage(kLanguageChinese);
    EXPECT_EQ(loadSettings().language, kLanguageChinese);
    EXPECT_EQ(dir.readText("quarloConfig.ini"), "[PARA]\nLengthUnit=1\nLanguage=0\n");
}

TEST(Settings, FallsBackToThePerUserFileWhenTheCurrentDirectoryHasNone) {
    TempDir dir, home;
    dir.enter();
    ScopedConfigHome scoped(home.path());
    ::mkdir((home.path() + "/Fibrovue").c_str(), 0755);
    home.writeText("Fibrovue/quarloConfig.ini", "[PARA]\nLengthUnit=1\n");
    EXPECT_EQ(loadSettings().lengthUnit, 1);
    dir.writeText("quarloConfig.ini", "[PARA]\nLengthUnit=2\n");
    EXPECT_EQ(loadSettings().lengthUnit, 2);  // the current directory's file comes first
}

TEST(Settings, AFolderThatCannotBeWrittenKeepsTheSettingsPerUser) {
    TempDir dir, home;
    dir.enter();  // and back to where the test started afterwards
    const std::string locked = dir.path() + "/locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(home.path().c_str(), 0777), 0);
    ScopedConfigHome scoped(home.path());
    const int failed = withoutRoot([&] {
        if (::chdir(locked.c_str()) != 0) return 1;
        writeLengthUnit(2);
        return loadSettings().lengthUnit == 2 ? 0 : 2;
    });
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    if (failed < 0) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(home.readText("Fibrovue/quarloConfig.ini"), "[PARA]\nLengthUnit=2\n");
}

// A read-only settings file in the working folder: what is written goes to the per-user file,
// and that is what the next start reads.
TEST(Settings, WhatWentToThePerUserFileIsReadBackNextTime) {
    TempDir dir, home;
    dir.enter();
    ScopedConfigHome scoped(home.path());
    dir.writeText("quarloConfig.ini", "[PARA]\nLengthUnit=1\n");
    ASSERT_EQ(::chmod((dir.path() + "/quarloConfig.ini").c_str(), 0444), 0);
    // The other user must reach both folders and write the per-user one.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(home.path().c_str(), 0777), 0);
    const int failed = withoutRoot([] {
        if (loadSettings().lengthUnit != 1) return 1;  // the read-only file's own value
        writeLengthUnit(2);
        if (loadSettings().lengthUnit != 2) return 2;
        return 0;
    });
    if (failed < 0) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(dir.readText("quarloConfig.ini"), "[PARA]\nLengthUnit=1\n");
    EXPECT_EQ(home.readText("Fibrovue/quarloConfig.ini"), "[PARA]\nLengthUnit=2\n");
}

// A pipe under the settings file's name is neither waited on nor written into: start-up
// takes the defaults and a changed setting is not kept there. (A blocking read or write
// would hang this test.)
TEST(Settings, APipeNamedLikeTheFileIsNeverWaitedOn) {
    TempDir dir, home;
    dir.enter();
    ScopedConfigHome scoped(home.path());
    ASSERT_EQ(::mkfifo((dir.path() + "/quarloConfig.ini").c_str(), 0644), 0);
    const Settings s = loadSettings();
    EXPECT_EQ(s.lengthUnit, 0);
    EXPECT_EQ(s.report.reportGrid, 1);
    EXPECT_FALSE(writeProfileString(dir.path() + "/quarloConfig.ini", "PARA", "LengthUnit", "2"));
    EXPECT_EQ(readProfileInt(dir.path() + "/quarloConfig.ini", "PARA", "LengthUnit", 9), 9);
}

// Of a huge file only the first MiB is read, and it is never rewritten, which would lose
// the rest of it.
TEST(Settings, AHugeFileIsReadOnlyAsFarAsItsFirstMegabyteAndKept) {
    TempDir dir, home;
    dir.enter();
    ScopedConfigHome scoped(home.path());
    std::string text = "[PARA]\nLengthUnit=2\n";
    text += std::string(3 << 20, ';');  // one long comment line
    text += "\n[PrintReportSet]\nGird=0\n";
    dir.writeText("quarloConfig.ini", text);
    const Settings s = loadSettings();
    EXPECT_EQ(s.lengthUnit, 2);
    EXPECT_EQ(s.report.reportGrid, 1);  // beyond the first MiB
    writeLengthUnit(1);
    EXPECT_EQ(dir.readText("quarloConfig.ini"), text);
}
