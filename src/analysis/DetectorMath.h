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

// The point spacing in metres, multiplied in single precision as the spacing is stored:
// 0.001f km gives 1 m, where widening to double first gives 1.00000005 m and a length of
// 100 m truncates to 99 points instead of 100.
inline double metresPerPoint(float dxKm) { return static_cast<double>(dxKm * 1000.0f); }

// A view of one of the run's arrays that reads the nearest point for an index outside.
struct Trace {
    const float* v;
    int n;
    float operator[](int i) const { return v[clampIndex(i, n)]; }
};

}  // namespace fv::detail
