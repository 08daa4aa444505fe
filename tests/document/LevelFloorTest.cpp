// The floor of a full view: the standard one for traces in its band, one that shows the
// trace otherwise.

#include "document/LevelFloor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace fv;

TEST(LevelFloor, KeepsTheStandardBandAndBringsOtherTracesIn) {
    const double standard = standardLevelFloor();
    // Traces that fit between this floor and 0 dB keep it.
    EXPECT_NEAR(standard, -56.50515, 1e-5);
    struct Case {
        const char* what;
        float lowest, highest;
        double floor;
    } cases[] = {
        {"within the band", -55.0f, -4.0f, standard},
        {"up to 0 dB", -40.0f, 0.0f, standard},
        {"down to the floor itself", float(standard), -7.0f, standard},
        {"below the band, 38 dB high", -64.0f, -26.0f, -64},
        {"a fraction below a whole dB", -70.4f, -34.5f, -71},
        {"whole dB would cut the top", -70.4f, -20.8f, -70.4},
        {"above 0 dB", -10.0f, 3.0f, -10},
        {"more than the view: the top is kept", -65.5f, -1.8f, -51},
    };
    // Each case lists the lowest and highest levels and the floor expected for a 50 dB view. Below
    // the band, the floor drops to a whole dB when the top still fits: -70.4 becomes -71, since
    // -71 + 50 = -21 lies above -34.5. When -21 would cut off a top of -20.8, the exact lowest
    // level -70.4 is kept. For a span over 50 dB, the top -1.8 minus 50 gives -51.8, and the
    // expected -51 keeps -1.8 inside the view.
    for (const Case& c : cases) {
        // Three samples are used, highest first, then the midpoint, then the lowest. The function
        // has to find the extremes wherever they lie.
        const std::vector<float> level = {c.highest, (c.highest + c.lowest) / 2, c.lowest};
        EXPECT_NEAR(fittingLevelFloor(level.data(), 3, standard, 50), c.floor, 1e-4) << c.what;
    }
    // Nothing to fit: the floor stays.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float nothing[] = {nan, nan};
    // If every sample is NaN, or there are no samples at all, the floor passed in comes back
    // unchanged.
    EXPECT_EQ(fittingLevelFloor(nothing, 2, standard, 50), standard);
    EXPECT_EQ(fittingLevelFloor(nothing, 0, standard, 50), standard);
}
