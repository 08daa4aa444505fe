// Batch runs: the order of the files, files read from disk, files that fail, and the limits.

#include "print/ReportRun.h"

#include "document/TextTable.h"
#include "print/ReportTraces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace fv {
namespace {

using test::RecordingCanvas;

// Fixture shared by the batch tests: a hand-built document, the print state that planning fills,
// and `write`, which stores a trace file with the given number of events in the test's folder and
// returns its path.
struct BatchFixture {
    test::HandDoc h;
    CQUARLODoc& doc = *h.doc;
    PrintState state;
    // The normal layout unless a test asks for the compact one (the configuration's default).
    BatchFixture() { doc.report.reportCompact = 0; }
    std::string write(const std::string& name, int events = 3) {
        return h.dir.write(name, test::traceFileWithEvents(events));
    }
};

TEST(BatchPlan, ChosenFilesPrintInByteOrderOfTheirNames) {
    BatchFixture f;
    // The names are handed over out of order. The expected order A, a, b is byte order, because
    // capital letters sort before small ones.
    const std::string b = f.write("b.sor"), upperA = f.write("A.sor"), a = f.write("a.sor");
    f.h.prompts.openFiles.push_back({b, upperA, a});
    // planBatch returns 1 when a run is planned. Each three-event file fits on its first page, so
    // three files give three pages.
    ASSERT_EQ(planBatch(f.doc, f.state, BatchSource::FileSystem), 1);
    EXPECT_TRUE(f.state.fromFiles);
    EXPECT_EQ(f.state.fileList, (std::vector<std::string>{upperA, a, b}));
    EXPECT_EQ(f.state.pageCount(), 3);
    EXPECT_TRUE(f.h.prompts.messages.empty());
}

TEST(BatchPlan, CancelledFileDialogEndsTheCommand) {
    BatchFixture f;
    // No file list is queued for the open-file prompt, so the prompt yields nothing and the
    // command ends with 0.
    EXPECT_EQ(planBatch(f.doc, f.state, BatchSource::FileSystem), 0);
}

TEST(BatchPlan, OpenFilesPrintInSlotOrderAsLastSaved) {
    BatchFixture f;
    // The files are opened into slots 5 and 2 in that order. The plan must still follow slot
    // numbers, not opening order or names.
    const std::string second = f.write("z-second.sor", 9), first = f.write("y-first.sor", 4);
    f.h.open(5, second);
    TraceSlot& slot2 = f.h.open(2, first);
    slot2.eventCount = 0;  // an unsaved edit: the report shows the file
    ASSERT_EQ(planBatch(f.doc, f.state, BatchSource::OpenFiles), 1);
    EXPECT_EQ(f.state.fileList, (std::vector<std::string>{first, second}));
    RecordingCanvas canvas(test::kA4.right, test::kA4.bottom);
    // Sheet 1 is slot 2's file. Its event count is read again from disk, so the 4 written there is
    // shown rather than the edited 0 in the slot.
    drawSheet(f.doc, f.state, canvas, 1, test::kA4);
    const test::DrawCall* count = test::firstTextStarting(canvas, textOf(29));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text, std::string(textOf(29)) + "4");
    // Printing leaves the open slot alone and draws through doc.scratch instead.
    EXPECT_EQ(slot2.eventCount, 0);
    EXPECT_EQ(f.doc.printSlot, &f.doc.scratch);
}

TEST(BatchPlan, NoOpenFileIsToldAndNothingPrints) {
    BatchFixture f;
    // With no trace open, nothing is planned and exactly one message is shown.
    EXPECT_EQ(planBatch(f.doc, f.state, BatchSource::OpenFiles), 0);
    ASSERT_EQ(f.h.prompts.messages.size(), 1u);
    EXPECT_EQ(f.h.prompts.messages[0].text, textOf(139));
    EXPECT_EQ(f.h.prompts.messages[0].caption, textOf(137));
}

TEST(BatchPlan, FilesThatFailAreReportedWithTheirPathAndSkipped) {
    BatchFixture f;
    const std::string good1 = f.write("1.sor"), good2 = f.write("4.sor");
    const std::string missing = f.h.dir.path() + "/2.sor";
    const std::string notTrace = f.h.dir.writeText("3.sor", "not a trace file at all");
    // A path that does not exist and a file that is not a trace are each reported once, with the
    // path as caption and their own text. The run still starts with the readable files, in the
    // order given.
    ASSERT_EQ(planFiles(f.doc, f.state, {good1, missing, notTrace, good2}), 1);
    EXPECT_EQ(f.state.fileList, (std::vector<std::string>{good1, good2}));
    ASSERT_EQ(f.h.prompts.messages.size(), 2u);
    EXPECT_EQ(f.h.prompts.messages[0].text, textOf(136));
    EXPECT_EQ(f.h.prompts.messages[0].caption, missing);
    EXPECT_EQ(f.h.prompts.messages[1].text, textOf(147));
    EXPECT_EQ(f.h.prompts.messages[1].caption, notTrace);
}

TEST(BatchPlan, EveryFileFailingStartsARunWithNoPages) {
    BatchFixture f;
    // A run whose every file fails still counts as started (1), but it has no pages and no sheets.
    ASSERT_EQ(planFiles(f.doc, f.state, {f.h.dir.path() + "/gone.sor"}), 1);
    EXPECT_EQ(f.state.pageCount(), 0);
    EXPECT_EQ(sheetCount(f.state, f.doc.report), 0);
}

TEST(BatchPlan, MoreThanAThousandFilesAreRefusedBeforeAnyIsRead) {
    BatchFixture f;
    const std::string path = f.write("one.sor");
    // One more path than the file limit, all naming the same file. scratch.pointCount staying 0
    // shows that the refusal comes before any file is read.
    const std::vector<std::string> paths(kMaxReportFiles + 1, path);
    EXPECT_EQ(planFiles(f.doc, f.state, paths), 0);
    EXPECT_EQ(f.state.pageCount(), 0);
    ASSERT_EQ(f.h.prompts.messages.size(), 1u);
    EXPECT_EQ(f.h.prompts.messages[0].text, textOf(kTextReportTooManyFiles));
    EXPECT_EQ(f.doc.scratch.pointCount, 0);  // nothing was read
}

TEST(BatchPlan, MoreThanFourThousandPagesAreRefusedAndNothingPrints) {
    BatchFixture f;
    // A 1000-event file in the normal layout fills 6 rows on page 1, then 44 per page: 1 +
    // ceil(994 / 44) = 24 pages.
    const std::string path = f.h.dir.write("long.sor", test::traceFileWithEvents(1000, 4000));
    // A separate state measures one file, so f.state starts empty for the run under test.
    PrintState one;
    ASSERT_EQ(planFiles(f.doc, one, {path}), 1);
    const int perFile = one.pageCount();
    ASSERT_EQ(perFile, 24);
    // kMaxReportPages / 24 + 1 copies of the file need more than kMaxReportPages pages. The whole
    // plan is refused: no file list and no pages are kept.
    const std::vector<std::string> paths(size_t(kMaxReportPages / perFile + 1), path);
    EXPECT_EQ(planFiles(f.doc, f.state, paths), 0);
    EXPECT_EQ(f.state.pageCount(), 0);
    EXPECT_TRUE(f.state.fileList.empty());
    ASSERT_EQ(f.h.prompts.messages.size(), 1u);
    EXPECT_EQ(f.h.prompts.messages[0].text, textOf(kTextReportTooManyPages));
}

TEST(BatchPrint, AFileGoneSincePlanningLeavesItsSheetEmptyAndTheRestPrints) {
    BatchFixture f;
    // With the event table off, each file plans as one page, so sheet N is file N.
    f.doc.report.reportEvent = 0;  // one page per file
    const std::string a = f.write("a.sor"), b = f.write("b.sor");
    ASSERT_EQ(planFiles(f.doc, f.state, {a, b}), 1);
    // The file is deleted after planning, so the read fails only when its sheet is drawn.
    std::filesystem::remove(a);
    RecordingCanvas gone(test::kA4.right, test::kA4.bottom), kept(test::kA4.right, test::kA4.bottom);
    drawSheet(f.doc, f.state, gone, 1, test::kA4);
    drawSheet(f.doc, f.state, kept, 2, test::kA4);
    // The missing file's sheet stays blank and gives the same message and caption as a path
    // missing at planning. The next sheet still draws b's name.
    EXPECT_TRUE(gone.calls.empty());
    ASSERT_EQ(f.h.prompts.messages.size(), 1u);
    EXPECT_EQ(f.h.prompts.messages[0].text, textOf(136));
    EXPECT_EQ(f.h.prompts.messages[0].caption, a);
    EXPECT_TRUE(test::firstTextStarting(kept, "b.sor"));
}

TEST(BatchPrint, FilePagesTakeTheFilesOwnMarkers) {
    BatchFixture f;
    const std::string a = f.write("a.sor");
    ASSERT_EQ(planFiles(f.doc, f.state, {a}), 1);
    RecordingCanvas canvas(test::kA4.right, test::kA4.bottom);
    // Drawing a file page loads that file into doc.scratch. The print markers come from the file's
    // own parameters, marker A (0) is made active, and the vertical offset is reset.
    drawSheet(f.doc, f.state, canvas, 1, test::kA4);
    const TraceSlot& s = f.doc.scratch;
    EXPECT_EQ(s.printMarkerA, s.params.markerA);
    EXPECT_EQ(s.printMarkerB, s.params.markerB);
    EXPECT_EQ(s.printActiveMarker, 0);
    EXPECT_EQ(s.verticalOffset, 0.0f);
    EXPECT_EQ(s.path, a);
}

}  // namespace
}  // namespace fv
