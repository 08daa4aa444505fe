/*
 * Computes the bottom level of a trace's graph, keeping the standard floor for traces already in
 * range.
 */
#include "document/LevelFloor.h"

#include <algorithm>
#include <cmath>

namespace fv {

// log10(0.00005) is about -4.30, so this gives about -56.5.
double standardLevelFloor() { return 5 * std::log10(0.00005) - 35; }

double fittingLevelFloor(const float* level, int count, double floor, double spanDb) {
    double lo = INFINITY, hi = -INFINITY;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(level[i])) continue;
        lo = std::min(lo, double(level[i]));
        hi = std::max(hi, double(level[i]));
    }
    if (!(lo <= hi) || (lo >= floor && hi <= 0)) return floor;
    if (hi - lo <= spanDb) {
        const double whole = std::floor(lo);
        // Levels -20.5 to 9.3 with span 30 give -20.5, since 9.3 exceeds -21 + 30.
        return hi <= whole + spanDb ? whole : lo;
    }
    // Levels -70 to 5 with span 30 give 5 - 30 = -25.
    return std::ceil(hi) - spanDb;
}

}  // namespace fv
