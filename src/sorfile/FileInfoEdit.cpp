/*
 * Carries the five descriptive texts between the GBK record fields and a UTF-8 form.
 * fileInfoFormOf fills the form, applyFileInfoForm writes back only the texts the user changed,
 * and editFileInfo runs the dialog on the current trace. fileInfoField is the one switch from text
 * index to field and size, and the fibre-type list converts between record codes and list items.
 */
#include "sorfile/FileInfoEdit.h"

#include "document/CQUARLODoc.h"
#include "document/DocumentView.h"
#include "document/GbkText.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace fv {
namespace {

// Empty parts still get separators: {"A", "", "C"} gives "A,  ,  C".
std::string joined(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        // Comparing addresses with the first element skips the separator before it.
        if (&p != parts.begin()) out += ",  ";
        out += p;
    }
    return out;
}

}  // namespace

size_t fileInfoLimit(FileInfoText which) {
    // Locations take 28 bytes; cable ID, fibre ID and operator take 40.
    return which == kInfoOrigLocation || which == kInfoTermLocation ? kLocationTextLimit : kIdTextLimit;
}

char* fileInfoField(GenParams& gen, FileInfoText which, size_t& fieldSize) {
    // Reuses the const switch; the result points into gen, which the caller passed as non-const.
    const char* f = fileInfoField(const_cast<const GenParams&>(gen), which, fieldSize);
    return const_cast<char*>(f);
}

const char* fileInfoField(const GenParams& gen, FileInfoText which, size_t& fieldSize) {
    switch (which) {
    case kInfoCableId: fieldSize = sizeof gen.cableId; return gen.cableId;
    case kInfoFiberId: fieldSize = sizeof gen.fiberId; return gen.fiberId;
    case kInfoOrigLocation: fieldSize = sizeof gen.origLocation; return gen.origLocation;
    case kInfoTermLocation: fieldSize = sizeof gen.termLocation; return gen.termLocation;
    // Covers kInfoOperator and any other value.
    default: fieldSize = sizeof gen.operatorName; return gen.operatorName;
    }
}

int fiberTypeItem(int fiberType) {
    // A linear search: 653 gives item 2.
    for (int i = 0; i < kFiberTypeItems; ++i)
        if (kFiberTypes[i] == fiberType) return i;
    return -1;
}

int16_t fiberTypeOfItem(int item) {
    // -1 and 4 both give 652.
    return item >= 0 && item < kFiberTypeItems ? kFiberTypes[item] : kFiberTypes[kDefaultFiberTypeItem];
}

FileInfoForm fileInfoFormOf(const TraceSlot& slot) {
    FileInfoForm form;
    const SupParams& s = slot.sup;
    form.mainframe = joined({gbkFieldText(s.mainframeId), gbkFieldText(s.mainframeSerial),
                             gbkFieldText(s.softwareRevision)});
    form.module = joined({gbkFieldText(s.moduleId), gbkFieldText(s.moduleSerial)});
    for (int i = 0; i < kInfoTextCount; ++i) {
        size_t size = 0;
        const char* field = fileInfoField(slot.gen, FileInfoText(i), size);
        // strnlen is bounded by the field size, so a field without a zero byte is read to its end.
        form.texts[size_t(i)] = gbkToUtf8(std::string_view(field, strnlen(field, size)));
    }
    form.fiberTypeItem = fiberTypeItem(slot.gen.fiberType);
    return form;
}

int applyFileInfoForm(const FileInfoForm& shown, const FileInfoForm& confirmed, TraceSlot& slot) {
    int changed = 0;
    for (int i = 0; i < kInfoTextCount; ++i) {
        const std::string& text = confirmed.texts[size_t(i)];
        // A text left as shown is skipped, so its field keeps the file's own bytes.
        if (text == shown.texts[size_t(i)]) continue;
        size_t size = 0;
        char* field = fileInfoField(slot.gen, FileInfoText(i), size);
        char before[kTextFieldSize] = {};
        // A snapshot of the field, to tell afterwards whether its bytes changed.
        std::memcpy(before, field, size);
        // A file may carry a longer text than the dialog lets one type; shortening it must
        // not cut it down to the limit behind the user's back.
        const size_t limit = std::max(fileInfoLimit(FileInfoText(i)), strnlen(field, size));
        setGbkField(field, size, text, limit);
        // A new text that encodes to the old bytes does not count as a change.
        changed |= std::memcmp(before, field, size) != 0;
    }
    const int16_t type = fiberTypeOfItem(confirmed.fiberTypeItem);
    // The type is always stored. A trace of type 654 shows as item -1, comes back as 652, and
    // counts as changed.
    changed |= type != slot.gen.fiberType;
    slot.gen.fiberType = type;
    return changed;
}

int editFileInfo(CQUARLODoc& doc, const FileInfoDialog& dialog) {
    // With no open trace or no dialog, nothing is shown and the result is 0.
    if (doc.openCount == 0 || !dialog) return 0;
    TraceSlot& slot = doc.currentTrace();
    const FileInfoForm shown = fileInfoFormOf(slot);
    FileInfoForm form = shown;
    if (!dialog(form)) return 0;
    // The trace is marked modified only when a field changed.
    if (applyFileInfoForm(shown, form, slot)) slot.modified = 1;
    // Views are updated on every OK, changed or not.
    doc.updateAllViews(nullptr, kHintFileInfo);
    return 1;
}

}  // namespace fv
