// Safe file writes: failures injected at each system call leave the old file as it was,
// links are followed, owner, group and bits are kept, read-only files are refused.

#include "sorfile/SafeFileWrite.h"

#include "document/TextTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace fv;
using namespace fv::test;

namespace {

// What the injected calls do; one test at a time sets it. A failing write or sync fails
// once, as a device error would; the calls after it work.
struct Faults {
    int makeTempErrno = 0;      // mkstemp fails with this, 0 = works
    int reserveError = 0;       // posix_fallocate returns this
    long writeBudget = -1;      // bytes pwrite accepts before failing with ENOSPC; -1 = all
    int syncErrno = 0;          // fsync fails once with this
    // Counts every reserve call, whether it fails or not.
    int reserveCalls = 0;
};
// The injected calls are plain functions with no context argument, so they read this global;
// TearDown and each test reset it.
Faults faults;

// Fails the way mkstemp does, with -1 and errno set; otherwise it passes the template on to the
// system call.
int faultyMakeTemp(char* t) {
    if (faults.makeTempErrno) {
        errno = faults.makeTempErrno;
        return -1;
    }
    return systemFileCalls().makeTemp(t);
}
// Shortens each write to what is left of the budget, then fails one call with ENOSPC and stops
// counting. With a budget of 5000 and a 20000-byte write, the first call writes 5000, the next one
// fails, and a later write such as a restore goes through.
ssize_t faultyWriteAt(int fd, const void* data, size_t size, off_t offset) {
    if (faults.writeBudget >= 0) {
        if (faults.writeBudget == 0) {
            faults.writeBudget = -1;
            errno = ENOSPC;
            return -1;
        }
        size = std::min(size, size_t(faults.writeBudget));
        faults.writeBudget -= long(size);
    }
    return systemFileCalls().writeAt(fd, data, size, offset);
}
// Returns the error number itself, as posix_fallocate does, rather than setting errno.
int faultyReserve(int fd, off_t offset, off_t length) {
    ++faults.reserveCalls;
    return faults.reserveError ? faults.reserveError : systemFileCalls().reserve(fd, offset, length);
}
// Clears the fault after failing, so only the first sync fails.
int faultySync(int fd) {
    if (faults.syncErrno) {
        errno = faults.syncErrno;
        faults.syncErrno = 0;
        return -1;
    }
    return systemFileCalls().sync(fd);
}
// The calls are given in the order temp file, positioned write, reserve, sync.
const FileSystemCalls kFaulty{faultyMakeTemp, faultyWriteAt, faultyReserve, faultySync};

// Fills n bytes with seed + 7i, wrapping at 256, so files built from different seeds differ from
// the first byte on.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
    return b;
}

struct FaultCase {
    const char* name;
    Faults faults;
    // The size of the file before the write and the number of bytes to write.
    size_t oldSize, newSize;
    // Whether the new bytes must end up in the file.
    bool written;
    TextId reason;  // the text the error carries when not written
};
// Lets the test output show the case name instead of the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SafeWriteFaults : public testing::TestWithParam<FaultCase> {
protected:
    TempDir dir;
    // Resets the global faults even when an assertion ends the test early.
    void TearDown() override { faults = Faults{}; }
};

TEST_P(SafeWriteFaults, LeaveTheOldFileOrWriteTheNewOneWhole) {
    const FaultCase& c = GetParam();
    const auto old = Bytes(c.oldSize, 1), fresh = Bytes(c.newSize, 99);
    const std::string target = dir.write("t.sor", old);
    // The bits are set here so both the beside and the in-place paths can be checked for keeping
    // them.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    faults = c.faults;
    std::string error;
    const bool ok = writeFileSafely(target, fresh, error, kFaulty);
    faults = Faults{};
    EXPECT_EQ(ok, c.written) << error;
    EXPECT_EQ(dir.read("t.sor"), c.written ? fresh : old);
    if (!c.written) {
        // The error must begin with the target path and ": " (rfind at 0 tests the prefix) and
        // hold the case's reason text.
        EXPECT_EQ(error.rfind(target + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(textOf(c.reason)), std::string::npos) << error;
    }
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.sor"});  // no temporary file left
}

// A folder that refuses new files sends the write in place.
constexpr int kNoFolder = EACCES;

// Fields run makeTempErrno, reserveError, writeBudget, syncErrno, reserveCalls. EACCES from
// mkstemp sends the write in place: growing from 8192 to 30000 bytes reserves room first, and a
// failed write or sync restores the old bytes. ENOSPC from mkstemp gives no in-place write.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeWriteFaults,
    testing::Values(
        FaultCase{"BesideFullDisk", {0, 0, 5000, 0, 0}, 12000, 20000, false, kTextWriteFailedFileKept},
        FaultCase{"BesideSyncFails", {0, 0, -1, EIO, 0}, 12000, 20000, false, kTextWriteFailedFileKept},
        FaultCase{"BesideWorks", {}, 12000, 20000, true, 0},
        FaultCase{"InPlaceGrowsWithoutRoom", {kNoFolder, ENOSPC, -1, 0, 0}, 8192, 30000, false, kTextInPlaceUnsafe},
        FaultCase{"InPlaceWriteStopsHalfway", {kNoFolder, 0, 4096, 0, 0}, 20000, 20000, false,
                  kTextInPlaceFailedRestored},
        FaultCase{"InPlaceSyncFails", {kNoFolder, 0, -1, EIO, 0}, 20000, 9000, false, kTextInPlaceFailedRestored},
        FaultCase{"InPlaceGrows", {kNoFolder, 0, -1, 0, 0}, 8192, 30000, true, 0},
        FaultCase{"InPlaceShrinks", {kNoFolder, 0, -1, 0, 0}, 30000, 8192, true, 0},
        FaultCase{"NoTemporaryFileOtherwise", {ENOSPC, 0, -1, 0, 0}, 100, 200, false, kTextNoTemporaryFile}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The reason and the system's reason of a failed write are both in the chosen language.
TEST(SafeWrite, AFailureReadsWhollyInTheChosenLanguage) {
    struct Restore {
        // Sets Chinese back at the end, whatever the loop leaves.
        ~Restore() { setLanguage(Language::Chinese); }
    } restore;
    for (Language language : {Language::Chinese, Language::English}) {
        SCOPED_TRACE(language == Language::English ? "English" : "Chinese");
        setLanguage(language);
        TempDir dir;
        const std::string target = dir.write("t.sor", Bytes(12000, 1));
        faults = Faults{0, 0, 5000, 0, 0};  // the disk fills up halfway
        std::string error;
        EXPECT_FALSE(writeFileSafely(target, Bytes(20000, 9), error, kFaulty));
        faults = Faults{};
        // The error reads the path, ": ", the reason, then the system reason in brackets, here the
        // text for ENOSPC.
        EXPECT_EQ(error, target + ": " + textOf(kTextWriteFailedFileKept, language) + " (" +
                             textOf(kTextNoSpace, language) + ")");
        EXPECT_EQ(systemErrorText(EACCES), textOf(kTextPermissionDenied, language));
        // An errno without a text of its own gives the general text followed by the number.
        EXPECT_EQ(systemErrorText(EXDEV), textOf(kTextSystemError, language) + std::to_string(EXDEV));
    }
}

TEST(SafeWrite, AGrowingInPlaceWriteReservesItsRoomFirst) {
    TempDir dir;
    const std::string target = dir.write("t.sor", Bytes(100, 1));
    faults = Faults{};
    // EACCES on the temporary file sends this 100-to-5000-byte write in place.
    faults.makeTempErrno = EACCES;
    std::string error;
    ASSERT_TRUE(writeFileSafely(target, Bytes(5000, 2), error, kFaulty)) << error;
    // Exactly one reserve is made before the write grows the file.
    EXPECT_EQ(faults.reserveCalls, 1);
    faults = Faults{};
}

TEST(SafeWrite, AReadOnlyFileIsRefusedAndKept) {
    TempDir dir;
    const auto old = Bytes(300, 3);
    const std::string target = dir.write("ro.sor", old);
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    std::string error;
    // No faults are injected: mode 0444 alone refuses the write, and the error names no system
    // reason.
    EXPECT_FALSE(writeFileSafely(target, Bytes(400, 4), error));
    EXPECT_EQ(error, target + ": " + textOf(kTextFileReadOnly));
    EXPECT_EQ(dir.read("ro.sor"), old);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

struct LinkCase {
    const char* name;
    const char* linkTo;     // what the link holds
    const char* fileAt;     // where the bytes must land, inside the test folder
    bool targetExists;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
class SafeWriteLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(SafeWriteLinks, WriteTheLinksTargetAndKeepTheLink) {
    const LinkCase& c = GetParam();
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "/data");
    // In the Dangling case data/new.sor is absent, so the write must create it.
    if (c.targetExists) dir.write(c.fileAt, Bytes(50, 5));
    ASSERT_EQ(::symlink(c.linkTo, (dir.path() + "/link.sor").c_str()), 0);
    const auto fresh = Bytes(80, 6);
    std::string error;
    ASSERT_TRUE(writeFileSafely(dir.path() + "/link.sor", fresh, error)) << error;
    struct stat st {};
    // lstat shows that link.sor is still a link, not a file put in its place.
    ASSERT_EQ(::lstat((dir.path() + "/link.sor").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.read(c.fileAt), fresh);
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeWriteLinks,
                         testing::Values(LinkCase{"Relative", "data/t.sor", "data/t.sor", true},
                                         LinkCase{"Dangling", "data/new.sor", "data/new.sor", false}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(SafeWrite, ALinkToALinkIsFollowedToTheEnd) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "/data");
    dir.write("data/t.sor", Bytes(50, 5));
    // The target t.sor of hop.sor resolves against data/, the link's own folder, not against the
    // test folder.
    ASSERT_EQ(::symlink("t.sor", (dir.path() + "/data/hop.sor").c_str()), 0);
    ASSERT_EQ(::symlink("data/hop.sor", (dir.path() + "/link.sor").c_str()), 0);
    std::string error;
    ASSERT_TRUE(writeFileSafely(dir.path() + "/link.sor", Bytes(70, 8), error)) << error;
    struct stat st {};
    // The middle link survives as well.
    ASSERT_EQ(::lstat((dir.path() + "/data/hop.sor").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.read("data/t.sor"), Bytes(70, 8));
}

TEST(SafeWrite, ALinkLoopIsRefused) {
    TempDir dir;
    ASSERT_EQ(::symlink("b.sor", (dir.path() + "/a.sor").c_str()), 0);
    ASSERT_EQ(::symlink("a.sor", (dir.path() + "/b.sor").c_str()), 0);
    std::string error;
    EXPECT_FALSE(writeFileSafely(dir.path() + "/a.sor", Bytes(10, 1), error));
    // Nothing is written, and no temporary file is left beside the two links.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.sor", "b.sor"}));
}

TEST(SafeWrite, TheReplacementKeepsOwnerGroupAndBits) {
    TempDir dir;
    const std::string target = dir.write("t.sor", Bytes(50, 5));
    // Only root can give a file away; otherwise the file stays the user's, as it was.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    std::string error;
    ASSERT_TRUE(writeFileSafely(target, Bytes(60, 6), error)) << error;
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not rewritten
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // The replacement gets the old file's bits, 0604.
    EXPECT_EQ(after.st_mode & 07777, 0604u);
}

// The rename gives the saved name a new file; another hard link keeps the old contents.
TEST(SafeWrite, AnotherHardLinkKeepsTheOldContents) {
    TempDir dir;
    const auto old = Bytes(50, 5);
    const std::string target = dir.write("t.sor", old);
    // other.sor is a second name for the same file.
    ASSERT_EQ(::link(target.c_str(), (dir.path() + "/other.sor").c_str()), 0);
    std::string error;
    ASSERT_TRUE(writeFileSafely(target, Bytes(60, 6), error)) << error;
    EXPECT_EQ(dir.read("t.sor"), Bytes(60, 6));
    EXPECT_EQ(dir.read("other.sor"), old);
}

TEST(ReadWholeFile, SaysWhyAFileCannotBeRead) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "/folder.sor");
    // A folder and a named pipe both end in .sor, so the name alone does not tell them apart from
    // trace files.
    ASSERT_EQ(::mkfifo((dir.path() + "/pipe.sor").c_str(), 0644), 0);
    uint8_t buffer[64];
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {{"missing.sor", "not found"}, {"folder.sor", "is a folder"}, {"pipe.sor", "not a regular file"}};
    for (const Case& c : cases) {
        bool truncated = false;
        std::string error;
        // Each case returns -1 with a short reason that names the cause.
        EXPECT_EQ(readWholeFile((dir.path() + "/" + c.name).c_str(), buffer, truncated, &error), -1) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
}

}  // namespace
