/*
 * Rewrites descriptive fields in many trace files on disk. Each path is read into the document's
 * file buffer, decoded into its scratch slot, given the ticked fields, encoded back into the same
 * buffer and replaced through writeFileSafely. The buffer and slot are shared document state,
 * reused for every file, so one file's contents are gone once the next is read. batchEditFileInfo
 * chains the file chooser, the batch dialog, this loop and the summary messages.
 */
#include "sorfile/BatchEdit.h"

#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/GbkText.h"
#include "document/TextTable.h"
#include "sorfile/SafeFileWrite.h"
#include "sorfile/bellcorefile.h"

#include <cstdio>

namespace fv {
namespace {

constexpr size_t kListedFiles = 10;  // more would not fit a message box

// An empty list shows nothing. With 13 lines, the first 10 are listed, followed by "... (13)".
void listFiles(Prompts& prompts, int textId, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::string text = textOf(textId);
    for (size_t i = 0; i < lines.size() && i < kListedFiles; ++i) text += "\n" + lines[i];
    if (lines.size() > kListedFiles) text += "\n... (" + std::to_string(lines.size()) + ")";
    prompts.message(text, textOf(137), PromptButtons::Ok);
}

}  // namespace

// %03d pads to at least three digits: prefix "F" with 7 gives "F_007", and with 1234 gives
// "F_1234". The buffer holds "_" and any int.
std::string numberedFiberId(std::string_view prefix, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "_%03d", number);
    return std::string(prefix) + digits;
}

BatchEditResult batchEditFiles(CQUARLODoc& doc, const std::vector<std::string>& files, const BatchEditChoice& c) {
    BatchEditResult result;
    // Numbering counts only when both the fibre ID and numbering are ticked; otherwise running
    // stays 0.
    int running = c.fiberId && c.numbering ? c.startNumber : 0;
    TraceSlot& s = doc.scratch;
    for (const std::string& path : files) {
        bool tooLarge = false;
        // At most kFileBufferSize bytes are read; tooLarge is set when more follow.
        const long size = readWholeFile(path.c_str(), std::span<uint8_t>(doc.fileBuffer, kFileBufferSize), tooLarge);
        if (size < 0) {
            // Told at once, with the path as caption, and then only collected.
            doc.prompts().message(textOf(136), path, PromptButtons::Ok);
            result.cannotOpen.push_back(path);
            continue;
        }
        doc.fileLength = size_t(size);
        const bool decoded = decodeTraceFile(std::span<const uint8_t>(doc.fileBuffer, size_t(size)), s) != 0;
        // Every trace of the selection holds its place in the numbering, whether it is
        // written or not, so that the fibre numbers follow the order of the files.
        const int number = running;
        // The number is taken before the increment. Starting at 5 with files A, B and C, where B
        // does not decode, A gets 5 and C gets 6.
        if (decoded && c.fiberId && c.numbering) ++running;
        // What the records could not keep would be lost by writing the file back.
        if (!decoded || tooLarge || clipLosesData(s.clipped)) {
            result.notChanged.push_back(path);
            continue;
        }

        GenParams& g = s.gen;
        if (c.cableId) setGbkField(g.cableId, c.cableIdText, kIdTextLimit);
        if (c.fiberId) {
            const std::string_view prefix = gbkPrefix(c.fiberIdPrefix, kFiberPrefixLimit);
            // A numbered ID may fill the field up to its size less the terminator. The prefix was
            // already cut to kFiberPrefixLimit to leave room for the suffix.
            if (c.numbering)
                setGbkField(g.fiberId, numberedFiberId(prefix, number), sizeof g.fiberId - 1);
            else
                setGbkField(g.fiberId, prefix, kIdTextLimit);
        }
        // An item outside the list becomes the default type.
        if (c.fiberType) g.fiberType = fiberTypeOfItem(c.fiberTypeItem);
        if (c.operatorName) setGbkField(g.operatorName, c.operatorText, kIdTextLimit);
        if (c.origLocation) setGbkField(g.origLocation, c.origLocationText, kLocationTextLimit);
        if (c.termLocation) setGbkField(g.termLocation, c.termLocationText, kLocationTextLimit);

        // The markers stay as the file stored them: the decoder left them in params.
        const size_t bytes = encodeTraceFile(std::span<uint8_t>(doc.fileBuffer, kFileBufferSize), s, 0);
        std::string error;
        // Zero from the encoder means the trace did not fit the buffer.
        if (bytes == 0) {
            result.cannotWrite.push_back(path + ": the trace does not fit in a trace file");
        } else if (!writeFileSafely(path, std::span<const uint8_t>(doc.fileBuffer, bytes), error)) {
            result.cannotWrite.push_back(error);
        } else {
            result.written.push_back(path);
        }
    }
    return result;
}

int batchEditFileInfo(CQUARLODoc& doc, const BatchEditDialog& dialog) {
    // Several files may be chosen, through the trace-file filters.
    const std::vector<std::string> files = doc.prompts().chooseOpenFiles("", traceFileFilters(), true);
    // Without files or a dialog, no dialog is shown and nothing is written.
    if (files.empty() || !dialog) return 0;
    BatchEditChoice choice;
    if (!dialog(choice)) return 0;
    const BatchEditResult r = batchEditFiles(doc, files, choice);
    // Files that could not be read were already told one by one, so only these two lists get a
    // message.
    listFiles(doc.prompts(), 154, r.notChanged);
    listFiles(doc.prompts(), 155, r.cannotWrite);
    // The return value is the number of files written, not the number chosen.
    return int(r.written.size());
}

}  // namespace fv
