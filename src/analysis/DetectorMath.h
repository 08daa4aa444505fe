#pragma once
// Small guards the detector's stages share: every index they derive from the trace is
// kept inside the arrays, and every float turned into a point count is kept finite.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fv::detail {

inline int clampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// Truncation toward zero, as a cast does, but defined for NaN (0) and huge values.
inline int truncInt(double v)
{
    if (!(v == v)) return 0;
    if (v >= 2.0e9) return 2000000000;
    if (v <= -2.0e9) return -2000000000;
    return static_cast<int>(v);
}

// A view of one of the run's arrays that reads the nearest point for an index outside.
struct Trace {
    const float* v;
    int n;
    float operator[](int i) const { return v[clampIndex(i, n)]; }
};

}  // namespace fv::detail
