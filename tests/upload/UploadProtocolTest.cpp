// The count codes, the file header, names from the wire and the progress dialog's rules.

#include "document/TextTable.h"
#include "support/TempDir.h"
#include "upload/UploadCommand.h"
#include "upload/UploadFolder.h"
#include "upload/UploadStatus.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace fv;

namespace {

// One count value together with how the serial link and the USB link are each expected to read it.
struct CountCase {
    int32_t code;
    CountCode serial, usb;
};
// Lets failure messages show the code rather than the raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.code; }

class CountCodes : public testing::TestWithParam<CountCase> {};

bool same(const CountCode& a, const CountCode& b) {
    return a.files == b.files && a.headerSize == b.headerSize && a.transfer == b.transfer &&
           a.versionError == b.versionError && a.garbled == b.garbled;
}

// Per the table: 3xxxx means xxxx files with a 32-byte header on both links; on the serial link
// 2xxxx gives a 16-byte header and 1xxxx or plain counts mean no transfer, while USB takes these
// whole as a file count. 40000 is a version error and -1 is garbled.
TEST_P(CountCodes, MeanFilesAndHeadersPerLink) {
    EXPECT_TRUE(same(interpretSerialCount(GetParam().code), GetParam().serial));
    EXPECT_TRUE(same(interpretUsbCount(GetParam().code), GetParam().usb));
}

// {files, header, transfer, version error, garbled}
INSTANTIATE_TEST_SUITE_P(Table, CountCodes,
                         testing::Values(CountCase{30003, {3, 32, true, false, false}, {3, 32, true, false, false}},
                                         CountCase{39999, {9999, 32, true, false, false}, {9999, 32, true, false, false}},
                                         CountCase{20002, {2, 16, true, false, false}, {20002, 32, true, false, false}},
                                         CountCase{10005, {5, 32, false, false, false}, {10005, 32, true, false, false}},
                                         CountCase{7, {7, 32, false, false, false}, {7, 32, true, false, false}},
                                         CountCase{0, {0, 32, false, false, false}, {0, 32, true, false, false}},
                                         CountCase{40000, {0, 32, true, true, false}, {0, 32, true, true, false}},
                                         CountCase{-1, {0, 32, true, false, true}, {0, 32, true, false, true}}),
                         [](const testing::TestParamInfo<CountCase>& i) {
                             // Test names cannot hold '-', so -1 becomes minus1 and 30003 becomes
                             // code30003.
                             return (i.param.code < 0 ? "minus" : "code") + std::to_string(std::abs(i.param.code));
                         });

TEST(FileHeaderParse, NameEndsAtTheZeroByteOrTheFieldAndLengthIsLittleEndian) {
    // A 16-byte header: bytes 0 to 11 hold the name and bytes 12 to 15 the length, little-endian,
    // so 70 11 01 80 reads as 0x80011170.
    std::vector<uint8_t> h(16, 'X');
    h[3] = 0;
    h[12] = 0x70;
    h[13] = 0x11;
    h[14] = 0x01;
    h[15] = 0x80;
    FileHeader f = parseFileHeader(h);
    EXPECT_EQ(f.name, "XXX");
    EXPECT_EQ(f.length, 0x80011170u);
    h[3] = 'Y';
    // With no zero byte the name takes all 12 bytes of its field.
    EXPECT_EQ(parseFileHeader(h).name, "XXXYXXXXXXXX");
}

struct NameCase {
    const char* name;
    std::string raw, safe;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class WireNames : public testing::TestWithParam<NameCase> {};

TEST_P(WireNames, BecomeOnePlainNameInTheFolder) { EXPECT_EQ(safeUploadName(GetParam().raw), GetParam().safe); }

// Separators become '_', "." and ".." get a leading '_', an empty name becomes "_", control bytes
// (0x01, 0x7f, newline) become '_', bytes above 0x7f stay, and names over 255 characters are cut
// to 255.
INSTANTIATE_TEST_SUITE_P(Table, WireNames,
                         testing::Values(NameCase{"Plain", "T0001.SOR", "T0001.SOR"},
                                         NameCase{"Slashes", "../../etc/x", ".._.._etc_x"},
                                         NameCase{"Backslash", "a\\b", "a_b"},
                                         NameCase{"Dot", ".", "_."},
                                         NameCase{"DotDot", "..", "_.."},
                                         NameCase{"Empty", "", "_"},
                                         NameCase{"ControlBytes", std::string("a\x01\x7f\nb", 5), "a___b"},
                                         NameCase{"CodePageBytesKept", "\xb9\xe2\xcf\xcb.SOR", "\xb9\xe2\xcf\xcb.SOR"},
                                         NameCase{"TooLong", std::string(300, 'L'), std::string(255, 'L')}),
                         [](const testing::TestParamInfo<NameCase>& i) { return std::string(i.param.name); });

TEST(UploadFolderName, IsTheLocalTimeStamp) {
    // std::tm counts years from 1900 and months from 0, so these fields give 5 January 2026,
    // 07:08:09.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(uploadFolderName(t), "2026-01-05___07-08-09");
    EXPECT_EQ(uploadFolderPath("/data", t), "/data/2026-01-05___07-08-09/");
    // The name is appended after a '/', so the root folder gives a double slash.
    EXPECT_EQ(uploadFolderPath("/", t), "//2026-01-05___07-08-09/");
}

TEST(UploadFolderName, AFolderThatExistsAlreadyIsNotCreatedAgain) {
    fv::test::TempDir d;
    const std::string p = d.path() + "/x/";
    EXPECT_TRUE(createUploadFolder(p));
    // A second call on a folder that already exists returns false.
    EXPECT_FALSE(createUploadFolder(p));
}

TEST(UploadSave, AFileNamedLikeAFolderIsSkippedAndLeavesNothing) {
    fv::test::TempDir d;
    std::filesystem::create_directory(d.path() + "/DIR");
    const std::vector<uint8_t> bytes = {1, 2, 3};
    // Saving onto an existing folder's name gives NotCreated and leaves only that folder. The call
    // below shows that a folder path with a trailing slash works too.
    EXPECT_EQ(saveUploadedFile(d.path(), "DIR", bytes), SaveResult::NotCreated);
    EXPECT_EQ(d.entries(), std::vector<std::string>{"DIR"});
    EXPECT_EQ(saveUploadedFile(d.path() + "/", "F", bytes), SaveResult::Saved);
    EXPECT_EQ(d.read("F"), bytes);
}

struct StatusCase {
    const char* name;
    int32_t total, index;
    // The bar's expected value; -1 stands for an empty optional.
    int bar;  // -1: left as it is
    std::string text;
    bool finished;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
class ProgressRules : public testing::TestWithParam<StatusCase> {};

TEST_P(ProgressRules, GiveBarTextAndEnd) {
    const StatusCase& c = GetParam();
    const UploadStatusView v = uploadStatus(c.total, c.index);
    EXPECT_EQ(v.bar.value_or(-1), c.bar);
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(v.finished, c.finished);
}

// The "receiving" text that the percentage follows in each progress row.
const std::string kReceiving = textOf(123);
// Per the table: index == total ends at 100 with " 100% "; index -1 with a positive total gives 0
// and "   00%". Index i of 3 sets the bar to (i + 1) x 100 / 3 cut down (33, 66, 100), while the
// text rounds (67). Negative totals map to messages and end the dialog, except -1, which is still
// connecting.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressRules,
    testing::Values(StatusCase{"Complete", 3, 3, 100, kReceiving + " 100% ", true},
                    StatusCase{"CompleteOfNone", 0, 0, 100, kReceiving + " 100% ", true},
                    StatusCase{"NoTransferComplete", 5, 5, 100, kReceiving + " 100% ", true},
                    StatusCase{"Connecting", -1, -1, -1, textOf(119), false},
                    StatusCase{"NoDevice", -2, 0, -1, textOf(117), true},
                    StatusCase{"NoPort", -4, 0, -1, textOf(117), true},
                    StatusCase{"ReadFailed", -3, 0, -1, textOf(120), true},
                    StatusCase{"VersionError", -212, 0, -1, textOf(121), true},
                    StatusCase{"WriteFailed", -5, 0, -1, textOf(kTextUploadWriteFailed), true},
                    StatusCase{"CountedBeforeTheFirstFile", 3, -1, 0, kReceiving + "   00%", false},
                    StatusCase{"FirstOfThree", 3, 0, 33, kReceiving + "   33%", false},
                    StatusCase{"SecondOfThreeRoundsUp", 3, 1, 66, kReceiving + "   67%", false},
                    StatusCase{"LastOfThree", 3, 2, 100, kReceiving + "   100%", false},
                    StatusCase{"NoDataBetweenTicks", 0, -1, 100, textOf(122), true}),
    [](const testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.name); });

// The detail is added after a newline, below the no-device text.
TEST(ProgressRulesDetail, APermissionProblemIsSaidUnderNoDevice) {
    EXPECT_EQ(uploadStatus(-4, 0, UploadDetail::PortPermissionDenied).text,
              std::string(textOf(117)) + "\n" + textOf(kTextPortPermission));
}

}  // namespace

namespace {

TEST(SerialPortList, HoldsTheSerialLinesInNameOrderWithNumbersByValue) {
    fv::test::TempDir dev;
    // Only the ttyS, ttyUSB and ttyACM names that end in a number are expected back; tty0,
    // ttyprintk, console and the bare ttyS are left out.
    for (const char* n : {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "ttyS0", "tty0", "ttyprintk", "console", "ttyS"})
        dev.writeText(n, "");
    const std::string d = dev.path() + "/";
    // Numbers sort by value, so ttyS2 comes before ttyS10.
    EXPECT_EQ(serialPortCandidates(dev.path()),
              (std::vector<std::string>{d + "ttyACM1", d + "ttyS0", d + "ttyS2", d + "ttyS10", d + "ttyUSB0"}));
}

TEST(SerialPortList, AFolderThatIsNotThereGivesNone) {
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(serialPortCandidates("/nonexistent-dev-folder").empty());
}

}  // namespace
