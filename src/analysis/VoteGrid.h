#pragma once
// The slope searches vote into a grid of slope rows and intercept columns, stored row by row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fv {

struct GridPeak {
    int row = 0, col = 0;
    int32_t votes = 0;
};

// The cell with the most votes among the first `rows` rows; ties keep the first cell met
// row by row.
inline GridPeak gridPeak(const std::vector<int32_t>& acc, int rows, int cols) {
    GridPeak peak{0, 0, acc.empty() ? 0 : acc[0]};
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            const int32_t v = acc[static_cast<size_t>(row) * size_t(cols) + size_t(col)];
            if (v > peak.votes) peak = {row, col, v};
        }
    return peak;
}

}  // namespace fv
