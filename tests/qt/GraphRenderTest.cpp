// The graph's background layer painted by QPainter into an image: colours, thickness and
// order of the traces, the dotted grid, the event symbols, and the column-reduced trace
// drawing against one line per segment.
#include "display/EventSymbols.h"
#include "display/GraphPainter.h"
#include "document/CQUARLODoc.h"
#include "platform/QtCanvas.h"
#include "support/ImagePixel.h"
#include "support/ScriptedPrompts.h"
#include "synth/TraceSynth.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fv {
namespace {

constexpr Rgb kWhite{255, 255, 255};

// prompts is declared before doc, so it is built before create() receives it and outlives the
// document on destruction.
struct GraphDoc {
    test::ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc = CQUARLODoc::create(prompts);

    // Needs at least two points: spacing comes from the first two distances, and the length adds
    // one spacing past the last point, e.g. 200 points 0.125 km apart give 24.875 + 0.125 = 25 km.
    // The slot opened last becomes the current trace.
    void finishOpen(int s) {
        TraceSlot& t = doc->slots[s];
        t.spacingKm = double(t.distance[1]) - double(t.distance[0]);
        t.totalLengthKm = double(t.distance[t.pointCount - 1]) + t.spacingKm;
        t.colour = kSlotColours[s];
        t.verticalOffset = 0;
        t.path = "trace" + std::to_string(s) + ".sor";
        t.inUse = 1;
        ++doc->openCount;
        doc->currentSlot = s;
    }
    // A hand-made trace, floor 0: n points 0.125 km apart.
    TraceSlot& open(int s, int n, const std::function<float(int)>& level) {
        TraceSlot& t = doc->slots[s];
        t.pointCount = n;
        for (int j = 0; j < n; ++j) {
            t.distance[j] = 0.125f * float(j);
            t.level[j] = level(j);
        }
        // With a floor of 0 each level is its height in dB above the bottom of the graph.
        t.levelFloor = 0;
        t.eventCount = 0;
        finishOpen(s);
        return t;
    }
    // Each call resets the window to the whole of this trace over ten divisions at 5 dB per
    // division, so the trace opened last decides the window.
    TraceSlot& openSynth(int s, const char* preset, uint64_t seed) {
        TraceSlot& t = doc->slots[s];
        SynthOptions o;
        o.preset = preset;
        o.seed = seed;
        EXPECT_TRUE(synthesizeTrace(o, t).ok);
        t.levelFloor = 5 * std::log10(0.00005) - 35;
        finishOpen(s);
        doc->kmPerDiv = float(t.totalLengthKm / 10);
        doc->dbPerDiv = 5;
        doc->viewStartKm = doc->viewStartDb = 0;
        return t;
    }
    void window(float kmPerDiv, float dbPerDiv, float startKm = 0, float startDb = 0) {
        doc->kmPerDiv = kmPerDiv;
        doc->dbPerDiv = dbPerDiv;
        doc->viewStartKm = startKm;
        doc->viewStartDb = startDb;
    }
};

// The layer is bigger than the client area, as in the view.
QImage paint(CQUARLODoc& doc, int W, int H, TraceStroke stroke = TraceStroke::PerColumn,
             QImage::Format format = QImage::Format_RGB32) {
    // Filling with black keeps anything the layer does not paint apart from its white background.
    QImage image(2000, 2000, format);
    image.fill(Qt::black);
    QtCanvas canvas(image);
    drawBackgroundLayer(doc, canvas, W, H, BackgroundStyle{kWhite, stroke});
    return image;
}

using test::at;

// W = 800 over 10 km and H = 400 over 50 dB: 80 px per km (10 per point), 8 px per dB.
constexpr int kW = 800, kH = 400;

TEST(GraphRender, CurrentTraceIsTwoPixelsThickAndOnTop) {
    GraphDoc g;
    // Other trace: a slope from y = 200 down to y = 240 and beyond; current: flat at y = 220.
    g.open(3, 200, [](int j) { return 25 - 0.0625f * float(j); });
    g.open(6, 200, [](int) { return 22.5f; });
    g.window(1, 5);
    const QImage image = paint(*g.doc, kW, kH);
    const Rgb other = kSlotColours[3], current = kSlotColours[6];

    // Grid lines sit at multiples of 80 px and would cover the trace there; 22.5 dB at 8 px per dB
    // is 180 px up from 400, so the two rows are 219 and 220.
    for (int x : {5, 123, 455, 799}) {
        if (x % 80 == 0) continue;
        EXPECT_EQ(at(image, x, 219), current) << x;
        EXPECT_EQ(at(image, x, 220), current) << x;
        EXPECT_EQ(at(image, x, 218), kWhite) << x;
        EXPECT_EQ(at(image, x, 221), kWhite) << x;
    }
    // The other trace is one pixel thick: at x = 10 j it passes y = 200 + j / 2.
    for (int j : {3, 13, 71}) {
        // Level 25 - 0.0625 j lies 200 + j / 2 px down; for j = 3 that is 201.5, and (3 + 1) / 2
        // rounds it to 202.
        const int x = 10 * j, y = 200 + (j + 1) / 2;
        EXPECT_EQ(at(image, x, y), other) << j;
        EXPECT_NE(at(image, x, y - 2), other) << j;
        EXPECT_NE(at(image, x, y + 2), other) << j;
    }
    // Where they cross, the current trace covers the other one.
    for (int x = 0; x < kW; ++x) {
        EXPECT_NE(at(image, x, 219), other) << x;
        EXPECT_NE(at(image, x, 220), other) << x;
    }
    // In a 32-bit layer the colour recorded for each slot is its own colour.
    EXPECT_EQ(g.doc->slots[3].displayColour, other);
    EXPECT_EQ(g.doc->slots[6].displayColour, current);
}

// A 16-bit layer cannot keep every 8-bit channel, so the recorded colour must be what the layer
// stores; a 1x1 image of the same format shows what that is.
TEST(GraphRender, DisplayColourIsTheColourTheLayerHolds) {
    GraphDoc g;
    for (int s = 0; s < kMaxSlots; ++s) g.open(s, 100, [](int) { return 20.0f; });
    g.window(1, 5);
    int changed = 0;
    paint(*g.doc, kW, kH, TraceStroke::PerColumn, QImage::Format_RGB16);
    for (int s = 0; s < kMaxSlots; ++s) {
        const Rgb c = kSlotColours[s];
        QImage probe(1, 1, QImage::Format_RGB16);
        probe.setPixelColor(0, 0, QColor(c.r, c.g, c.b));
        EXPECT_EQ(g.doc->slots[s].displayColour, at(probe, 0, 0)) << s;
        if (!(g.doc->slots[s].displayColour == c)) ++changed;
    }
    // Without at least one changed colour this test could not tell the stored colour from the slot
    // colour.
    EXPECT_GT(changed, 0) << "16-bit pixels cannot hold every slot colour";
}

// Each line lies at H k / 10 in integer arithmetic, e.g. 397 high gives rows 39, 79 and so on,
// with dots on even pixels only.
TEST(GraphRender, GridIsEveryOtherPixelInGrey) {
    const std::pair<int, int> sizes[] = {{800, 400}, {803, 397}, {1920, 1080}};
    for (auto [W, H] : sizes) {
        GraphDoc g;
        g.open(0, 100, [](int) { return 20.0f; }).path = "space";  // the grid alone
        g.window(1, 5);
        const QImage image = paint(*g.doc, W, H);
        auto onGrid = [&](int x, int y) {
            for (int k = 1; k <= 10; ++k) {
                if (y == H * k / 10 && x % 2 == 0 && x <= W) return true;
                if (x == W * k / 10 && y % 2 == 0 && y <= H) return true;
            }
            return false;
        };
        int wrong = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const Rgb want = onGrid(x, y) ? kGridColour : kWhite;
                // Every wrong pixel is counted, but only the first four are reported one by one.
                if (!(at(image, x, y) == want) && ++wrong < 5) ADD_FAILURE() << W << "x" << H << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(wrong, 0) << W << "x" << H;
    }
}

// Each event is painted alone over a grid; the symbol's rows start at H - 16, and the loss is part
// of the event its symbol is picked from.
TEST(GraphRender, EventSymbolsArePaintedOpaquely) {
    struct Case {
        float distanceKm;
        int type;
        float loss;
        int left;  // where the symbol's left column lands
    };
    // Over 640 px and 10 km the left edge is 64 d - 6; left -6 is drawn at -3.
    const Case cases[] = {
        {2.0f, kEventReflective, 0, 122},   // its white box covers the grid line at x = 128
        {0, kEventStart, 0, -3},
        {5.0f, kEventNonReflective, 0.3f, 314},
        {7.5f, kEventNonReflective, -0.2f, 474},
        {9.0f, kEventEnd, 0, 570},
    };
    for (const Case& c : cases) {
        GraphDoc g;
        TraceSlot& t = g.open(0, 100, [](int) { return 30.0f; });
        t.eventCount = 1;
        t.events[0].type = c.type;
        t.events[0].loss = c.loss;
        t.events[0].distanceKm = c.distanceKm;
        g.window(1, 5);
        const int W = 640, H = 400;
        const QImage image = paint(*g.doc, W, H);
        const MonoBitmap& b = eventSymbolBitmap(symbolForEvent(t.events[0]));
        int wrong = 0, black = 0;
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) {
                // Columns left of the image cannot be read; only the part drawn from -3 onward is
                // checked.
                if (c.left + x < 0) continue;
                const Rgb want = b.black(x, y) ? Rgb{0, 0, 0} : kWhite;
                // White pixels of the bitmap must be white in the layer too, even where a grid
                // line ran, which is what opaque means here.
                if (!(at(image, c.left + x, H - 16 + y) == want)) ++wrong;
                if (b.black(x, y)) ++black;
            }
        }
        EXPECT_EQ(wrong, 0) << c.distanceKm;
        EXPECT_GT(black, 0);
        // Nothing of it spills left of its box.
        if (c.left > 0) {
            // Row 5 of the box, one pixel to its left, must not be black.
            EXPECT_NE(at(image, c.left - 1, H - 16 + 5), (Rgb{0, 0, 0})) << c.distanceKm;
        }
    }
}

TEST(GraphRender, TwoSyntheticTracesMakeAPicture) {
    GraphDoc g;
    // Slot 0 is opened last, so it is current, drawn two pixels thick, and its length sets the
    // window.
    g.openSynth(1, "demo", 7);
    g.openSynth(0, "demo", 1);
    g.doc->slots[1].verticalOffset = -6;  // apart, so both can be seen
    const QImage image = paint(*g.doc, 1000, 600);
    const QImage client = image.copy(0, 0, 1000, 600);
    // The picture is saved to the build directory so it can be looked at.
    const std::string path = std::string(FIBROVUE_BUILD_DIR) + "/graph_two_traces.png";
    EXPECT_TRUE(client.save(QString::fromStdString(path)));
    int seen[2] = {0, 0};
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 1000; ++x) {
            const Rgb p = at(client, x, y);
            for (int s : {0, 1}) seen[s] += p == kSlotColours[s];
        }
    }
    // The thinner trace of slot 1 is held to half the count.
    EXPECT_GT(seen[0], 1000);  // a 2 px line across 1000 px and then some
    EXPECT_GT(seen[1], 500);
}

struct Difference {
    long painted = 0;  // pixels not background in either image
    long differing = 0;
};

// Scan lines are read as QRgb, so both images must be 32-bit; the alpha byte is forced on so only
// colour is compared. Rows 0..H and columns 0..W+1 take in a margin past the client area.
Difference compare(const QImage& a, const QImage& b, int W, int H) {
    Difference d;
    const QRgb bg = qRgb(255, 255, 255);
    for (int y = 0; y <= H; ++y) {
        const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x <= W + 1; ++x) {
            const QRgb pa = ra[x] | 0xff000000u, pb = rb[x] | 0xff000000u;
            // Pixels white in both images are background and count for neither total.
            if (pa == bg && pb == bg) continue;
            ++d.painted;
            if (pa != pb) ++d.differing;
        }
    }
    return d;
}

TEST(GraphRender, ColumnReducedTracesLookLikeEverySegmentDrawn) {
    struct Case {
        const char* name;
        const char* preset;
        int traces;
        float kmPerDiv;  // 0: the whole trace
        float dbPerDiv;
        float centreKm;
        int W, H;
    };
    const Case cases[] = {
        {"longhaul zoomed out", "longhaul", 3, 0, 5, 0, 1920, 1080},
        {"longhaul zoomed in", "longhaul", 2, 0.5f, 0.5f, 31.5f, 1920, 1080},
        {"demo at 10 m per division", "demo", 2, 0.01f, 0.2f, 12.0f, 1200, 800},
        {"demo zoomed out", "demo", 4, 0, 5, 0, 1000, 600},
    };
    for (const Case& c : cases) {
        GraphDoc g;
        // Slots are opened from the highest down, so slot 0 ends up current and sets the
        // whole-trace window.
        for (int s = c.traces - 1; s >= 0; --s) g.openSynth(s, c.preset, uint64_t(11 * s + 1));
        // Lifting slot 1 by 2 dB keeps it from lying over slot 0 when both come from the same
        // preset.
        g.doc->slots[1].verticalOffset = 2.0f;
        if (c.kmPerDiv > 0) {
            // The window centred on the current trace at centreKm.
            const TraceSlot& t = g.doc->currentTrace();
            // The point at centreKm gives the level; the window starts 5 divisions left and below
            // it, e.g. 31.5 km at 0.5 km per division starts at 29 km.
            const int j = int(c.centreKm / t.spacingKm);
            const float level = float(t.level[j] - t.levelFloor);
            g.window(c.kmPerDiv, c.dbPerDiv, c.centreKm - 5 * c.kmPerDiv, level - 5 * c.dbPerDiv);
        }
        const QImage reduced = paint(*g.doc, c.W, c.H, TraceStroke::PerColumn);
        const QImage everySegment = paint(*g.doc, c.W, c.H, TraceStroke::PerSegment);
        const Difference d = compare(reduced, everySegment, c.W, c.H);
        const double share = double(d.differing) / double(d.painted);
        std::printf("[ %-25s ] %ld of %ld painted pixels differ (%.4f %%)\n", c.name, d.differing, d.painted,
                    100 * share);
        // More than four widths of painted pixels shows grid and traces were drawn, so the share
        // is taken over a real count.
        EXPECT_GT(d.painted, 4 * c.W) << c.name;  // grid and traces are there
        // Up to 1 % of painted pixels may differ between the reduced drawing and every segment
        // drawn.
        EXPECT_LE(share, 0.01) << c.name;
    }
}

// A thin opaque polyline is drawn column run by column run (see QtCanvas::drawPolyline):
// the pixels must be exactly those of the painter drawing each segment as a line, whatever
// the shape. (The painter's own polyline sets a pixel beyond some joins.)
TEST(GraphRender, ThinPolylinesSetThePixelsOfTheirSegments) {
    struct Case {
        const char* name;
        std::vector<Point> points;
    };
    std::vector<Point> walk;  // a reduced trace: runs up and down in a column, then a step
    uint32_t seed = 12345;
    // A linear congruential step with a fixed seed, so the walk is the same on every run; bits
    // from 8 up give a value in 0..range-1.
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(range));
    };
    // x moves on by 1 to 3 columns; each column gets 1 to 4 points, each 30 rows up or down at
    // most, clamped to -20..220, so some fall outside the 200-row image.
    for (int x = 0, y = 100; x < 300; x += 1 + next(2) * next(3)) {
        for (int k = next(4); k >= 0; --k) walk.push_back({x, y = std::clamp(y + next(61) - 30, -20, 220)});
    }
    std::vector<Point> steps;  // every rise and fall of up to 99 rows into the next column
    // d runs from -99 to 99, one step each; x moves by 2 modulo 236, so x + 1 stays within the 240
    // columns.
    for (int d = -99, x = 0; d <= 99; ++d, x = (x + 2) % 236) {
        steps.push_back({x, 100});
        steps.push_back({x + 1, 100 + d});
        steps.push_back({x + 1, 100});  // back along its own column
    }
    const Case cases[] = {
        {"reduced trace", walk},
        {"two points", {{5, 5}, {5, 5}}},
        {"one column", {{7, 50}, {7, 10}, {7, 90}, {7, 40}}},
        {"slopes and steps", {{0, 0}, {40, 30}, {40, 80}, {41, 10}, {120, 60}, {119, 61}, {119, 0}}},
        {"column revisited", {{10, 10}, {10, 60}, {20, 40}, {10, 30}, {10, 90}}},
        {"leaves the image", {{-30, 50}, {-30, 170}, {60, 260}, {60, -40}, {250, 100}}},
        {"steps into the next column", steps},
        {"ends a column on, falling", {{10, 50}, {10, 55}, {11, 90}}},
        {"ends a column on, rising", {{10, 50}, {11, 10}}},
    };
    for (const Case& c : cases) {
        QImage ours(240, 200, QImage::Format_RGB32), painters(240, 200, QImage::Format_RGB32);
        ours.fill(Qt::white);
        painters.fill(Qt::white);
        {
            QtCanvas canvas(ours);
            canvas.setPen(Pen{{200, 0, 0}, 1, PenStyle::Solid});
            canvas.drawPolyline(c.points);
        }
        {
            QPainter p(&painters);
            QPen pen(QColor(200, 0, 0));
            pen.setWidth(1);
            // A cosmetic 1-pixel pen draws the same single-pixel lines whatever the transform.
            pen.setCosmetic(true);
            p.setPen(pen);
            for (size_t i = 1; i < c.points.size(); ++i) {
                p.drawLine(c.points[i - 1].x, c.points[i - 1].y, c.points[i].x, c.points[i].y);
            }
        }
        int differing = 0, painted = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x) {
                // Painted counts what the painter drew, to show the case reached the image at all.
                if (painters.pixel(x, y) != qRgb(255, 255, 255)) ++painted;
                if (ours.pixel(x, y) == painters.pixel(x, y)) continue;
                // Only the first differing pixel is kept, to name where the two drawings part.
                if (differing++ == 0) first = QPoint(x, y);
            }
        }
        EXPECT_EQ(differing, 0) << c.name << ", first at " << first.x() << "," << first.y() << ": ours "
                                << std::hex << ours.pixel(first) << ", the painter's " << painters.pixel(first);
        EXPECT_GT(painted, 0) << c.name;
    }
}

TEST(GraphRender, InvertModeUndoesItself) {
    QImage image(40, 20, QImage::Format_RGB32);
    // Each pass uses its own canvas in its own scope, so the second starts from the image the
    // first left.
    image.fill(QColor(10, 200, 30));
    {
        QtCanvas canvas(image);
        canvas.setRasterOp(RasterOp::Invert);
        canvas.setPen(Pen{{0, 0, 0}, 1, PenStyle::Solid});
        canvas.drawLine({2, 5}, {30, 5});
    }
    // Inverting gives 255 minus each channel: (10, 200, 30) becomes (245, 55, 225), and the row
    // below is untouched.
    EXPECT_EQ(at(image, 10, 5), (Rgb{245, 55, 225}));
    EXPECT_EQ(at(image, 10, 6), (Rgb{10, 200, 30}));
    {
        QtCanvas canvas(image);
        canvas.setRasterOp(RasterOp::Invert);
        canvas.setPen(Pen{{0, 0, 0}, 1, PenStyle::Solid});
        canvas.drawLine({2, 5}, {30, 5});
    }
    // Inverting the same line again restores every pixel along it.
    for (int x = 0; x < 40; ++x) EXPECT_EQ(at(image, x, 5), (Rgb{10, 200, 30})) << x;
}

TEST(GraphRender, TextIsMeasuredAndPaintedInItsCell) {
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    int shortWidth = 0, longWidth = 0, height = 0;
    {
        QtCanvas canvas(image);
        // A weight of 700 gives a bold 16-point font.
        canvas.setFont(Font{"Arial", 16, 700});
        shortWidth = canvas.textWidth("A");
        longWidth = canvas.textWidth("AAAA");
        height = canvas.textHeight();
        canvas.setTextColour({0, 64, 128});
        canvas.setTextBackground({255, 255, 0}, true);
        canvas.drawText(10, 20, "AB");
    }
    EXPECT_GT(shortWidth, 0);
    // Four letters must be wider than three single ones.
    EXPECT_GT(longWidth, 3 * shortWidth);
    EXPECT_GE(height, 16);
    EXPECT_EQ(at(image, 10, 20), (Rgb{255, 255, 0})) << "the opaque cell starts at the given corner";
    EXPECT_EQ(at(image, 9, 20), kWhite);
    EXPECT_EQ(at(image, 10, 19), kWhite);
    int ink = 0;
    for (int y = 20; y < 20 + height; ++y) {
        // The ink is looked for across the width of "AAAA", which is wider than "AB", and over one
        // text height below the corner.
        for (int x = 10; x < 10 + longWidth; ++x) ink += at(image, x, y) == Rgb{0, 64, 128};
    }
    EXPECT_GT(ink, 10);
}

}  // namespace
}  // namespace fv
