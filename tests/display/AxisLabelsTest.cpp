// The values at the grid lines: their texts in each length unit and for each step, where
// they stand (inside the frame, clear of each other, thinned out when they do not fit), and
// that the background layer draws them under the traces without moving anything else.

#include "display/AxisLabels.h"

#include "display/GraphPainter.h"
#include "display/GraphWindow.h"
#include "support/MarkerFixture.h"
#include "support/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace fv;
using namespace fv::test;

namespace {

// Going by the expected texts, unit 0 prints km or m, 1 prints kft or ft and 2 prints mi.
struct DistanceTextCase {
    const char* name;
    int unit;
    double valueKm, stepKm;
    const char* text;
};
void PrintTo(const DistanceTextCase& c, std::ostream* os) { *os << c.name; }

class AxisDistanceTexts : public testing::TestWithParam<DistanceTextCase> {};

TEST_P(AxisDistanceTexts, FollowTheUnitAndTheStep) {
    const DistanceTextCase& c = GetParam();
    EXPECT_EQ(axisDistanceText(c.unit, c.valueKm, c.stepKm), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Units, AxisDistanceTexts,
    testing::Values(DistanceTextCase{"WholeKilometres", 0, 10, 5, "10 km"},
                    DistanceTextCase{"HalfKilometres", 0, 12.5, 2.5, "12.5 km"},
                    DistanceTextCase{"AWholeValueOnAFractionalStep", 0, 5, 2.5, "5.0 km"},
                    DistanceTextCase{"AnOffsetWindowGetsOneMoreDecimal", 0, 4.6958, 5, "4.7 km"},
                    DistanceTextCase{"MetresBelowATenthOfAKilometre", 0, 0.16, 0.08, "160 m"},
                    DistanceTextCase{"TheFinestStep", 0, 50.0125, 0.0005, "50012.5 m"},
                    DistanceTextCase{"BeforeTheOrigin", 0, -1.5, 0.5, "-1.5 km"},
                    DistanceTextCase{"NoNegativeZero", 0, -0.0001, 1, "0 km"},
                    DistanceTextCase{"ThousandsOfFeet", 1, 1, 1, "3.3 kft"},
                    DistanceTextCase{"Feet", 1, 0.1, 0.01, "328 ft"},
                    DistanceTextCase{"Miles", 2, 1, 0.1, "0.621 mi"},
                    DistanceTextCase{"WholeMiles", 2, 16.09344, 1.609344, "10 mi"}),
    [](const testing::TestParamInfo<DistanceTextCase>& i) { return std::string(i.param.name); });

TEST(AxisLevelText, TakesTheDecimalsOfItsStep) {
    EXPECT_EQ(axisLevelText(-45, 5), "-45 dB");
    EXPECT_EQ(axisLevelText(-51.505, 5), "-51.5 dB");
    EXPECT_EQ(axisLevelText(-12.25, 0.25), "-12.25 dB");
    EXPECT_EQ(axisLevelText(3.07, 0.01), "3.07 dB");
}

class AxisLabelsTest : public testing::Test {
protected:
    MarkerDoc m;
    TraceSlot* t = nullptr;
    // 50 km (1000 points 0.05 km apart) shown whole, floor -50 dB, origin at the first point.
    void SetUp() override {
        // The levels run from -5 dB at the first point down to -14.99 dB at the last.
        t = &m.open(0, 1000, 0.05f, [](int j) { return -5.0f - 0.01f * float(j); });
        // 50 km at 5 km per division fills 10 columns of 100 pixels in a 1000-pixel frame; 5 dB
        // per division gives 10 rows of 50 pixels in 500.
        m.doc->kmPerDiv = 5;
        m.doc->dbPerDiv = 5;
        m.doc->viewStartKm = m.doc->viewStartDb = 0;
    }
    std::vector<std::string> texts(const std::vector<AxisLabel>& labels) {
        std::vector<std::string> out;
        for (const AxisLabel& l : labels) out.push_back(l.text);
        return out;
    }
};

// The recording canvas's characters are 6 pixels wide and 12 high in the label font.
TEST_F(AxisLabelsTest, StandRightOfTheVerticalLinesAndAboveTheHorizontalOnes) {
    RecordingCanvas canvas;
    const AxisLabelSet set = axisLabels(*m.doc, canvas, 1000, 500);
    EXPECT_EQ(texts(set.distance), (std::vector<std::string>{"0 km", "5 km", "10 km", "15 km", "20 km", "25 km",
                                                             "30 km", "35 km", "40 km", "45 km"}));
    for (size_t k = 0; k < set.distance.size(); ++k) {
        // Each distance label starts 3 pixels right of its line, with its top 16 + 12 + 1 = 29
        // pixels above the frame's bottom, 12 being the character height.
        EXPECT_EQ(set.distance[k].at, (Point{int(100 * k) + 3, 500 - 16 - 12 - 1}));
    }
    // The line k from the top is the level floor plus 5 dB per division from the bottom.
    EXPECT_EQ(texts(set.level), (std::vector<std::string>{"-5 dB", "-10 dB", "-15 dB", "-20 dB", "-25 dB",
                                                          "-30 dB", "-35 dB", "-40 dB", "-45 dB"}));
    for (size_t i = 0; i < set.level.size(); ++i) {
        // The label on line y = 50(i+1) starts 12 + 1 pixels above it, 3 pixels in from the left;
        // the edges at y 0 and 500 get none, which makes 9 labels.
        EXPECT_EQ(set.level[i].at, (Point{3, 50 * int(i + 1) - 13}));
    }
}

TEST_F(AxisLabelsTest, FollowTheWindowTheOriginTheOffsetAndTheUnit) {
    m.doc->kmPerDiv = 0.08f;  // 80 m per division from 30 km
    m.doc->viewStartKm = 30;
    m.doc->dbPerDiv = 0.5f;
    m.doc->viewStartDb = 20;
    t->originKm = 1.0;
    t->verticalOffset = 2;  // drawn 2 dB higher: the lines read 2 dB lower
    RecordingCanvas canvas;
    AxisLabelSet set = axisLabels(*m.doc, canvas, 1000, 500);
    ASSERT_EQ(set.distance.size(), 10u);
    // The trace's origin at 1 km makes the labels read 1 km less: 30 − 1 = 29 km, shown in metres
    // because the step is under 0.1 km, and the last is 29 + 9 × 0.08 = 29.72 km.
    EXPECT_EQ(set.distance[0].text, "29000 m");
    EXPECT_EQ(set.distance[9].text, "29720 m");
    ASSERT_EQ(set.level.size(), 9u);
    EXPECT_EQ(set.level[0].text, "-27.5 dB");  // 20 + 4.5 - 50 - 2
    // The lowest labelled line is 0.5 dB above the floor: 20 + 0.5 − 50 − 2 = −31.5.
    EXPECT_EQ(set.level[8].text, "-31.5 dB");
    m.doc->lengthUnit = 2;
    set = axisLabels(*m.doc, canvas, 1000, 500);
    // 29 km / 1.609344 = 18.0197 mi; the 0.08 km step is about 0.05 mi, hence three decimals.
    EXPECT_EQ(set.distance[0].text, "18.020 mi");
}

struct SizeCase {
    const char* name;
    int W, H, unit;
    size_t distanceLabels, levelLabels;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class AxisLabelSizes : public AxisLabelsTest, public testing::WithParamInterface<SizeCase> {};

// Distance and level boxes go into one pool, so labels of the two axes must also stay clear of
// each other, and each box must be as wide as its measured text.
TEST_P(AxisLabelSizes, StayInsideTheFrameAndClearOfEachOther) {
    const SizeCase& c = GetParam();
    m.doc->lengthUnit = c.unit;
    RecordingCanvas canvas;
    const AxisLabelSet set = axisLabels(*m.doc, canvas, c.W, c.H);
    EXPECT_EQ(set.distance.size(), c.distanceLabels);
    EXPECT_EQ(set.level.size(), c.levelLabels);
    std::vector<Rect> boxes;
    for (const auto* labels : {&set.distance, &set.level}) {
        for (const AxisLabel& l : *labels) {
            EXPECT_EQ(l.box.width(), canvas.textWidth(l.text)) << l.text;
            EXPECT_GE(l.box.left, 0) << l.text;
            EXPECT_GE(l.box.top, 0) << l.text;
            EXPECT_LE(l.box.right, c.W) << l.text;
            EXPECT_LE(l.box.bottom, c.H) << l.text;
            for (const Rect& b : boxes) {
                const bool apart = l.box.right <= b.left || b.right <= l.box.left || l.box.bottom <= b.top ||
                                   b.bottom <= l.box.top;
                EXPECT_TRUE(apart) << l.text;
            }
            boxes.push_back(l.box);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AxisLabelSizes,
    testing::Values(SizeCase{"Wide", 1000, 500, 0, 10, 9},
                    // "45 km" and its margins need 36 of 30 pixels: every second line.
                    SizeCase{"NarrowEverySecondLine", 300, 500, 0, 5, 9},
                    // "24.9 mi" and its margins need 48 of 20 pixels: every fifth line.
                    SizeCase{"NarrowMilesEveryFifthLine", 200, 500, 2, 2, 9},
                    SizeCase{"TooNarrowForAny", 60, 500, 2, 0, 9},
                    // 15 pixels a row for 18: every second; the lowest would cover "0 km".
                    SizeCase{"LowEverySecondRow", 1000, 150, 0, 10, 4},
                    SizeCase{"TooLowForTheDistances", 1000, 20, 0, 0, 0}),
    [](const testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

// With no trace open both sets stay empty, although the slot still holds its data.
TEST_F(AxisLabelsTest, NothingWithoutATrace) {
    m.doc->openCount = 0;
    RecordingCanvas canvas;
    const AxisLabelSet set = axisLabels(*m.doc, canvas, 1000, 500);
    EXPECT_TRUE(set.distance.empty());
    EXPECT_TRUE(set.level.empty());
}

// The layer with labels is the layer without them plus text drawn before the traces.
TEST_F(AxisLabelsTest, TheLayerDrawsThemUnderTheTracesAndMovesNothing) {
    RecordingCanvas plain, labelled;
    drawBackgroundLayer(*m.doc, plain, 1000, 500);
    BackgroundStyle style;
    style.axisLabels = true;
    drawBackgroundLayer(*m.doc, labelled, 1000, 500, style);
    std::vector<DrawCall> rest;
    // firstText and firstTrace start past the end, so a layer without polylines still passes the
    // order check.
    size_t firstText = labelled.calls.size(), lastText = 0, firstTrace = labelled.calls.size();
    for (size_t i = 0; i < labelled.calls.size(); ++i) {
        const DrawCall& c = labelled.calls[i];
        if (c.kind == CallKind::Text) {
            firstText = std::min(firstText, i);
            lastText = i;
            EXPECT_EQ(c.colour, kAxisLabelColour);
            EXPECT_EQ(c.font, kAxisLabelFont);
        } else {
            rest.push_back(c);
        }
        if (c.kind == CallKind::Polyline) firstTrace = std::min(firstTrace, i);
    }
    // 19 = the 10 distance labels and 9 level labels of the 1000 × 500 layout.
    EXPECT_EQ(labelled.ofKind(CallKind::Text).size(), 19u);
    EXPECT_LT(lastText, firstTrace);
    EXPECT_LT(firstText, lastText);
    // Apart from the text, the labelled layer must repeat the plain layer call by call, in kind,
    // points and pen.
    ASSERT_EQ(rest.size(), plain.calls.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        EXPECT_EQ(rest[i].kind, plain.calls[i].kind) << i;
        EXPECT_EQ(rest[i].points, plain.calls[i].points) << i;
        EXPECT_EQ(rest[i].pen, plain.calls[i].pen) << i;
    }
    EXPECT_TRUE(plain.ofKind(CallKind::Text).empty());
}

}  // namespace
