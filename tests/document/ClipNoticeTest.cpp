// What opening says about a file the records could not hold whole.

#include "document/ClipNotice.h"

#include "document/TextTable.h"
#include "document/TraceRecords.h"

#include <gtest/gtest.h>

using namespace fv;

TEST(ClipNotice, NamesWhatWasLeftOutAndWhetherSavingLosesIt) {
    // Each case gives the clip flags and the lines the notice must list between the path and the
    // closing sentence.
    struct Case {
        const char* what;
        uint32_t clipped;
        std::string lines;   // the lines between the path and the closing sentence
        TextId closing;
    };
    // Each listed cut is a line of its own: a dash, a space, the text and a newline.
    auto line = [](TextId id) { return std::string("- ") + textOf(id) + "\n"; };
    const Case cases[] = {
        {"points past the limit are only not shown", kClipPoints, line(kTextTooManyPoints), kTextSavingKeepsIt},
        {"a long supplier name is kept", kClipShownStrings, line(kTextLongStrings), kTextSavingKeepsIt},
        {"a long cable name is rewritten short", kClipStrings, line(kTextLongStrings), kTextSavingLosesIt},
        {"one lossy cut makes the whole save lossy", kClipPoints | kClipEvents, line(kTextTooManyPoints) + line(kTextTooManyEvents), kTextSavingLosesIt},
        {"every cut in a fixed order", kClipFileSize | kClipBlocks | kClipPulseWidths | kClipTruncated,
         line(kTextFileTooLong) + line(kTextBlocksPastTheEnd) + line(kTextTooManyPulseWidths) + line(kTextShortBlock), kTextSavingLosesIt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The text is the path on its own line, then one line per cut in a fixed order, then one
        // closing sentence. Too many points and long shown strings keep the data; any other cut
        // makes saving lossy.
        const ClipNotice n = clipNotice(c.clipped, "/data/a.sor");
        EXPECT_EQ(n.caption, textOf(kTextNotReadInFull));
        EXPECT_EQ(n.text, "/data/a.sor\n" + c.lines + textOf(c.closing));
    }
    // With no cut there is nothing to report, and the text is empty.
    EXPECT_TRUE(clipNotice(kClipNone, "/data/a.sor").text.empty());
}
