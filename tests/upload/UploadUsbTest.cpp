// The USB upload and the link test against a scripted instrument behind UsbLink.

#include "support/FakeUsbLink.h"
#include "support/TempDir.h"
#include "upload/UploadFolder.h"
#include "upload/UploadWorker.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace fv;
using namespace fv::test;

namespace {

// Copies the command block into a vector so that it compares directly with the commands
// FakeUsbLink records.
std::vector<uint8_t> block(uint8_t opcode, uint16_t count) {
    const auto b = usbCommandBlock(opcode, count);
    return {b.begin(), b.end()};
}

// Each test gets a new folder and a session that points at this fixture's progress and buffer. The
// scripted link is set up by each test before the upload runs.
class UsbUpload : public testing::Test {
protected:
    TempDir parent;
    std::string folder;
    UploadProgress progress;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kUploadBufferSize);
    UploadSession session;
    FakeUsbLink link;

    void SetUp() override {
        folder = parent.path() + "/2026-12-13___09-00-00/";
        ASSERT_TRUE(createUploadFolder(folder));
        session.uploadDir = folder;
        session.fileBuffer = buffer;
        session.progress = &progress;
    }
    void expectState(int32_t total, int32_t index) {
        EXPECT_EQ(progress.uploadTotal.load(), total);
        EXPECT_EQ(progress.uploadIndex.load(), index);
    }
};

// With count 5, each file costs one header command of 32 bytes and one data command of the file's
// own length. The link is closed once and never reset.
TEST_F(UsbUpload, CountFiveFetchesFiveFilesWith32ByteHeaders) {
    link.countCode = 5;
    for (char i = 0; i < 5; ++i)
        link.files.push_back({std::string{'F', char('0' + i), '.', 'S', 'O', 'R'}, patternBytes(size_t(100 + i), unsigned(i))});
    UploadOverUsb(session, link);
    expectState(5, 5);
    std::vector<std::vector<uint8_t>> expected = {block(kUsbOpCount, 4)};
    for (int i = 0; i < 5; ++i) {
        expected.push_back(block(kUsbOpHeader, 32));
        expected.push_back(block(kUsbOpData, uint16_t(100 + i)));
    }
    EXPECT_EQ(link.commands, expected);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(parent.read("2026-12-13___09-00-00/F" + std::to_string(i) + ".SOR"), link.files[size_t(i)].data);
    EXPECT_EQ(link.closes, 1);
    EXPECT_EQ(link.resets, 0);
}

TEST_F(UsbUpload, A70000ByteFileIsRequestedWithItsLow16BitsAndReadWhole) {
    link.countCode = 1;
    link.files = {{"LONG.SOR", patternBytes(70000, 11)}};
    UploadOverUsb(session, link);
    expectState(1, 1);
    ASSERT_EQ(link.commands.size(), 3u);
    // The data command carries only the low 16 bits of the length: 70000 − 65536 = 4464. The whole
    // 70000 bytes must still be read and saved.
    EXPECT_EQ(link.commands[2], block(kUsbOpData, 4464));
    // Bytes 3 and 4 of the block hold that count, low byte first.
    EXPECT_EQ(link.commands[2][3] | link.commands[2][4] << 8, 4464);
    EXPECT_EQ(parent.read("2026-12-13___09-00-00/LONG.SOR"), link.files[0].data);
}

// A scripted failure applied to a three-file upload: the expected total, the number of pipe
// resets, and how many complete files stay in the folder.
struct UsbFailure {
    const char* name;
    void (*arrange)(FakeUsbLink&);
    int32_t total;
    int resets;  // pipe resets expected
    int filesKept;
};
void PrintTo(const UsbFailure& f, std::ostream* os) { *os << f.name; }

class UsbUploadFailure : public UsbUpload, public testing::WithParamInterface<UsbFailure> {};

// Commands count from 0 as count, A header, A data, B header, B data, C header, C data.
// failCommand makes that call fail, and shortRead makes its reply short. Short replies cost one
// pipe reset; failed calls do not. Every failure must leave the pipe and device closed.
TEST_P(UsbUploadFailure, EndsWithTheFailureValueAndKeepsOnlyCompleteFiles) {
    link.countCode = 3;
    link.files = {{"A.SOR", patternBytes(50, 1)}, {"B.SOR", patternBytes(60, 2)}, {"C.SOR", patternBytes(70, 3)}};
    GetParam().arrange(link);
    UploadOverUsb(session, link);
    expectState(GetParam().total, 0);
    EXPECT_EQ(link.resets, GetParam().resets);
    EXPECT_FALSE(link.pipeOpen || link.deviceOpen);
    const int kept = std::filesystem::exists(folder)
                         ? int(std::distance(std::filesystem::directory_iterator(folder), {}))
                         : 0;
    EXPECT_EQ(kept, GetParam().filesKept);
    // The folder exists exactly when at least one complete file was kept.
    EXPECT_EQ(std::filesystem::exists(folder), GetParam().filesKept > 0);  // an empty folder goes
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsbUploadFailure,
    testing::Values(
        UsbFailure{"PipeDoesNotOpen", [](FakeUsbLink& l) { l.pipeOpens = false; }, kUploadNoPort, 0, 0},
        UsbFailure{"DeviceDoesNotOpen", [](FakeUsbLink& l) { l.deviceOpens = false; }, kUploadNoDevice, 0, 0},
        UsbFailure{"CountCallFails", [](FakeUsbLink& l) { l.failCommand = 0; }, kUploadReadFailed, 0, 0},
        UsbFailure{"ShortCountRead", [](FakeUsbLink& l) { l.shortRead = 0; }, kUploadReadFailed, 1, 0},
        UsbFailure{"VersionError", [](FakeUsbLink& l) { l.countCode = 40000; }, kUploadVersionError, 0, 0},
        UsbFailure{"GarbledCount", [](FakeUsbLink& l) { l.countCode = -9; }, kUploadReadFailed, 0, 0},
        UsbFailure{"ShortHeaderRead", [](FakeUsbLink& l) { l.shortRead = 1; }, kUploadReadFailed, 1, 0},
        UsbFailure{"HeaderCallFailsForTheSecondFile", [](FakeUsbLink& l) { l.failCommand = 3; }, kUploadReadFailed, 0, 1},
        UsbFailure{"DataCallFails", [](FakeUsbLink& l) { l.failCommand = 2; }, kUploadReadFailed, 0, 0},
        UsbFailure{"ShortDataReadOfTheThirdFile", [](FakeUsbLink& l) { l.shortRead = 6; }, kUploadReadFailed, 1, 2},
        UsbFailure{"LengthBeyondTheBuffer",
                   [](FakeUsbLink& l) { l.files[1].data.resize(kUploadBufferSize + 1); }, kUploadReadFailed, 0, 1}),
    [](const testing::TestParamInfo<UsbFailure>& i) { return std::string(i.param.name); });

// Count 0 sends only the count command and still completes, so the folder stays.
TEST_F(UsbUpload, CountZeroCompletesWithoutARequest) {
    link.countCode = 0;
    UploadOverUsb(session, link);
    expectState(0, 0);
    EXPECT_EQ(link.commands.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder));
}

// When the pipe is refused for lack of permission, the progress detail names that cause.
TEST_F(UsbUpload, APermissionProblemIsNamed) {
    link.pipeOpens = false;
    link.denied = true;
    UploadOverUsb(session, link);
    EXPECT_EQ(progress.detail.load(), int32_t(UploadDetail::UsbPermissionDenied));
}

// The link test sends kLinkTestPasses blocks. Each has 100 in its first little-endian word, the
// pass number plus 100 in its second, and zeros after that. Passes 0, 1 and 1023 are sampled.
TEST_F(UsbUpload, LinkTestSendsItsBlocksAndReadsEveryReply) {
    UsbLinkTest(session, link);
    ASSERT_EQ(link.commands.size(), size_t(kLinkTestPasses));
    for (int r : {0, 1, 1023}) {
        const auto& b = link.commands[size_t(r)];
        ASSERT_EQ(b.size(), kLinkTestBlockSize);
        EXPECT_EQ(readLe32(b.data()), 100);
        EXPECT_EQ(readLe32(b.data() + 4), r + 100);
        EXPECT_TRUE(std::all_of(b.begin() + 8, b.end(), [](uint8_t x) { return x == 0; }));
    }
    expectState(kLinkTestPasses, kLinkTestPasses);
}

// A short reply to pass 10 ends the test after 11 commands (passes 0 to 10), with a read failure
// and index 0.
TEST_F(UsbUpload, LinkTestStopsAtTheFirstShortReply) {
    link.shortRead = 10;
    UsbLinkTest(session, link);
    EXPECT_EQ(link.commands.size(), 11u);
    expectState(kUploadReadFailed, 0);
}

TEST(UsbUploadWorker, TheWorkerRunsTheUsbUploadOnItsLink) {
    TempDir parent;
    const std::string folder = parent.path() + "/up/";
    ASSERT_TRUE(createUploadFolder(folder));
    UploadWorker worker;
    UploadWorker::Job job;
    job.kind = UploadWorker::Kind::Usb;
    job.uploadDir = folder;
    // The worker builds the link itself from this factory; count 30001 gives one file.
    job.makeUsbLink = [] {
        auto l = std::make_unique<FakeUsbLink>();
        l->countCode = 30001;
        l->files = {{"ONE.SOR", patternBytes(9, 1)}};
        return l;
    };
    ASSERT_TRUE(worker.start(job));
    worker.join();
    EXPECT_EQ(worker.progress().uploadTotal.load(), 1);
    EXPECT_EQ(parent.read("up/ONE.SOR"), patternBytes(9, 1));
}

}  // namespace
