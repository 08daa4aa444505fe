#include "document/ClipNotice.h"

#include "document/TextTable.h"
#include "document/TraceRecords.h"

#include <iterator>

namespace fv {
namespace {

enum ClipNoticeText : TextId {
    kTextNotReadInFull = 156,
    kTextSavingLosesIt = 157,
    kTextSavingKeepsIt = 158,
    kTextFileTooLong = 159,
    kTextBlocksPastTheEnd = 160,
    kTextTooManyPoints = 161,
    kTextTooManyEvents = 162,
    kTextTooManyPulseWidths = 163,
    kTextLongStrings = 164,
    kTextShortBlock = 165,
};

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

ClipNotice clipNotice(uint32_t clipped, const std::string& path) {
    ClipNotice notice;
    if (clipped == kClipNone) return notice;
    notice.caption = textOf(kTextNotReadInFull);
    notice.text = path + "\n";
    for (const ClipItem& item : kClipItems)
        if (clipped & item.bits) notice.text += std::string("- ") + textOf(item.text) + "\n";
    notice.text += textOf(clipLosesData(clipped) ? kTextSavingLosesIt : kTextSavingKeepsIt);
    return notice;
}

}  // namespace fv
