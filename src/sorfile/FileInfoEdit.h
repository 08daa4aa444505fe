#pragma once
// The descriptive fields of a trace as the file-information dialogs edit them: which record
// field each text goes to, its limit in GBK bytes, and the fibre-type list.

#include "document/TraceRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fv {

class CQUARLODoc;

// The five texts, in the order of the single-file dialog's rows.
enum FileInfoText : int { kInfoCableId, kInfoFiberId, kInfoOrigLocation, kInfoTermLocation, kInfoOperator,
                          kInfoTextCount };

// Longest text each field takes, in GBK bytes.
inline constexpr size_t kIdTextLimit = 40;        // cable ID, fibre ID, operator
inline constexpr size_t kLocationTextLimit = 28;  // originating and terminating location
inline constexpr size_t kFiberPrefixLimit = 32;   // the batch's fibre-ID prefix, room for "_%03d"
size_t fileInfoLimit(FileInfoText which);
// The record field a text is stored in.
char* fileInfoField(GenParams& gen, FileInfoText which, size_t& fieldSize);
const char* fileInfoField(const GenParams& gen, FileInfoText which, size_t& fieldSize);

// The fibre-type list: item i is the type kFiberTypes[i], shown with text 81 + i.
inline constexpr int kFiberTypeItems = 4;
inline constexpr int16_t kFiberTypes[kFiberTypeItems] = {651, 652, 653, 655};
inline constexpr int kFiberTypeFirstText = 81;
inline constexpr int kDefaultFiberTypeItem = 1;  // G652
// The list item of a fibre type, -1 for a type the list does not have.
int fiberTypeItem(int fiberType);
// The fibre type of a list item; no selection or anything else is G652.
int16_t fiberTypeOfItem(int item);

// What the single-file dialog shows and returns. Texts are UTF-8.
struct FileInfoForm {
    std::string mainframe;  // read-only: mainframe ID, serial and software revision
    std::string module;     // read-only: module ID and serial
    std::array<std::string, kInfoTextCount> texts;
    int fiberTypeItem = -1;  // -1: nothing selected
};

// The form filled from a trace.
FileInfoForm fileInfoFormOf(const TraceSlot& slot);
// Stores a confirmed form into the trace. A text the user left as it was shown keeps the
// file's own bytes, so that nothing the conversion cannot carry is lost. Returns 1 when a
// field of the record changed.
int applyFileInfoForm(const FileInfoForm& shown, const FileInfoForm& confirmed, TraceSlot& slot);

// Shows the dialog on `form`; true when the user confirmed, with `form` holding the values.
using FileInfoDialog = std::function<bool(FileInfoForm& form)>;
// The "修改文件信息" command on the current trace: fills the dialog, and on OK stores the
// fields, marks the trace modified when something changed and sends hint 3007. 1 on OK.
int editFileInfo(CQUARLODoc& doc, const FileInfoDialog& dialog);

}  // namespace fv
