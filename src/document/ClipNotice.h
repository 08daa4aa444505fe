#pragma once
// What opening tells the user about a file the records could not hold whole: what was left
// out, and whether saving the file would lose it.

#include "document/TextTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fv {

enum ClipNoticeText : TextId {
    kTextNotReadInFull = 165,
    kTextSavingLosesIt = 166,
    kTextSavingKeepsIt = 167,
    kTextFileTooLong = 168,
    kTextBlocksPastTheEnd = 169,
    kTextTooManyPoints = 170,
    kTextTooManyEvents = 171,
    kTextTooManyPulseWidths = 172,
    kTextLongStrings = 173,
    kTextShortBlock = 174,
};

struct ClipNotice {
    std::string caption;
    std::string text;  // empty when nothing was left out
};

ClipNotice clipNotice(uint32_t clipped, const std::string& path);
// The texts naming each kind of cut in `clipped`, in a fixed order.
std::vector<TextId> clipNoticeItems(uint32_t clipped);

}  // namespace fv
