/*
 * Builds what opening shows for a file the records could not hold whole. The caption is followed
 * by the path, one line for each kind of cut found in the clip bits, and a last line saying
 * whether saving loses data.
 */
#include "document/ClipNotice.h"

#include "document/TraceRecords.h"

namespace fv {
namespace {

// One text may stand for several bits: either string bit, or both, gives the long-strings line
// once.
struct ClipItem {
    uint32_t bits;
    ClipNoticeText text;
};

// One line per kind of cut, whether the block it is in is rewritten or kept as it was.
constexpr ClipItem kClipItems[] = {
    {kClipFileSize, kTextFileTooLong},
    {kClipBlocks, kTextBlocksPastTheEnd},
    {kClipPoints, kTextTooManyPoints},
    {kClipEvents, kTextTooManyEvents},
    {kClipPulseWidths, kTextTooManyPulseWidths},
    {kClipStrings | kClipShownStrings, kTextLongStrings},
    {kClipTruncated | kClipShownTruncated, kTextShortBlock},
};

}  // namespace

// Lines follow the table's order, not the bits' values.
std::vector<TextId> clipNoticeItems(uint32_t clipped) {
    std::vector<TextId> items;
    for (const ClipItem& item : kClipItems)
        if (clipped & item.bits) items.push_back(item.text);
    return items;
}

ClipNotice clipNotice(uint32_t clipped, const std::string& path) {
    ClipNotice notice;
    // With nothing clipped, both strings stay empty and openTraceFile shows no message.
    if (clipped == kClipNone) return notice;
    notice.caption = textOf(kTextNotReadInFull);
    notice.text = path + "\n";
    for (TextId id : clipNoticeItems(clipped)) notice.text += std::string("- ") + textOf(id) + "\n";
    notice.text += textOf(clipLosesData(clipped) ? kTextSavingLosesIt : kTextSavingKeepsIt);
    return notice;
}

}  // namespace fv
