/*
 * Turns report flags and an event count into a page plan, and turns a plan entry back into rows.
 * PlanPages picks the normal or compact layout, stores its line gap and rows per page in the
 * state, and works out one file's first-page rows and page count. appendFilePages adds one entry
 * per such page, pageRows maps an entry back to its event rows, and sheetCount groups pages onto
 * sheets.
 */
#include "print/ReportPlan.h"

#include <algorithm>

namespace fv {
namespace {

// Normal and compact layouts: line gap, rows on later pages, rows on a first page that
// shows every section.
struct Layout {
    int lineGap, rowsPerPage, firstRows;
    int firstRowsWithoutFileInfo;
};
constexpr Layout kNormal{6, 44, 6, 13};
constexpr Layout kCompact{3, 42, 5, 11};
// Rows a first page gains when a section it would show is left out.
constexpr int kRowsForTraceInfo = 6;
constexpr int kRowsForGraph = 23;
constexpr int kRowsForMarkerInfo = 6;

}  // namespace

void PrintState::reset(bool fromFilesList) {
    fromFiles = fromFilesList;
    fileList.clear();
    pagePlan.clear();
}

PagePlan PlanPages(PrintState& state, const ReportFlags& flags, int eventCount) {
    const Layout& l = flags.reportCompact ? kCompact : kNormal;
    state.rowsPerPage = l.rowsPerPage;
    state.lineGap = l.lineGap;
    PagePlan plan{1, l.firstRows};
    // Without the event list, every file is one page, whatever its event count.
    if (flags.reportEvent != 1) return plan;
    // This replaces rather than adds, so the first page's base becomes 13 rows (normal) or 11
    // (compact).
    if (flags.reportFileInfo == 0) plan.firstRows = l.firstRowsWithoutFileInfo;
    if (flags.reportTraceInfo == 0) plan.firstRows += kRowsForTraceInfo;
    // The marker readings count only while the graph prints, so leaving out the graph already
    // covers them.
    if (flags.reportTrace == 0)
        plan.firstRows += kRowsForGraph;
    else if (flags.reportMarkerInfo == 0)
        plan.firstRows += kRowsForMarkerInfo;
    // Example, normal layout with every section and 60 events: firstRows is 6, and pages = 1 + (54
    // + 43) / 44 = 3. The pages list rows 0-5, 6-49 and 50-59.
    if (eventCount > plan.firstRows)
        plan.pages = 1 + (eventCount - plan.firstRows + l.rowsPerPage - 1) / l.rowsPerPage;
    return plan;
}

RowRange pageRows(const PageEntry& entry, int rowsPerPage, int eventCount) {
    const int count = std::max(eventCount, 0);
    RowRange r;
    if (entry.page <= 0) {
        r = {0, entry.firstRows};
    } else {
        r.first = (entry.page - 1) * rowsPerPage + entry.firstRows;
        r.end = r.first + rowsPerPage;
    }
    // Pages past the end, or a negative count, give an empty range; page 2 of that example asks
    // for [50, 94) and gets [50, 60).
    r.first = std::clamp(r.first, 0, count);
    r.end = std::clamp(r.end, r.first, count);
    return r;
}

bool appendFilePages(PrintState& state, const std::string& path, const PagePlan& plan) {
    // Comparing against the pages left keeps pageCount plus pages from overflowing; on refusal
    // nothing is added.
    if (int(state.fileList.size()) >= kMaxReportFiles || plan.pages > kMaxReportPages - state.pageCount()) return false;
    const int file = int(state.fileList.size());
    state.fileList.push_back(path);
    for (int k = 0; k < plan.pages; ++k) state.pagePlan.push_back({file, k, plan.firstRows});
    return true;
}

int sheetCount(const PrintState& state, const ReportFlags& flags) {
    const int pages = state.pageCount();
    if (!flags.reportCompact) return pages;
    return (pages + kPagesPerCompactSheet - 1) / kPagesPerCompactSheet;
}

}  // namespace fv
