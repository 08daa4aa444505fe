#pragma once
// The program's texts, by number. Each entry has a Chinese text, which is what the program
// shows, and an English one carried alongside.

namespace fv {

using TextId = int;
inline constexpr int kTextCount = 172;

// Texts of the report run.
inline constexpr TextId kTextReportTooManyFiles = 166;
inline constexpr TextId kTextReportTooManyPages = 167;
inline constexpr TextId kTextReportNoPages = 168;
inline constexpr TextId kTextExportPdf = 169;      // the File menu's item and its dialog's caption
inline constexpr TextId kTextPdfWriteFailed = 170;
inline constexpr TextId kTextCurrentTraceSource = 171;  // the export's choice of the current trace

// The Chinese (shown) text of entry id, UTF-8, zero-terminated; "" outside 0..kTextCount-1.
const char* textOf(TextId id);
// The English text of entry id.
const char* englishTextOf(TextId id);

}  // namespace fv
