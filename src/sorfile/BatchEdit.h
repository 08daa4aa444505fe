#pragma once
// "批量文件修改": the chosen descriptive fields written into many trace files on disk, the
// fibre IDs optionally numbered. Each file goes through the document's scratch slot.

#include "sorfile/FileInfoEdit.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

class CQUARLODoc;

// What the batch dialog returns. A field is written only when its box is ticked. Texts are
// UTF-8.
struct BatchEditChoice {
    bool cableId = false, fiberId = false, numbering = false, operatorName = false;
    bool origLocation = false, termLocation = false, fiberType = false;
    std::string cableIdText, fiberIdPrefix, operatorText, origLocationText, termLocationText;
    int fiberTypeItem = kDefaultFiberTypeItem;
    int startNumber = 0;  // 0..9999
};
inline constexpr int kMaxStartNumber = 9999;

// The fibre ID of a numbered file: "%s_%03d" of prefix and number, as UTF-8.
std::string numberedFiberId(std::string_view prefix, int number);

struct BatchEditResult {
    std::vector<std::string> written;
    std::vector<std::string> cannotOpen;   // could not be read
    std::vector<std::string> notChanged;   // not a trace file, or more than the records keep
    std::vector<std::string> cannotWrite;  // with the reason
};

// Rewrites each file in turn with the chosen fields. A file that cannot be read is reported
// with text 136 and its path as caption, as it happens. A file that does not decode, or that
// the reader had to clip, is never rewritten. Every rewrite replaces the file whole, so a
// failure leaves it as it was; a file without write permission is left alone. Each file
// that decodes takes the next fibre number, whether it can be written or not, so that the
// numbers follow the order of the files. The open traces are not touched.
BatchEditResult batchEditFiles(CQUARLODoc& doc, const std::vector<std::string>& files, const BatchEditChoice& choice);

// Shows the batch dialog on `choice`; true when confirmed.
using BatchEditDialog = std::function<bool(BatchEditChoice& choice)>;
// The command: files from the open dialog, then the batch dialog, then batchEditFiles; the
// files left unchanged and those that could not be written are each listed in one message.
// Returns the number of files written.
int batchEditFileInfo(CQUARLODoc& doc, const BatchEditDialog& dialog);

}  // namespace fv
