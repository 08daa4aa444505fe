#pragma once
// What the instrument and the program say to each other, for both links: the progress
// values the worker shares with the progress dialog, the count code, the file header and
// the USB command block.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fv {

// uploadTotal: 0 or more is the number of files; the negative values are these states.
inline constexpr int32_t kUploadConnecting = -1;
inline constexpr int32_t kUploadNoDevice = -2;      // USB device not opened, RS232 request not written
inline constexpr int32_t kUploadReadFailed = -3;    // a control call or a read failed or came short
inline constexpr int32_t kUploadNoPort = -4;        // USB pipe or RS232 port not opened or configured
inline constexpr int32_t kUploadWriteFailed = -5;   // a received file could not be written whole (disk full)
inline constexpr int32_t kUploadVersionError = -212;

// Why the link could not be opened, when there is more to say than "no device".
enum class UploadDetail : int32_t { None = 0, PortPermissionDenied, UsbPermissionDenied };

// The two values the worker writes whole and the progress dialog reads on its timer. The
// detail is written before the failure value that it explains.
struct UploadProgress {
    std::atomic<int32_t> uploadTotal{kUploadConnecting};
    std::atomic<int32_t> uploadIndex{-1};
    std::atomic<int32_t> detail{int32_t(UploadDetail::None)};

    void reset() {
        detail = int32_t(UploadDetail::None);
        uploadTotal = kUploadConnecting;
        uploadIndex = -1;
    }
};

enum class Transport : int { Usb = 0, Rs232 = 1 };

// The size of the buffer every received file goes through, as the document's fileBuffer.
inline constexpr size_t kUploadBufferSize = 524288;

// The instrument's reply to the request: how many files follow and how.
struct CountCode {
    int32_t files = 0;
    int headerSize = 32;        // bytes of each file header
    bool transfer = true;       // false: complete at once, no file requested
    bool versionError = false;  // 40000 or more
    bool garbled = false;       // a negative code: no count an instrument sends
};
inline constexpr int32_t kCountVersionError = 40000;
CountCode interpretSerialCount(int32_t code);
CountCode interpretUsbCount(int32_t code);

// The RS232 request: the word and the nine digits, 23 bytes without terminator.
inline constexpr std::string_view kSerialRequest = "GkfcOyohsbyofx574316280";
inline constexpr size_t kSerialRequestSize = 23;
static_assert(kSerialRequest.size() == kSerialRequestSize);

inline constexpr size_t kUsbHeaderSize = 32;
inline constexpr size_t kCountReplySize = 4;

// A file header of H bytes: the name up to a zero byte or to byte H-5, then the length
// as unsigned 32-bit little-endian in the last four bytes.
struct FileHeader {
    std::string name;  // raw bytes as the instrument sent them
    uint32_t length = 0;
};
FileHeader parseFileHeader(std::span<const uint8_t> header);

int32_t readLe32(const uint8_t* p);
void writeLe32(uint8_t* p, uint32_t v);

// A name from the wire made into one plain file name inside the upload folder: '/' and
// '\\' (a path separator to the instrument's own software) and control bytes become '_';
// ".", ".." and the empty name get a leading '_'; at most kMaxUploadNameBytes bytes.
// Bytes of 0x80 and above are kept: they are the instrument's code page.
inline constexpr size_t kMaxUploadNameBytes = 255;
std::string safeUploadName(std::string_view raw);

// USB: the six-byte command block carried by control call 0x80002010.
inline constexpr uint8_t kUsbOpCount = 0xAE;
inline constexpr uint8_t kUsbOpHeader = 0x82;
inline constexpr uint8_t kUsbOpData = 0x83;
inline constexpr uint8_t kUsbOpLinkTest = 0xB1;
inline constexpr size_t kUsbCommandBlockSize = 6;
std::array<uint8_t, kUsbCommandBlockSize> usbCommandBlock(uint8_t opcode, uint16_t count);

}  // namespace fv
