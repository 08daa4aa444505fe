// The status bar's reading under the pointer: the point under the column, the distance from
// the trace's origin in the length unit, the level, and when there is nothing to read.

#include "display/PointerReadout.h"

#include "display/GraphWindow.h"
#include "support/MarkerFixture.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace fv;
using namespace fv::test;

namespace {

constexpr int kW = 1000;

class PointerReadoutTest : public testing::Test {
protected:
    MarkerDoc m;
    TraceSlot* t = nullptr;
    // 50 km, 1000 points 0.05 km apart, levels 20 dB falling 0.2 dB/km; its origin 1 km from
    // the first point; shown whole on 1000 pixels: a pixel per point.
    void SetUp() override {
        t = &m.open(0, 1000, 0.05f, [](int j) { return 20.0f - 0.01f * float(j); });
        t->originKm = 1.0;
        m.doc->kmPerDiv = 5;
        m.doc->viewStartKm = 0;
    }
};

struct ReadoutCase {
    const char* name;
    int unit;
    int x;
    const char* text;
};
void PrintTo(const ReadoutCase& c, std::ostream* os) { *os << c.name; }

class PointerReadoutTexts : public PointerReadoutTest, public testing::WithParamInterface<ReadoutCase> {};

TEST_P(PointerReadoutTexts, WriteTheDistanceFromTheOriginAndTheLevel) {
    const ReadoutCase& c = GetParam();
    m.doc->lengthUnit = c.unit;
    EXPECT_EQ(pointerReadoutText(*m.doc, c.x, kW), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Units, PointerReadoutTexts,
    testing::Values(ReadoutCase{"KilometresAtTheMiddle", 0, 500, "24.0000 km   15.000 dB"},
                    ReadoutCase{"MetresBeforeTheOrigin", 0, 10, "-500.00 m   19.900 dB"},
                    ReadoutCase{"TheOrigin", 0, 20, "0.00 m   19.800 dB"},
                    ReadoutCase{"ThousandsOfFeet", 1, 500, "78.740 kft   15.000 dB"},
                    ReadoutCase{"Miles", 2, 500, "14.913 mi   15.000 dB"},
                    ReadoutCase{"TheFirstPoint", 0, 0, "-1000.00 m   20.000 dB"},
                    ReadoutCase{"TheLastPoint", 0, 999, "48.9500 km   10.010 dB"}),
    [](const testing::TestParamInfo<ReadoutCase>& i) { return std::string(i.param.name); });

TEST_F(PointerReadoutTest, FollowsTheZoomedWindow) {
    m.doc->kmPerDiv = 0.1f;  // 1 km on 1000 pixels, from 30 km: one point every 50 pixels
    m.doc->viewStartKm = 30;
    EXPECT_EQ(pointUnderColumn(*m.doc, 0, kW), 600);
    EXPECT_EQ(pointUnderColumn(*m.doc, 24, kW), 600);
    EXPECT_EQ(pointUnderColumn(*m.doc, 26, kW), 601);
    EXPECT_EQ(pointerReadoutText(*m.doc, 500, kW), "29.5000 km   13.900 dB");
}

TEST_F(PointerReadoutTest, IsEmptyWhereThereIsNothingToRead) {
    EXPECT_EQ(pointerReadoutText(*m.doc, -1, kW), "");
    EXPECT_EQ(pointerReadoutText(*m.doc, kW, kW), "");
    EXPECT_EQ(pointerReadoutText(*m.doc, 10, 0), "");
    // A window wider than the trace: nothing beyond its last point.
    m.doc->kmPerDiv = 6;
    EXPECT_EQ(pointUnderColumn(*m.doc, 832, kW), 998);
    EXPECT_EQ(pointUnderColumn(*m.doc, 834, kW), -1);
    EXPECT_EQ(pointerReadoutText(*m.doc, 900, kW), "");
    m.doc->kmPerDiv = 5;
    m.doc->openCount = 0;
    EXPECT_EQ(pointerReadoutText(*m.doc, 500, kW), "");
}

}  // namespace
