#pragma once
// The program's texts, by number. Each entry has a Chinese text, which is what the program
// shows, and an English one carried alongside.

namespace fv {

using TextId = int;
// Why a file was not written; each follows the file's path in a message.
inline constexpr TextId kTextFileReadOnly = 156;
inline constexpr TextId kTextNotRegularFile = 157;
inline constexpr TextId kTextFolderNotWritable = 158;
inline constexpr TextId kTextNoTemporaryFile = 159;
inline constexpr TextId kTextCannotOpenForWriting = 160;
inline constexpr TextId kTextWriteFailedFileKept = 161;
inline constexpr TextId kTextInPlaceUnsafe = 162;
inline constexpr TextId kTextInPlaceFailedRestored = 163;
inline constexpr TextId kTextInPlaceFailedNotRestored = 164;

// Texts of the report run.
inline constexpr TextId kTextReportTooManyFiles = 175;
inline constexpr TextId kTextReportTooManyPages = 176;
inline constexpr TextId kTextReportNoPages = 177;
inline constexpr TextId kTextExportPdf = 178;      // the File menu's item and its dialog's caption
inline constexpr TextId kTextPdfWriteFailed = 179;
inline constexpr TextId kTextCurrentTraceSource = 180;  // the export's choice of the current trace

// Texts of the instrument upload.
inline constexpr TextId kTextUploadMenuItem = 181;       // the upload's File menu item
inline constexpr TextId kTextUsbLinkTestMenuItem = 182;  // the USB link test's menu item
inline constexpr TextId kTextUploadWriteFailed = 183;    // a received file could not be saved whole
inline constexpr TextId kTextPortPermission = 184;       // the serial port exists but may not be opened
inline constexpr TextId kTextUsbPermission = 185;        // the USB device exists but may not be opened
inline constexpr TextId kTextPortLabel = 186;            // the port list's label in the link dialog

inline constexpr int kTextCount = kTextPortLabel + 1;

// The Chinese (shown) text of entry id, UTF-8, zero-terminated; "" outside 0..kTextCount-1.
const char* textOf(TextId id);
// The English text of entry id.
const char* englishTextOf(TextId id);

}  // namespace fv
