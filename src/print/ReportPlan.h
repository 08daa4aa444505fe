#pragma once
// The page plan of a report run: which file and which of its report pages each page shows,
// and how many event rows a file's first page holds. Planned before the run starts and kept
// until the next print, preview or export replans it.

#include "document/Settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fv {

// What one run may hold; a batch beyond either is refused as a whole.
inline constexpr int kMaxReportFiles = 1000;
inline constexpr int kMaxReportPages = 4000;
// Report pages on one compact sheet.
inline constexpr int kPagesPerCompactSheet = 4;

struct PageEntry {
    int32_t file = 0;       // into the run's file list
    int32_t page = 0;       // within that file; 0 is its first page
    int32_t firstRows = 0;  // event rows on that file's first page
    friend bool operator==(const PageEntry&, const PageEntry&) = default;
};

struct PrintState {
    bool fromFiles = false;  // false: the pages show the current trace; true: the files of fileList
    std::vector<std::string> fileList;
    std::vector<PageEntry> pagePlan;
    int lineGap = 6;       // hundredths of an inch between lines
    int rowsPerPage = 44;  // event rows on every page after a file's first

    int pageCount() const { return int(pagePlan.size()); }
    // Starts a new plan with no files and no pages.
    void reset(bool fromFilesList);
};

struct PagePlan {
    int pages = 1;
    int firstRows = 0;
    friend bool operator==(const PagePlan&, const PagePlan&) = default;
};

// The pages of a trace with `eventCount` events under the report flags; also sets the
// state's lineGap and rowsPerPage for the flags' layout (normal or compact).
PagePlan PlanPages(PrintState& state, const ReportFlags& flags, int eventCount);

// The event rows [first, end) that report page `entry` lists, for a trace of `eventCount`.
struct RowRange {
    int first = 0, end = 0;
    friend bool operator==(const RowRange&, const RowRange&) = default;
};
RowRange pageRows(const PageEntry& entry, int rowsPerPage, int eventCount);

// Adds a file and one entry per page of its plan. False, and nothing added, when the run
// would go beyond kMaxReportFiles files or kMaxReportPages pages.
bool appendFilePages(PrintState& state, const std::string& path, const PagePlan& plan);

// Sheets of the run: one per page, or one per four pages in the compact layout.
int sheetCount(const PrintState& state, const ReportFlags& flags);

}  // namespace fv
