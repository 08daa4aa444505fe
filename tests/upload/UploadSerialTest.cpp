// The RS232 upload against the simulated instrument on a pseudo-terminal.

#include "support/InstrumentSimulator.h"
#include "support/SilentUpload.h"
#include "support/TempDir.h"
#include "upload/UploadFolder.h"
#include "upload/UploadWorker.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace fv;
using namespace fv::test;

namespace {

// Short time-outs keep the failing cases quick; the rules are the port's (between bytes,
// per byte, constant).
constexpr SerialTimeouts kQuick{300, 10, 500};

// One serial run: the raw bytes the simulator answers with, and how many of them it sends before
// it goes silent. The rest is the expected outcome: the progress total and index, the files in the
// folder byte for byte, and whether the folder still exists.
struct SerialCase {
    const char* name;
    std::vector<uint8_t> reply;
    // kAll sends the whole reply; a smaller number makes the instrument stall after that many
    // bytes.
    size_t sendBytes = InstrumentSimulator::kAll;
    int32_t total;
    int32_t index;
    std::map<std::string, std::vector<uint8_t>> saved;  // the folder's files afterwards
    bool folderStays = true;
};

// Lets gtest print a failing parameter by its case name instead of dumping its byte vectors.
void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.name; }

// Joins reply pieces, for example the count, a hand-made header and some data, into one reply.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const SimFile kA{"A0001.SOR", patternBytes(3000, 1)};
const SimFile kB{"B0002.SOR", patternBytes(1, 2)};
const SimFile kC{"C0003.SOR", patternBytes(4096, 3)};
const SimFile kBig{"BIG.SOR", patternBytes(70000, 4)};

// The count value goes with the header size and file count the cases expect. 30003 and 20002 read
// three and two files with 32- and 16-byte headers. 10005 and 7 end with that total and no
// transfer. 30000 ends with zero files. Failures set the total negative, keep the index at 0, and
// remove the folder unless a complete file was already saved.
std::vector<SerialCase> serialCases() {
    // Differs from kA.data, so the same-name case can tell which copy was kept.
    const std::vector<uint8_t> secondData = patternBytes(5000, 9);
    std::vector<SerialCase> c;
    c.push_back({"ThreeFilesWith32ByteHeaders", instrumentReply(30003, {kA, kB, kC}, 32), InstrumentSimulator::kAll, 3, 3,
                 {{kA.name, kA.data}, {kB.name, kB.data}, {kC.name, kC.data}}});
    c.push_back({"TwoFilesWith16ByteHeaders", instrumentReply(20002, {kA, kC}, 16), InstrumentSimulator::kAll, 2, 2,
                 {{kA.name, kA.data}, {kC.name, kC.data}}});
    // No transfer: whatever follows the count is not asked for and not saved.
    c.push_back({"Code10005CompletesAtOnce", instrumentReply(10005, {kA}, 32), InstrumentSimulator::kAll, 5, 5, {}});
    c.push_back({"Code7CompletesAtOnce", instrumentReply(7, {kA}, 32), InstrumentSimulator::kAll, 7, 7, {}});
    c.push_back({"CountZeroCompletes", countReply(0), InstrumentSimulator::kAll, 0, 0, {}});
    c.push_back({"Code30000IsNoFile", countReply(30000), InstrumentSimulator::kAll, 0, 0, {}});
    c.push_back({"Code40000IsAVersionError", countReply(40000), InstrumentSimulator::kAll, -212, 0, {}, false});
    // Only 3 of the 4 count bytes arrive, so the read times out like a silent line.
    c.push_back({"ShortCountReply", countReply(30001), 3, -3, 0, {}, false});
    c.push_back({"SilentInstrument", countReply(30001), 0, -3, 0, {}, false});
    // Count bytes that do not give a usable count are a read failure (-3).
    c.push_back({"GarbageNegativeCount", {0xff, 0xfe, 0xfd, 0xfc}, InstrumentSimulator::kAll, -3, 0, {}, false});
    c.push_back({"GarbageTextIsAVersionError", {'O', 'K', '\r', '\n'}, InstrumentSimulator::kAll, -212, 0, {}, false});
    // Stalls half-way through the second file: the first stays, the second is not left.
    c.push_back({"StallInTheSecondFile", instrumentReply(30002, {kA, kC}, 32),
                 4 + 32 + kA.data.size() + 32 + 100, -3, 0, {{kA.name, kA.data}}});
    // The 4 count bytes plus 10 bytes of the first header, then silence: nothing complete was
    // saved, so the folder goes.
    c.push_back({"StallInTheFirstHeader", instrumentReply(30002, {kA, kC}, 32), 4 + 10, -3, 0, {}, false});
    // A name with no zero byte is cut to the header size less four bytes: 28 characters here and
    // 12 in the 16-byte case.
    c.push_back({"HeaderWithoutZeroByte32", instrumentReply(30001, {{std::string(40, 'N'), kB.data}}, 32),
                 InstrumentSimulator::kAll, 1, 1, {{std::string(28, 'N'), kB.data}}});
    c.push_back({"HeaderWithoutZeroByte16", instrumentReply(20001, {{std::string(40, 'M'), kB.data}}, 16),
                 InstrumentSimulator::kAll, 1, 1, {{std::string(12, 'M'), kB.data}}});
    c.push_back({"FileOf70000Bytes", instrumentReply(30001, {kBig}, 32), InstrumentSimulator::kAll, 1, 1,
                 {{kBig.name, kBig.data}}});
    // A second file with the same name replaces the first, and both still count, so total and
    // index are 2.
    c.push_back({"SameNameTwiceKeepsTheSecond",
                 instrumentReply(30002, {{"SAME.SOR", kA.data}, {"SAME.SOR", secondData}}, 32), InstrumentSimulator::kAll,
                 2, 2, {{"SAME.SOR", secondData}}});
    c.push_back({"EmptyFile", instrumentReply(30001, {{"EMPTY.SOR", {}}}, 32), InstrumentSimulator::kAll, 1, 1,
                 {{"EMPTY.SOR", {}}}});
    // Names from the wire never leave the folder.
    c.push_back({"NamesMadeSafe",
                 instrumentReply(30005,
                                 {{"../UP.SOR", kB.data}, {"..", kB.data}, {".", kB.data}, {"", kB.data},
                                  {"a\x01\tb/c\\d", kB.data}},
                                 32),
                 InstrumentSimulator::kAll, 5, 5,
                 {{".._UP.SOR", kB.data}, {"_..", kB.data}, {"_.", kB.data}, {"_", kB.data}, {"a__b_c_d", kB.data}}});
    // A length beyond the buffer: nothing more is read and nothing saved under the name.
    c.push_back({"LengthBeyondTheBuffer", countReply(30001) + fileHeader("HUGE.SOR", 524289, 32) + patternBytes(1000, 5),
                 InstrumentSimulator::kAll, -3, 0, {}, false});
    // 524288 bytes are accepted whole; one more byte, as in the case above, fails the upload.
    c.push_back({"LengthOfTheWholeBuffer", instrumentReply(30001, {{"FULL.SOR", patternBytes(524288, 6)}}, 32),
                 InstrumentSimulator::kAll, 1, 1, {{"FULL.SOR", patternBytes(524288, 6)}}});
    return c;
}

// Reads every entry of the folder in binary. A folder that no longer exists gives an empty map, so
// a removed folder compares equal to an expected {}.
std::map<std::string, std::vector<uint8_t>> filesIn(const std::string& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    if (!std::filesystem::exists(dir)) return files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().filename().string()] =
            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Owns the progress, buffer and reported list that the session refers to; progress is passed by
// address and onFile captures this. A run must therefore stay where it was built until the upload
// returns.
struct SerialRun {
    UploadProgress progress;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kUploadBufferSize);
    UploadSession session;
    std::vector<UploadedFile> reported;

    SerialRun(const std::string& folder, const std::string& port) {
        session.uploadDir = folder;
        session.portName = port;
        session.fileBuffer = buffer;
        session.progress = &progress;
        session.timeouts = kQuick;
        // Collects each UploadedFile in the order the upload reports it.
        session.onFile = [this](const UploadedFile& f) { reported.push_back(f); };
    }
};

// Each case gets a new temporary parent and an upload folder created in it before the upload
// starts. The upload itself only decides whether that folder survives.
class SerialUpload : public testing::TestWithParam<SerialCase> {
protected:
    TempDir parent;
    std::string folder;
    void SetUp() override {
        // The trailing slash is part of the path handed to the upload as its directory.
        folder = parent.path() + "/2026-12-13___08-30-00/";
        ASSERT_TRUE(createUploadFolder(folder));
    }
};

TEST_P(SerialUpload, EndsInTheStateAndWithTheFilesTheInstrumentGave) {
    const SerialCase& c = GetParam();
    InstrumentSimulator sim;
    ASSERT_FALSE(sim.devicePath().empty());
    // The simulator answers the request with c.reply, cut to c.sendBytes bytes.
    sim.start(c.reply, c.sendBytes);
    SerialRun run(folder, sim.devicePath());
    UploadOverSerial(run.session);

    // Every case, including the failing ones, must have sent exactly this request first.
    EXPECT_EQ(sim.request(), "GkfcOyohsbyofx574316280");
    EXPECT_EQ(run.progress.uploadTotal.load(), c.total);
    EXPECT_EQ(run.progress.uploadIndex.load(), c.index);
    EXPECT_EQ(std::filesystem::exists(folder), c.folderStays);
    EXPECT_EQ(filesIn(folder), c.saved);  // byte for byte, and no half-written file
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialUpload, testing::ValuesIn(serialCases()),
                         [](const testing::TestParamInfo<SerialCase>& i) { return std::string(i.param.name); });

// T2 is written before T1, yet filesOfFolder gives T1 first, so the reply carries it first.
// Reported indices count from 0 in that order.
TEST(SerialUploadFolder, FilesOfAFolderArriveInNameOrderAndAreReportedOneByOne) {
    TempDir source, parent;
    source.write("T2.SOR", patternBytes(777, 7));
    source.write("T1.SOR", patternBytes(60000, 8));
    const auto files = filesOfFolder(source.path());
    const std::string folder = parent.path() + "/up/";
    ASSERT_TRUE(createUploadFolder(folder));
    InstrumentSimulator sim;
    sim.start(instrumentReply(30002, files, 32));
    SerialRun run(folder, sim.devicePath());
    UploadOverSerial(run.session);
    ASSERT_EQ(run.reported.size(), 2u);
    EXPECT_EQ(run.reported[0].name, "T1.SOR");
    EXPECT_EQ(run.reported[0].length, 60000u);
    EXPECT_EQ(run.reported[1].name, "T2.SOR");
    EXPECT_EQ(run.reported[1].index, 1);
    EXPECT_EQ(parent.read("up/T1.SOR"), files[0].data);
}

// Opening a path with no device ends with kUploadNoPort, and the unused folder is removed.
TEST(SerialUploadFailure, APortThatDoesNotExistIsNoDevice) {
    TempDir parent;
    const std::string folder = parent.path() + "/up/";
    ASSERT_TRUE(createUploadFolder(folder));
    SerialRun run(folder, parent.path() + "/ttyNONE");
    UploadOverSerial(run.session);
    EXPECT_EQ(run.progress.uploadTotal.load(), kUploadNoPort);
    EXPECT_EQ(run.progress.uploadIndex.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// The reply holds kA (3000 bytes), kBig (70000) and kC. With a 20000-byte file-size limit, kA is
// written whole and kBig cannot be.
TEST(SerialUploadFailure, AFullDiskFailsTheUploadAndKeepsTheFilesAlreadySaved) {
    TempDir parent;
    const std::string folder = parent.path() + "/up/";
    ASSERT_TRUE(createUploadFolder(folder));
    InstrumentSimulator sim;
    sim.start(instrumentReply(30003, {kA, kBig, kC}, 32));
    // A file-size limit stands in for a full disk: the second file cannot be written whole.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 20000;
    // Ignoring SIGXFSZ makes an oversized write return an error instead of ending the test
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    SerialRun run(folder, sim.devicePath());
    UploadOverSerial(run.session);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(run.progress.uploadTotal.load(), kUploadWriteFailed);
    // kA survives because it was complete; kBig leaves no partial file, and kC is never reached.
    EXPECT_EQ(filesIn(folder), (std::map<std::string, std::vector<uint8_t>>{{kA.name, kA.data}}));
}

// The line is first set to parity, two stop bits, RTS/CTS and XON/XOFF, and some input is queued.
// SerialPort::open must then set raw 8-bit 115200 without parity or software flow control. It must
// keep the stop bits and hardware flow control, and drop the queued input.
TEST(SerialPortSetUp, TheLineIsRawAt115200WithStopBitsAndHardwareFlowControlKept) {
    InstrumentSimulator sim;
    {
        // What the line was set to before: two stop bits, RTS/CTS, software flow control.
        const int fd = ::open(sim.devicePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios t{};
        ::tcgetattr(fd, &t);
        t.c_cflag |= CSTOPB | CRTSCTS | PARENB;
        t.c_iflag |= IXON | IXOFF;
        ::tcsetattr(fd, TCSANOW, &t);
        // Input waiting before the upload opens the line is thrown away.
        sim.sendUnasked({'j', 'u', 'n', 'k'});
        ::close(fd);
    }
    SerialPort port;
    ASSERT_EQ(port.open(sim.devicePath()), SerialOpenResult::Ok);
    termios t{};
    ASSERT_EQ(::tcgetattr(port.fd(), &t), 0);
    EXPECT_EQ(::cfgetispeed(&t), speed_t(B115200));
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    uint8_t b[4];
    // The queued "junk" must be gone, so this read finds nothing within the kQuick time-outs and
    // returns 0.
    EXPECT_EQ(port.read(b, kQuick), 0u);
}

// How SerialPort::open ends for an ordinary user: root opens anything, so the open runs
// in a child process that has given up root.
SerialOpenResult openAsOrdinaryUser(const std::string& path) {
    // The child reports the open result as its exit status, so the result's values must fit in 0
    // to 255.
    const pid_t child = ::fork();
    if (child == 0) {
        // Exit status 99 marks a child that could not give up root; it does not match the expected
        // result.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        SerialPort port;
        ::_exit(int(port.open(path)));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that did not exit normally gives 98, which is also outside the expected results.
    return WIFEXITED(status) ? SerialOpenResult(WEXITSTATUS(status)) : SerialOpenResult(98);
}

TEST(SerialPortSetUp, APortWithoutPermissionSaysSo) {
    InstrumentSimulator sim;
    ::chmod(sim.devicePath().c_str(), 0600);
    EXPECT_EQ(openAsOrdinaryUser(sim.devicePath()), SerialOpenResult::PermissionDenied);
}

TEST(SerialPortSetUp, TheLineIsNotSharedWhileTheUploadHoldsIt) {
    InstrumentSimulator sim;
    ::chmod(sim.devicePath().c_str(), 0666);
    // The child's port is closed when it exits, so the line is free again before the parent opens
    // it.
    EXPECT_EQ(openAsOrdinaryUser(sim.devicePath()), SerialOpenResult::Ok);
    SerialPort port;
    ASSERT_EQ(port.open(sim.devicePath()), SerialOpenResult::Ok);
    EXPECT_EQ(openAsOrdinaryUser(sim.devicePath()), SerialOpenResult::Busy);
}

// Default time-outs: both values fit 2000 ms per byte plus 1000 ms constant (4 × 2000 + 1000 =
// 9000 and 32 × 2000 + 1000 = 65000).
TEST(SerialPortSetUp, ReadTimeOutsFollowThePortsRule) {
    const SerialTimeouts t;
    EXPECT_EQ(t.totalMs(4), 9000);
    EXPECT_EQ(t.totalMs(32), 65000);
}

TEST(UploadWorkerStop, StoppingASilentUploadEndsItAndRemovesTheEmptyFolder) {
    SilentUpload upload;
    ASSERT_TRUE(upload.begin());
    UploadWorker& worker = upload.worker;
    // While an upload runs, a second start is refused.
    EXPECT_FALSE(worker.start(upload.job));  // one upload at a time
    worker.stop();
    EXPECT_FALSE(worker.running());
    // A stopped upload ends as a read failure, and its folder, still empty, is removed.
    EXPECT_EQ(worker.progress().uploadTotal.load(), kUploadReadFailed);
    EXPECT_FALSE(std::filesystem::exists(upload.folder));
}

// The simulator stops 5000 bytes into kBig's data. With hour-long time-outs, the worker is blocked
// in a read when it is destroyed, so destruction has to end the thread itself.
TEST(UploadWorkerStop, DestroyingTheWorkerMidFileLeavesNoPartialFile) {
    TempDir parent;
    const std::string folder = parent.path() + "/up/";
    ASSERT_TRUE(createUploadFolder(folder));
    InstrumentSimulator sim;
    const auto reply = instrumentReply(30002, {kA, kBig}, 32);
    // Count, first header, all of kA, second header, then 5000 bytes of kBig.
    sim.start(reply, 4 + 32 + kA.data.size() + 32 + 5000);
    {
        UploadWorker worker;
        UploadWorker::Job job;
        job.uploadDir = folder;
        job.portName = sim.devicePath();
        // Time-outs long enough that only the worker's destruction can end the stalled read.
        job.timeouts = {3600000, 3600000, 3600000};
        std::atomic<int> saved{0};
        job.onFile = [&](const UploadedFile&) { ++saved; };
        ASSERT_TRUE(worker.start(job));
        while (saved.load() == 0 || worker.progress().uploadIndex.load() < 1) std::this_thread::yield();
    }  // as quitting does
    EXPECT_EQ(filesIn(folder), (std::map<std::string, std::vector<uint8_t>>{{kA.name, kA.data}}));
}

TEST(UploadWorkerRun, ACompleteUploadThroughTheThread) {
    TempDir parent;
    const std::string folder = parent.path() + "/up/";
    ASSERT_TRUE(createUploadFolder(folder));
    InstrumentSimulator sim;
    sim.start(instrumentReply(30002, {kA, kC}, 32));
    UploadWorker worker;
    UploadWorker::Job job;
    job.uploadDir = folder;
    job.portName = sim.devicePath();
    job.timeouts = kQuick;
    ASSERT_TRUE(worker.start(job));
    worker.join();
    // A full run through the thread ends with total and index equal to the file count, as the
    // direct call does.
    EXPECT_EQ(worker.progress().uploadTotal.load(), 2);
    EXPECT_EQ(worker.progress().uploadIndex.load(), 2);
    EXPECT_EQ(filesIn(folder).size(), 2u);
}

}  // namespace
