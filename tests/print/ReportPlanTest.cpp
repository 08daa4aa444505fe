// The page plan: pages per trace, rows per page, the compact layout and the run's limits.

#include "print/ReportPlan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace fv {
namespace {

// Default flags with only the compact setting chosen.
ReportFlags allOn(int compact) {
    ReportFlags f;
    f.reportCompact = compact;
    return f;
}

struct PlanCase {
    const char* name;
    ReportFlags flags;
    int events;
    int pages, firstRows;
    // Rows of the file's first two pages, [first, end).
    RowRange page0, page1;
};
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

// Returns a copy of f with one member, given by pointer, set to value.
ReportFlags with(ReportFlags f, int ReportFlags::*field, int value) {
    f.*field = value;
    return f;
}
// Flags with file, trace and marker information off, which lets the first page hold 25 event rows.
ReportFlags firstPageOfTwentyFive() {
    ReportFlags f = allOn(0);
    f.reportFileInfo = 0;
    f.reportTraceInfo = 0;
    f.reportMarkerInfo = 0;
    return f;
}

// Normal layout: 6 first rows, then 44, so 50 events take 2 pages and 51 take 3. Without the table
// there is one page for any count. Without the graph the first page gains 23 rows (29); compact
// gives 5, then 42. Zero events still take one page.
const PlanCase kPlanCases[] = {
    {"TenEventsNormal", allOn(0), 10, 2, 6, {0, 6}, {6, 10}},
    {"FiftyEventsNormal", allOn(0), 50, 2, 6, {0, 6}, {6, 50}},
    {"FiftyOneEventsNormal", allOn(0), 51, 3, 6, {0, 6}, {6, 50}},
    {"SixEventsFitTheFirstPage", allOn(0), 6, 1, 6, {0, 6}, {6, 6}},
    {"NoEventTableIsOnePage", with(allOn(0), &ReportFlags::reportEvent, 0), 500, 1, 6, {0, 6}, {6, 50}},
    {"TwentyFiveFirstRows", firstPageOfTwentyFive(), 26, 2, 25, {0, 25}, {25, 26}},
    {"NoGraphGainsTwentyThree", with(allOn(0), &ReportFlags::reportTrace, 0), 29, 1, 29, {0, 29}, {29, 29}},
    {"NoFileInfoNormal", with(allOn(0), &ReportFlags::reportFileInfo, 0), 13, 1, 13, {0, 13}, {13, 13}},
    {"CompactAllOn", allOn(1), 47, 2, 5, {0, 5}, {5, 47}},
    {"CompactNoFileInfo", with(allOn(1), &ReportFlags::reportFileInfo, 0), 12, 2, 11, {0, 11}, {11, 12}},
    {"NoEvents", allOn(0), 0, 1, 6, {0, 0}, {0, 0}},
};

class PlanPagesTest : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanPagesTest, PagesAndRows) {
    const PlanCase& c = GetParam();
    PrintState state;
    const PagePlan plan = PlanPages(state, c.flags, c.events);
    EXPECT_EQ(plan.pages, c.pages);
    EXPECT_EQ(plan.firstRows, c.firstRows);
    // PlanPages writes the line gap and rows per later page into the state. They depend only on
    // the compact flag: 3 and 42 compact, 6 and 44 normal.
    EXPECT_EQ(state.lineGap, c.flags.reportCompact ? 3 : 6);
    EXPECT_EQ(state.rowsPerPage, c.flags.reportCompact ? 42 : 44);
    // pageRows knows nothing of the page count. Page 0 is [0, firstRows) and page 1 is [firstRows,
    // firstRows + 44), both cut to the event count. For 10 events that gives [0, 6) and [6, 10).
    EXPECT_EQ(pageRows({0, 0, plan.firstRows}, state.rowsPerPage, c.events), c.page0);
    EXPECT_EQ(pageRows({0, 1, plan.firstRows}, state.rowsPerPage, c.events), c.page1);
}

INSTANTIATE_TEST_SUITE_P(Report, PlanPagesTest, testing::ValuesIn(kPlanCases),
                         [](const testing::TestParamInfo<PlanCase>& i) { return std::string(i.param.name); });

// For each count, the planned pages must list the events 0..events with no gap and no overlap.
TEST(PageRows, EveryEventListedOnceAcrossAFilesPages) {
    PrintState state;
    const ReportFlags flags = allOn(0);
    for (int events : {0, 6, 7, 50, 51, 94, 95, 1000}) {
        const PagePlan plan = PlanPages(state, flags, events);
        int next = 0;
        for (int k = 0; k < plan.pages; ++k) {
            const RowRange r = pageRows({0, k, plan.firstRows}, state.rowsPerPage, events);
            EXPECT_EQ(r.first, next) << events << " events, page " << k;
            next = r.end;
        }
        EXPECT_EQ(next, events) << events << " events";
    }
}

TEST(AppendFilePages, EntriesNameTheirFileAndPage) {
    PrintState state;
    state.reset(true);
    ASSERT_TRUE(appendFilePages(state, "/a.sor", {2, 6}));
    ASSERT_TRUE(appendFilePages(state, "/b.sor", {1, 13}));
    EXPECT_EQ(state.fileList, (std::vector<std::string>{"/a.sor", "/b.sor"}));
    // Each entry is {file index, page within the file, first-page rows}. The second file's entries
    // use index 1.
    EXPECT_EQ(state.pagePlan, (std::vector<PageEntry>{{0, 0, 6}, {0, 1, 6}, {1, 0, 13}}));
}

// A file that would push the run past kMaxReportPages is refused whole: no pages and no file name
// are added. One page more still fits and reaches the limit exactly.
TEST(AppendFilePages, RefusesBeyondTheRunsLimitsAndAddsNothing) {
    PrintState state;
    state.reset(true);
    ASSERT_TRUE(appendFilePages(state, "/big.sor", {kMaxReportPages - 1, 6}));
    EXPECT_FALSE(appendFilePages(state, "/two.sor", {2, 6}));
    EXPECT_EQ(state.pageCount(), kMaxReportPages - 1);
    EXPECT_EQ(state.fileList.size(), 1u);
    EXPECT_TRUE(appendFilePages(state, "/one.sor", {1, 6}));
    EXPECT_EQ(state.pageCount(), kMaxReportPages);

    PrintState files;
    files.reset(true);
    // The same path counts again each time it is added. A file past kMaxReportFiles is refused
    // even though its one page would fit.
    for (int i = 0; i < kMaxReportFiles; ++i) ASSERT_TRUE(appendFilePages(files, "/f.sor", {1, 6}));
    EXPECT_FALSE(appendFilePages(files, "/f.sor", {1, 6}));
    EXPECT_EQ(files.pageCount(), kMaxReportFiles);
}

// Five pages give 5 sheets normal and ceil(5 / 4) = 2 compact. An empty run has no sheets.
TEST(SheetCount, CompactPutsFourPagesOnASheet) {
    PrintState state;
    state.reset(true);
    appendFilePages(state, "/a.sor", {5, 6});
    EXPECT_EQ(sheetCount(state, allOn(0)), 5);
    EXPECT_EQ(sheetCount(state, allOn(1)), 2);
    state.reset(true);
    EXPECT_EQ(sheetCount(state, allOn(1)), 0);
}

}  // namespace
}  // namespace fv
