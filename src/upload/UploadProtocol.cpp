/*
 * Decodes what the instrument sends and builds what the program sends. The count reply becomes a
 * CountCode, a header block becomes a name and a length, and a wire name becomes a usable file
 * name. The six-byte USB command block is assembled here.
 */
#include "upload/UploadProtocol.h"

#include <algorithm>

namespace fv {

CountCode interpretSerialCount(int32_t code) {
    CountCode c;
    // The ranges are tested from the top down. Example: 30005 gives 5 files with 32-byte headers
    // and 20003 gives 3 files with 16-byte headers. 10004 and plain 4 both give 4 files with no
    // transfer.
    if (code < 0) {
        c.garbled = true;
    } else if (code >= kCountVersionError) {
        c.versionError = true;
    } else if (code >= 30000) {
        c.files = code - 30000;
        c.headerSize = 32;
    } else if (code >= 20000) {
        c.files = code - 20000;
        c.headerSize = 16;
    } else if (code >= 10000) {
        c.files = code - 10000;
        c.transfer = false;
    } else {
        c.files = code;
        c.transfer = false;
    }
    return c;
}

CountCode interpretUsbCount(int32_t code) {
    CountCode c;
    // USB headers are always 32 bytes. The 30000 offset is removed when present, so 30002 and 2
    // both mean 2 files.
    c.headerSize = int(kUsbHeaderSize);
    if (code < 0) c.garbled = true;
    else if (code >= kCountVersionError) c.versionError = true;
    else c.files = code >= 30000 ? code - 30000 : code;
    return c;
}

int32_t readLe32(const uint8_t* p) {
    // The bytes are joined least significant first and then read as signed, so a last byte of 0x80
    // or more gives a negative code.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void writeLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

FileHeader parseFileHeader(std::span<const uint8_t> header) {
    FileHeader h;
    if (header.size() < 4) return h;
    // The last four bytes hold the length, and the zero byte is searched only in front of them.
    // With no zero byte, the whole field is the name. A header under 4 bytes gives an empty name
    // and length 0.
    const size_t field = header.size() - 4;
    const auto end = std::find(header.begin(), header.begin() + std::ptrdiff_t(field), uint8_t(0));
    h.name.assign(header.begin(), end);
    h.length = uint32_t(readLe32(header.data() + field));
    return h;
}

std::string safeUploadName(std::string_view raw) {
    // The name is cut to kMaxUploadNameBytes before any byte is replaced.
    std::string name(raw.substr(0, kMaxUploadNameBytes));
    for (char& ch : name) {
        const auto b = uint8_t(ch);
        if (b < 0x20 || b == 0x7f || ch == '/' || ch == '\\') ch = '_';
    }
    // "" becomes "_", "." becomes "_." and ".." becomes "_..".
    if (name.empty() || name == "." || name == "..") return "_" + name;
    return name;
}

std::array<uint8_t, kUsbCommandBlockSize> usbCommandBlock(uint8_t opcode, uint16_t count) {
    // Bytes 3 and 4 carry the count, low byte first, and byte 5 carries the opcode. Example: count
    // 32 with kUsbOpHeader gives 00 00 00 20 00 82.
    return {0, 0, 0, uint8_t(count & 0xff), uint8_t(count >> 8), opcode};
}

}  // namespace fv
