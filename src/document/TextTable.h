#pragma once
// The program's texts, by number. Each entry has a Chinese text, which is what the program
// shows, and an English one carried alongside.

namespace fv {

using TextId = int;

// Texts added after the original table. Each id is named once, here; code uses the names.
inline constexpr TextId kTextUploadMenuItem = 166;       // the upload's File menu item
inline constexpr TextId kTextUsbLinkTestMenuItem = 167;  // the USB link test's menu item
inline constexpr TextId kTextUploadWriteFailed = 168;    // a received file could not be saved whole
inline constexpr TextId kTextPortPermission = 169;       // the serial port exists but may not be opened
inline constexpr TextId kTextUsbPermission = 170;        // the USB device exists but may not be opened
inline constexpr TextId kTextPortLabel = 171;            // the port list's label in the link dialog

inline constexpr int kTextCount = kTextPortLabel + 1;

// The Chinese (shown) text of entry id, UTF-8, zero-terminated; "" outside 0..kTextCount-1.
const char* textOf(TextId id);
// The English text of entry id.
const char* englishTextOf(TextId id);

}  // namespace fv
