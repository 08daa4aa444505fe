/*
 * Implements UsbLink over libusb. find opens a fresh libusb context, walks the device list for the
 * configured vendor and product id, and keeps the first device that opens and whose interface can
 * be claimed, detaching a bound kernel driver first. Commands go as vendor control transfers and
 * pipe reads as bulk transfers on kUsbPipeEndpoint. close releases the interface, re-attaches a
 * detached driver, and then drops the handle and the context; the destructor calls it.
 */
#include "upload/usb/usb_com.h"

#include <libusb.h>

#include <algorithm>

namespace fv {

namespace {

class LibusbLink : public UsbLink {
public:
    explicit LibusbLink(UsbIds ids) : ids_(ids) {}
    ~LibusbLink() override { close(); }

    bool openPipe() override { return find(); }
    // The search of openPipe already holds the interface; it is the same device.
    bool openDevice() override { return handle_ != nullptr || find(); }

    bool sendCommand(std::span<const uint8_t> block) override {
        // The length is checked against 0xffff because the transfer's length field is 16-bit and
        // the uint16_t cast would otherwise cut it.
        if (!handle_ || block.size() > 0xffff) return false;
        const int n = libusb_control_transfer(handle_, kUsbCommandRequestType, kUsbCommandRequest, 0, 0,
                                              const_cast<unsigned char*>(block.data()), uint16_t(block.size()),
                                              kUsbCommandTimeoutMs);
        // Only a transfer of the whole block counts as success; a negative libusb error never
        // equals the size.
        return n == int(block.size());
    }

    size_t readPipe(std::span<uint8_t> dst) override {
        if (!handle_) return 0;
        size_t got = 0;
        // Reads in chunks of at most 1 MiB until dst is full. A chunk that delivers bytes keeps
        // the loop going even when it timed out: for 300 of 512 bytes followed by a time-out with
        // none, the result is 300.
        while (got < dst.size()) {
            int n = 0;
            const int r = libusb_bulk_transfer(handle_, kUsbPipeEndpoint, dst.data() + got,
                                               int(std::min<size_t>(dst.size() - got, 1 << 20)), &n, kUsbReadTimeoutMs);
            got += size_t(std::max(n, 0));
            if (r != 0 && n <= 0) break;  // a time-out without data, or an error
        }
        return got;
    }

    void resetPipe() override {
        if (handle_) libusb_clear_halt(handle_, kUsbPipeEndpoint);
    }

    void close() override {
        if (handle_) {
            libusb_release_interface(handle_, kUsbInterface);
            if (detached_) libusb_attach_kernel_driver(handle_, kUsbInterface);
            libusb_close(handle_);
            handle_ = nullptr;
            detached_ = false;
        }
        if (context_) {
            libusb_exit(context_);
            context_ = nullptr;
        }
    }

    bool permissionDenied() const override { return denied_; }

private:
    bool find() {
        // Each search starts from nothing: the previous handle and context are released first, so
        // a second openPipe reopens the device.
        close();
        denied_ = false;
        if (libusb_init(&context_) != 0) {
            context_ = nullptr;
            return false;
        }
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context_, &list);
        for (ssize_t i = 0; i < count && !handle_; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != ids_.vendor || d.idProduct != ids_.product)
                continue;
            libusb_device_handle* h = nullptr;
            const int r = libusb_open(list[i], &h);
            if (r == LIBUSB_ERROR_ACCESS) denied_ = true;
            if (r != 0) continue;
            bool detached = false;
            if (libusb_kernel_driver_active(h, kUsbInterface) == 1)
                detached = libusb_detach_kernel_driver(h, kUsbInterface) == 0;
            if (libusb_claim_interface(h, kUsbInterface) != 0) {  // busy: try the next one
                if (detached) libusb_attach_kernel_driver(h, kUsbInterface);
                libusb_close(h);
                continue;
            }
            handle_ = h;
            detached_ = detached;
        }
        if (count >= 0) libusb_free_device_list(list, 1);
        // denied_ reports an access error only when no device was taken; if the first match is
        // denied and a second one opens, it ends false.
        if (handle_) denied_ = false;
        return handle_ != nullptr;
    }

    UsbIds ids_;
    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    bool detached_ = false;
    bool denied_ = false;
};

}  // namespace

std::unique_ptr<UsbLink> makeLibusbLink(UsbIds ids) { return std::make_unique<LibusbLink>(ids); }

}  // namespace fv
