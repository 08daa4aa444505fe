/*
 * Reads the instrument's USB ids from the configuration file, keeping a default wherever the value
 * read lies outside 1..65535, and parses a hexadecimal "VID:PID" pair from text.
 */
#include "upload/UsbIds.h"

#include "document/Settings.h"

#include <charconv>

namespace fv {

UsbIds usbIdsFromSettings() {
    UsbIds ids;
    const std::string file = configPathForReading();
    const int32_t vendor = readProfileInt(file, "PARA", "UsbVendorId", ids.vendor);
    const int32_t product = readProfileInt(file, "PARA", "UsbProductId", ids.product);
    if (vendor > 0 && vendor <= 0xffff) ids.vendor = uint16_t(vendor);
    if (product > 0 && product <= 0xffff) ids.product = uint16_t(product);
    return ids;
}

std::optional<UsbIds> parseUsbIds(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // Each half must be 1 to 4 hex digits with nothing left over: "04b4:8613" parses, "04b4:"
    // fails on the empty product, and "04b4x:1" fails because the vendor's parse stops at the x.
    auto hex = [](std::string_view s, uint16_t& out) {
        if (s.empty() || s.size() > 4) return false;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), out, 16);
        return r.ec == std::errc() && r.ptr == s.data() + s.size();
    };
    UsbIds ids;
    if (!hex(text.substr(0, colon), ids.vendor) || !hex(text.substr(colon + 1), ids.product)) return std::nullopt;
    return ids;
}

}  // namespace fv
