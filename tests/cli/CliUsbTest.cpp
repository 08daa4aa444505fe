// fibrovue-cli upload --usb through the real libusb code, against an instrument that
// umockdev emulates: a USB device in a sysfs test bed whose usbfs requests are answered
// from a script of transfers written here. Skipped where umockdev-run is not installed.

#include "support/InstrumentSimulator.h"
#include "support/ShellRun.h"
#include "support/TempDir.h"
#include "upload/UploadProtocol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>

using namespace fv;
using namespace fv::test;

namespace {

constexpr const char* kNode = "/dev/bus/usb/001/002";

// The device as sysfs shows it: vendor 04b4, product 8613, one interface with the bulk IN
// endpoint 0x82.
constexpr const char* kDeviceDescription =
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
    "N: bus/usb/001/002\n"
    "E: DEVNAME=/dev/bus/usb/001/002\n"
    "E: DEVTYPE=usb_device\n"
    "E: DRIVER=usb\n"
    "E: PRODUCT=4b4/8613/100\n"
    "E: BUSNUM=001\n"
    "E: DEVNUM=002\n"
    "E: SUBSYSTEM=usb\n"
    "A: bConfigurationValue=1\n"
    "A: bNumConfigurations=1\n"
    "A: busnum=1\n"
    "A: devnum=2\n"
    "A: idProduct=8613\n"
    "A: idVendor=04b4\n"
    "A: speed=480\n"
    "H: descriptors=1201000200000040B40413860001000000010902190001010080320904000001FF000000070582020002" "00\n";

// A device with the same ids whose node is missing: libusb lists it (before the other, as
// this test bed orders them) but cannot open it.
constexpr const char* kUnopenableTwin =
    "\n"
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-9\n"
    "E: DEVNAME=/dev/bus/usb/001/003\n"
    "E: DEVTYPE=usb_device\n"
    "E: DRIVER=usb\n"
    "E: PRODUCT=4b4/8613/100\n"
    "E: BUSNUM=001\n"
    "E: DEVNUM=003\n"
    "E: SUBSYSTEM=usb\n"
    "A: bConfigurationValue=1\n"
    "A: bNumConfigurations=1\n"
    "A: busnum=1\n"
    "A: devnum=3\n"
    "A: idProduct=8613\n"
    "A: idVendor=04b4\n"
    "A: speed=480\n"
    "H: descriptors=1201000200000040B40413860001000000010902190001010080320904000001FF000000070582020002" "00\n";

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[3];
    for (uint8_t x : bytes) {
        std::snprintf(b, sizeof b, "%02X", x);
        s += b;
    }
    return s;
}

// The transfers of an upload, in order, as usbfs completes them.
class TransferScript {
public:
    // A command block as the vendor control transfer carries it: setup packet, then data.
    void command(uint8_t opcode, uint16_t count) {
        const auto block = usbCommandBlock(opcode, count);
        std::vector<uint8_t> urb = {0x40, 0, 0, 0, 0, 0, uint8_t(block.size()), 0};
        urb.insert(urb.end(), block.begin(), block.end());
        lines_ << "USBDEVFS_REAPURBNDELAY 0 2 0 0 0 " << urb.size() << " " << block.size() << " 0 " << hex(urb) << "\n";
    }
    // A bulk read of `asked` bytes on 0x82 that gives `reply`.
    void pipe(size_t asked, const std::vector<uint8_t>& reply) {
        std::vector<uint8_t> data = reply;
        data.resize(asked, 0);
        lines_ << "USBDEVFS_REAPURBNDELAY 0 3 130 0 0 " << asked << " " << reply.size() << " 0 " << hex(data) << "\n";
    }
    std::string text() const { return std::string("@DEV ") + kNode + " (usbdevfs)\n" + lines_.str(); }

private:
    std::ostringstream lines_;
};

using UsbRun = ShellRun;

class CliUsb : public testing::Test {
protected:
    TempDir bed, parent;
    void SetUp() override {
        if (std::system("command -v umockdev-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "umockdev-run is not installed";
    }
    UsbRun run(const TransferScript& script, const std::string& ids = "04b4:8613", bool twin = false) {
        const std::string device =
            bed.writeText("instrument.umockdev", std::string(twin ? kUnopenableTwin + 1 : "") +
                                                     (twin ? "\n" : "") + kDeviceDescription);
        const std::string ioctl = bed.writeText("upload.ioctl", script.text());
        // A transfer the script does not hold can make libusb retry for ever: the run is bounded.
        // umockdev's preload goes first; a sanitizer build's runtime must not insist on it.
        const std::string command = "ASAN_OPTIONS=verify_asan_link_order=0 timeout 60 umockdev-run -d '" + device + "' -i " + kNode + "='" + ioctl + "' -- '" +
                                    FIBROVUE_CLI_PATH + "' upload --usb " + ids + " '" + parent.path() + "' 2>/dev/null";
        return runShell(command);
    }
    std::vector<std::string> foldersMade() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(parent.path())) out.push_back(e.path().filename().string());
        return out;
    }
};

const SimFile kA{"A0001.SOR", patternBytes(100, 31)};
const SimFile kB{"B0002.SOR", patternBytes(3000, 32)};

TEST_F(CliUsb, UploadsThroughLibusbByControlTransfersAndBulkReads) {
    TransferScript s;
    s.command(kUsbOpCount, 4);
    s.pipe(4, countReply(2));
    for (const SimFile& f : {kA, kB}) {
        s.command(kUsbOpHeader, 32);
        s.pipe(32, fileHeader(f.name, uint32_t(f.data.size()), 32));
        s.command(kUsbOpData, uint16_t(f.data.size()));
        s.pipe(f.data.size(), f.data);
    }
    const UsbRun r = run(s);
    EXPECT_EQ(r.status, 0) << r.out;
    const auto made = foldersMade();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(parent.read(made[0] + "/A0001.SOR"), kA.data);
    EXPECT_EQ(parent.read(made[0] + "/B0002.SOR"), kB.data);
    EXPECT_NE(r.out.find("complete: 2 files"), std::string::npos) << r.out;
}

TEST_F(CliUsb, AShortDataReadEndsWithAReadFailureAndKeepsTheFirstFile) {
    TransferScript s;
    s.command(kUsbOpCount, 4);
    s.pipe(4, countReply(30002));
    s.command(kUsbOpHeader, 32);
    s.pipe(32, fileHeader(kA.name, uint32_t(kA.data.size()), 32));
    s.command(kUsbOpData, uint16_t(kA.data.size()));
    s.pipe(kA.data.size(), kA.data);
    s.command(kUsbOpHeader, 32);
    s.pipe(32, fileHeader(kB.name, uint32_t(kB.data.size()), 32));
    s.command(kUsbOpData, uint16_t(kB.data.size()));
    s.pipe(kB.data.size(), std::vector<uint8_t>(kB.data.begin(), kB.data.begin() + 1000));  // then nothing
    const UsbRun r = run(s);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("(-3)"), std::string::npos) << r.out;
    const auto made = foldersMade();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(parent.read(made[0] + "/A0001.SOR"), kA.data);
    EXPECT_FALSE(std::filesystem::exists(parent.path() + "/" + made[0] + "/B0002.SOR"));
}

TEST_F(CliUsb, ADeviceThatCannotBeOpenedGivesWayToTheNextOfTheSameIds) {
    TransferScript s;
    s.command(kUsbOpCount, 4);
    s.pipe(4, countReply(0));
    const UsbRun r = run(s, "04b4:8613", true);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("complete: 0 files"), std::string::npos) << r.out;
}

TEST_F(CliUsb, NoDeviceWithTheIdsIsNoDevice) {
    TransferScript s;
    const UsbRun r = run(s, "04b4:1004");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("failed: Not find device ! (-4)"), std::string::npos) << r.out;
    EXPECT_TRUE(foldersMade().empty());
}

}  // namespace
