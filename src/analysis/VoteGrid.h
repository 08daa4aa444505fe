#pragma once
// The slope searches vote into a grid of slope rows and intercept columns. The grid is big
// (500 x 800 counts, 1.6 MB) while a search votes into a narrow band of it, so each thread
// keeps one grid for all its searches, and each row remembers the columns that got votes:
// the peak search and the clearing visit only those.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fv {

struct GridPeak {
    int row = 0, col = 0;
    int32_t votes = 0;
};

class VoteGrid {
public:
    // The instruments' grid: slopes (row - 200) / 200 dB/km, intercepts in 0.1 dB columns.
    static constexpr int kRows = 500;
    static constexpr int kCols = 800;

    VoteGrid(int rows = kRows, int cols = kCols);

    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // One vote for a cell; row and column must lie inside the grid.
    void vote(int row, int col) {
        ++cells_[static_cast<size_t>(row) * size_t(cols_) + size_t(col)];
        Span& s = spans_[static_cast<size_t>(row)];
        if (col < s.first) s.first = col;
        if (col > s.last) s.last = col;
    }
    int32_t at(int row, int col) const { return cells_[static_cast<size_t>(row) * size_t(cols_) + size_t(col)]; }

    // The cell with the most votes among the first `rows` rows; ties keep the first cell
    // met row by row, column by column, and a grid without votes gives cell (0, 0).
    GridPeak peak(int rows) const;
    GridPeak peak() const { return peak(rows_); }

    // Takes back every vote; only the cells that got one are touched.
    void clear();

private:
    struct Span {
        int first, last;  // the columns that got votes; first > last when none did
    };
    int rows_, cols_;
    std::vector<int32_t> cells_;
    std::vector<Span> spans_;
};

// The calling thread's grid of the instruments' size, empty, for one search; given back
// empty when the lease ends. A search that leases while the thread's grid is out (a
// search inside a search) gets a grid of its own, so leases never share cells.
class VoteGridLease {
public:
    VoteGridLease();
    ~VoteGridLease();
    VoteGridLease(const VoteGridLease&) = delete;
    VoteGridLease& operator=(const VoteGridLease&) = delete;

    VoteGrid& operator*() const { return *grid_; }
    VoteGrid* operator->() const { return grid_; }

private:
    std::unique_ptr<VoteGrid> own_;  // only when the thread's grid was out
    VoteGrid* grid_;
};

}  // namespace fv
