// The canvas that keeps where it drew: everything reaches the target, and each drawing
// leaves a rectangle that holds all its pixels and not much more.
#include "display/BoundsCanvas.h"
#include "support/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace fv {
namespace {

bool holds(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

TEST(BoundsCanvas, EachDrawingLeavesARectangleAroundItsPixels) {
    struct Case {
        const char* name;
        std::function<void(Canvas&)> draw;
        std::vector<Rect> pixels;  // boxes the kept rectangles must hold, in order
        int most;                  // how far beyond them a rectangle may reach
    };
    const Case cases[] = {
        {"line", [](Canvas& c) { c.drawLine({10, 200}, {30, 5}); }, {{10, 5, 31, 201}}, 3},
        {"wide pen", [](Canvas& c) { c.setPen(Pen{{0, 0, 0}, 6}); c.drawLine({50, 50}, {50, 60}); },
         {{47, 47, 54, 64}}, 3},
        {"polyline, segment by segment",
         [](Canvas& c) { c.drawPolyline(std::vector<Point>{{0, 0}, {100, 0}, {100, 100}}); },
         {{0, 0, 101, 1}, {100, 0, 101, 101}}, 3},
        {"outline: its four edges",
         [](Canvas& c) { c.setBrush(Brush{{}, BrushStyle::None}); c.drawRect({10, 10, 90, 70}); },
         {{10, 10, 91, 11}, {10, 70, 91, 71}, {10, 10, 11, 71}, {90, 10, 91, 71}}, 3},
        {"filled rectangle", [](Canvas& c) { c.drawRect({10, 10, 90, 70}); }, {{10, 10, 91, 71}}, 3},
        // The recording canvas makes each character half the font's height wide.
        {"text", [](Canvas& c) { c.drawText(100, 20, "12.345 km"); }, {{100, 20, 154, 32}}, 5},
        {"bitmap", [](Canvas& c) {
             static const uint8_t bits[2] = {0xff, 0xff};
             c.drawBitmap(3, 4, MonoBitmap{8, 2, 1, bits});
         }, {{3, 4, 11, 6}}, 1},
    };
    for (const Case& c : cases) {
        test::RecordingCanvas target;
        std::vector<Rect> kept;
        BoundsCanvas canvas(target, kept);
        c.draw(canvas);
        EXPECT_FALSE(target.calls.empty()) << c.name << ": nothing reached the target";
        ASSERT_EQ(kept.size(), c.pixels.size()) << c.name;
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_TRUE(holds(kept[i], c.pixels[i])) << c.name << " " << i;
            const Rect loose{c.pixels[i].left - c.most, c.pixels[i].top - c.most, c.pixels[i].right + c.most,
                             c.pixels[i].bottom + c.most};
            EXPECT_TRUE(holds(loose, kept[i])) << c.name << " " << i;
        }
    }
}

}  // namespace
}  // namespace fv
