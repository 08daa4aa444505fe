#include "analysis/VoteGrid.h"

#include <algorithm>

namespace fv {
namespace {

struct ThreadGrid {
    VoteGrid grid;
    bool out = false;
};

// Made on the thread's first search and kept until the thread ends.
ThreadGrid& threadGrid() {
    thread_local ThreadGrid g;
    return g;
}

}  // namespace

VoteGrid::VoteGrid(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(static_cast<size_t>(rows) * size_t(cols), 0),
      spans_(static_cast<size_t>(rows), Span{cols, -1}) {}

GridPeak VoteGrid::peak(int rows) const {
    GridPeak best{0, 0, cells_.empty() ? 0 : cells_[0]};
    rows = std::clamp(rows, 0, rows_);
    // A cell outside its row's span holds no vote and cannot beat a count, which is never
    // negative; so the spans in row order meet the same peak as the whole grid would.
    for (int row = 0; row < rows; ++row) {
        const Span s = spans_[static_cast<size_t>(row)];
        const int32_t* line = cells_.data() + static_cast<size_t>(row) * size_t(cols_);
        for (int col = s.first; col <= s.last; ++col)
            if (line[col] > best.votes) best = {row, col, line[col]};
    }
    return best;
}

void VoteGrid::clear() {
    for (int row = 0; row < rows_; ++row) {
        Span& s = spans_[static_cast<size_t>(row)];
        if (s.first > s.last) continue;
        int32_t* line = cells_.data() + static_cast<size_t>(row) * size_t(cols_);
        std::fill(line + s.first, line + s.last + 1, 0);
        s = Span{cols_, -1};
    }
}

VoteGridLease::VoteGridLease() : grid_(nullptr) {
    ThreadGrid& g = threadGrid();
    if (g.out) {
        own_ = std::make_unique<VoteGrid>();
        grid_ = own_.get();
    } else {
        g.out = true;
        grid_ = &g.grid;  // the last lease left it empty
    }
}

VoteGridLease::~VoteGridLease() {
    if (own_) return;
    grid_->clear();
    threadGrid().out = false;
}

}  // namespace fv
