#pragma once
// The instrument's USB link through libusb-1.0.
//
// How the vendor driver's interface maps onto USB:
// - finding the device interface of the instrument's class is finding the present USB
//   devices with the instrument's vendor and product id; the first one that opens and
//   whose interface 0 can be claimed is used (a busy first device gives way to a second);
// - "PIPE02" is the bulk IN endpoint 2, address 0x82; a pipe read is a bulk transfer;
// - control code 0x80002010 with the request record {0, n, block, 1137} is a vendor
//   control transfer to the device: bmRequestType 0x40 (host to device, vendor, device),
//   bRequest 0 (the record's first word), wValue 0, wIndex 0, and the n bytes of the
//   block as its data stage. The record's last word (1137) belongs to the vendor driver
//   and goes nowhere on the bus;
// - control code 0x220008 on the pipe is a CLEAR_FEATURE(ENDPOINT_HALT) of 0x82;
// - the kernel driver bound to interface 0, if any, is detached when the interface is
//   claimed and re-attached when the link closes.

#include "upload/UsbIds.h"
#include "upload/UsbLink.h"

#include <memory>

namespace fv {

inline constexpr unsigned char kUsbPipeEndpoint = 0x82;
inline constexpr int kUsbInterface = 0;
inline constexpr uint8_t kUsbCommandRequestType = 0x40;
inline constexpr uint8_t kUsbCommandRequest = 0;
// A pipe read gives up when no byte came for this long, as the serial line does.
inline constexpr unsigned kUsbReadTimeoutMs = 2000;
inline constexpr unsigned kUsbCommandTimeoutMs = 1000;

std::unique_ptr<UsbLink> makeLibusbLink(UsbIds ids);

}  // namespace fv
