// The levels a trace sits at, and how far the detector moves it: not at all inside the range
// its rules assume, into that range from outside it.

#include "analysis/TraceLevels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace fv;

namespace {

// A fibre falling 0.2 dB/km from `launch` after a launch peak, ending at `endKm`, then noise
// about `floorDb` (or none at all when the fibre runs to the end).
struct LevelCase {
    const char* name;
    float launch;
    float floorDb;  // 0: no noise, the fibre runs to the last point
    float expectedShift;
    bool endsInNoise;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

float Wobble(int i, float amplitude)
{
    const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    return amplitude * (static_cast<float>(h >> 8) / 16777216.0f - 0.5f);
}

class TraceLevelsCase : public ::testing::TestWithParam<LevelCase> {};

TEST_P(TraceLevelsCase, MeasuresLaunchAndNoiseAndShiftsOnlyFromOutside)
{
    const LevelCase& c = GetParam();
    constexpr int n = 10000;
    constexpr float dxKm = 0.002f;
    const int end = c.floorDb != 0 ? 6000 : n;
    std::vector<float> level(n), distance(n);
    for (int i = 0; i < n; ++i) {
        distance[i] = static_cast<float>(i) * dxKm;
        if (i < 10) level[i] = c.launch + 8;  // the launch reflection
        else if (i < end) level[i] = c.launch - 0.2f * distance[i] + Wobble(i, 0.01f);
        else level[i] = c.floorDb + Wobble(i, 4);
    }
    const TraceLevels t = MeasureTraceLevels(level.data(), distance.data(), n, 100);
    ASSERT_TRUE(t.measured);
    EXPECT_NEAR(t.launch, c.launch, 0.3f);
    EXPECT_EQ(t.endsInNoise, c.endsInNoise);
    if (c.endsInNoise) {
        EXPECT_NEAR(t.noiseTop, c.floorDb + 1.8f, 0.3f);  // the 95th percentile of a +-2 dB wobble
        EXPECT_NEAR(t.fibreBottom, c.launch - 0.2f * 12, 0.3f);  // the fibre at 12 km
    }
    const Levelling l = PlanLevelling(t, -41.5f);
    EXPECT_NEAR(l.shift, c.expectedShift, 0.3f);
    // The levelled noise line stays under the levelled fibre.
    EXPECT_LE(-41.5f + l.noiseShift, t.fibreBottom + l.shift - kNoiseLineMargin + 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Levels, TraceLevelsCase,
                         ::testing::Values(LevelCase{"InRange", -10, -53, 0, true},
                                           LevelCase{"ThirtyDbLower", -40, -70, 24, true},
                                           LevelCase{"HighNoise", -10, -36, 0, true},
                                           LevelCase{"AboveTheRange", -1, -40, -4, true},
                                           LevelCase{"NeverNoise", -12, 0, 0, false}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST(TraceLevels, NoiseShiftFollowsTheNoiseOnlyOutsideTheRange)
{
    TraceLevels t;
    t.measured = true;
    t.launch = -10;
    t.endsInNoise = true;
    t.fibreBottom = -20;
    t.noiseTop = -50;  // inside: nothing moves
    EXPECT_EQ(PlanLevelling(t, -41.5f).noiseShift, 0.0f);
    EXPECT_EQ(PlanLevelling(t, -41.5f).signalEndLevel, 0.0f);
    t.noiseTop = -36;  // 12 dB above the range's top
    EXPECT_FLOAT_EQ(PlanLevelling(t, -41.5f).noiseShift, 12.0f);
    t.fibreBottom = -32;  // but never above the fibre
    EXPECT_FLOAT_EQ(PlanLevelling(t, -41.5f).noiseShift, -32 - kNoiseLineMargin + 41.5f);
}

TEST(TraceLevels, TooShortOrRoughIsNotMeasured)
{
    std::vector<float> level(150, -20.0f), distance(150);
    for (int i = 0; i < 150; ++i) distance[i] = static_cast<float>(i) * 0.001f;
    EXPECT_FALSE(MeasureTraceLevels(level.data(), distance.data(), 150, 100).measured);
    std::vector<float> noise(5000), d(5000);
    for (int i = 0; i < 5000; ++i) {
        noise[i] = -60 + Wobble(i, 4);
        d[i] = static_cast<float>(i) * 0.001f;
    }
    EXPECT_FALSE(MeasureTraceLevels(noise.data(), d.data(), 5000, 100).measured);
}

}  // namespace
