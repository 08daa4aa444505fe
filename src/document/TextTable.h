#pragma once
// The program's texts, by number. Each entry has a Chinese and an English text; the program
// shows the column of the language the user chose, Chinese unless English was chosen.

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

// The platform's words on the program's message boxes and file dialogs, and the labels of
// a few panels and dialogs.
inline constexpr TextId kTextDialogCancel = 187;
inline constexpr TextId kTextYes = 188;
inline constexpr TextId kTextNo = 189;
inline constexpr TextId kTextSaveIn = 190;
inline constexpr TextId kTextLookIn = 191;
inline constexpr TextId kTextFileName = 192;
inline constexpr TextId kTextSaveAsType = 193;
inline constexpr TextId kTextFilesOfType = 194;
inline constexpr TextId kTextSaveButton = 195;
inline constexpr TextId kTextOpenButton = 196;
inline constexpr TextId kTextReportOutput = 197;     // the report options' group of sections
inline constexpr TextId kTextPaperLayout = 198;      // the report options' page layout group
inline constexpr TextId kTextNormalPrint = 199;
inline constexpr TextId kTextPreviousTrace = 200;    // the file group's buttons and check box
inline constexpr TextId kTextNextTrace = 201;
inline constexpr TextId kTextOnlyCurrentTrace = 202;
inline constexpr TextId kTextReady = 203;            // the status bar's idle prompt
inline constexpr TextId kTextCapsLock = 204;         // the status bar's lock panes
inline constexpr TextId kTextNumLock = 205;
inline constexpr TextId kTextScrollLock = 206;

// The system's reasons after a failed write, in the program's language.
inline constexpr TextId kTextNoSpace = 207;
inline constexpr TextId kTextPermissionDenied = 208;
inline constexpr TextId kTextReadOnlyFileSystem = 209;
inline constexpr TextId kTextQuotaExceeded = 210;
inline constexpr TextId kTextInputOutputError = 211;
inline constexpr TextId kTextNameTooLong = 212;
inline constexpr TextId kTextLinkLoop = 213;
inline constexpr TextId kTextIsFolder = 214;
inline constexpr TextId kTextNoSuchFile = 215;
inline constexpr TextId kTextSystemError = 216;  // followed by the error's number

inline constexpr int kTextCount = kTextSystemError + 1;

// The texts the program shows: Chinese by default.
enum class Language { Chinese, English };
void setLanguage(Language language);
Language language();

// The text of entry id in the chosen language, UTF-8, zero-terminated; "" outside
// 0..kTextCount-1.
const char* textOf(TextId id);
// The text of entry id in one language, whichever is chosen.
const char* textOf(TextId id, Language language);
const char* chineseTextOf(TextId id);
const char* englishTextOf(TextId id);
// One of two texts given side by side, for the tables kept beside other code.
const char* pick(const char* chinese, const char* english);

}  // namespace fv
