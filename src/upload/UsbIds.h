#pragma once
// Which USB device is the instrument: its vendor and product id. The defaults are the
// instrument's; "quarloConfig.ini" [PARA] UsbVendorId / UsbProductId (decimal, as every
// value of that file) and the CLI's --usb VID:PID override them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace fv {

struct UsbIds {
    uint16_t vendor = 0x04b4;
    uint16_t product = 0x8613;
};

// The ids with the configuration file's overrides; values outside 1..65535 are ignored.
UsbIds usbIdsFromSettings();
// "04b4:8613" (hexadecimal); nothing when the text is not such a pair.
std::optional<UsbIds> parseUsbIds(std::string_view text);

}  // namespace fv
