#pragma once
// The instrument's USB link as the upload uses it: the data pipe "PIPE02", the device's
// command channel, and the reset of the pipe. The desktop program and the CLI use the
// libusb implementation (upload/usb/usb_com.h); tests use a scripted one.

#include <cstddef>
#include <cstdint>
#include <span>

namespace fv {

class UsbLink {
public:
    virtual ~UsbLink() = default;
    // OpenUsbPipe("PIPE02"): the bulk IN endpoint 2 (0x82) of the instrument found.
    virtual bool openPipe() = 0;
    // OpenUsbDevice(): the instrument's interface, for its command requests.
    virtual bool openDevice() = 0;
    // Control code 0x80002010 with the request record {0, size, block, 1137}: sends the
    // command block to the instrument. false when the call fails.
    virtual bool sendCommand(std::span<const uint8_t> block) = 0;
    // Reads up to dst.size() bytes from the pipe, waiting for them; the count read, fewer
    // when the instrument stops sending or the read fails.
    virtual size_t readPipe(std::span<uint8_t> dst) = 0;
    // Control code 0x220008 on the pipe: resets it after a short or failed read.
    virtual void resetPipe() = 0;
    // Closes pipe and device.
    virtual void close() = 0;
    // Why openPipe or openDevice failed was a lack of permission (the device node's mode).
    virtual bool permissionDenied() const { return false; }
};

}  // namespace fv
