// The scan command on the document: the current trace gets the detector's events, is
// marked modified and the views are told; nothing happens without a trace.
#include "document/ScanCommand.h"
#include "document/CQUARLODoc.h"
#include "sorfile/bellcorefile.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"
#include "synth/TraceSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace fv;
using namespace fv::test;

namespace {

struct HintLog : DocumentView {
    std::vector<int> hints;
    void onUpdate(DocumentView*, int hint) override { hints.push_back(hint); }
};

class ScanCommandTest : public testing::Test {
protected:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc;
    HintLog views;
    void SetUp() override {
        dir.enter();
        doc = CQUARLODoc::create(prompts);
        doc->addView(&views);
    }
    // A synthetic trace whose stored events are replaced by three placeholders.
    void openSynth(const char* preset) {
        auto slot = std::make_unique<TraceSlot>();
        SynthOptions o;
        o.preset = preset;
        ASSERT_TRUE(synthesizeTrace(o, *slot).ok);
        slot->eventCount = 1;
        std::vector<uint8_t> bytes(kFileBufferSize);
        const size_t size = encodeTraceFile(bytes, *slot, 0);
        ASSERT_GT(size, 0u);
        bytes.resize(size);
        ASSERT_EQ(doc->openTraceFile(dir.write("t.sor", bytes)), 1);
        views.hints.clear();
    }
};

}  // namespace

TEST_F(ScanCommandTest, WithoutATraceNothingHappens)
{
    scanTraceFile(*doc);
    EXPECT_TRUE(views.hints.empty());
    EXPECT_EQ(doc->currentTrace().eventCount, 0);
}

TEST_F(ScanCommandTest, TheCurrentTraceGetsTheDetectedEvents)
{
    openSynth("short");
    TraceSlot& s = doc->currentTrace();
    ASSERT_EQ(s.eventCount, 1);
    ASSERT_EQ(s.modified, 0);
    scanTraceFile(*doc);
    EXPECT_EQ(views.hints, std::vector<int>{kHintTracesChanged});
    EXPECT_EQ(s.modified, 1);
    ASSERT_GE(s.eventCount, 5);
    const float T = pointTime(s.params.dataSpacing);
    for (int i = 0; i < s.eventCount; ++i) {
        EXPECT_EQ(s.events[i].number, i + 1);
        // the stored time reads back as the event's point
        EXPECT_EQ(fileTimeToPoint(s.events[i].time, T), s.events[i].pointIndex) << i;
    }
    EXPECT_EQ(s.events[0].type, kEventStart);
    // the detector's scratch arrays are the slot's: the levelled trace lies along the fibre
    EXPECT_LT(std::fabs(s.detrended[2500] - s.detrended[4000]), 0.1f);
}

TEST_F(ScanCommandTest, AScanEndsAnEventSetUpInProgress)
{
    // Finishing a set-up begun on the old list would overwrite whichever new event has the
    // edited event's number.
    openSynth("short");
    doc->markerSetSource = 3;
    doc->editEvent = 0;
    scanTraceFile(*doc);
    EXPECT_EQ(doc->markerSetSource, 0);
}
