// What opening says about a file the records could not hold whole.

#include "document/ClipNotice.h"

#include "document/TextTable.h"
#include "document/TraceRecords.h"

#include <gtest/gtest.h>

using namespace fv;

TEST(ClipNotice, NamesWhatWasLeftOutAndWhetherSavingLosesIt) {
    struct Case {
        const char* what;
        uint32_t clipped;
        std::string lines;   // the lines between the path and the closing sentence
        TextId closing;
    };
    auto line = [](TextId id) { return std::string("- ") + textOf(id) + "\n"; };
    const Case cases[] = {
        {"points past the limit are only not shown", kClipPoints, line(161), 158},
        {"a long supplier name is kept", kClipShownStrings, line(164), 158},
        {"a long cable name is rewritten short", kClipStrings, line(164), 157},
        {"one lossy cut makes the whole save lossy", kClipPoints | kClipEvents, line(161) + line(162), 157},
        {"every cut in a fixed order", kClipFileSize | kClipBlocks | kClipPulseWidths | kClipTruncated,
         line(159) + line(160) + line(163) + line(165), 157},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipNotice n = clipNotice(c.clipped, "/data/a.sor");
        EXPECT_EQ(n.caption, textOf(156));
        EXPECT_EQ(n.text, "/data/a.sor\n" + c.lines + textOf(c.closing));
    }
    EXPECT_TRUE(clipNotice(kClipNone, "/data/a.sor").text.empty());
}
