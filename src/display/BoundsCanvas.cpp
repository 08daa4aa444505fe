#include "display/BoundsCanvas.h"

#include <algorithm>

namespace fv {

namespace {
// Rasterisers may set a pixel beside the ideal line, and glyphs reach past their advance.
constexpr int kSlack = 2;
}  // namespace

void BoundsCanvas::touch(int left, int top, int right, int bottom, int margin) {
    touched_.push_back({std::min(left, right) - margin, std::min(top, bottom) - margin,
                        std::max(left, right) + margin + 1, std::max(top, bottom) + margin + 1});
}

int BoundsCanvas::penMargin() const { return kSlack + std::max(pen_.width, 1) / 2; }

void BoundsCanvas::setPen(const Pen& pen) {
    pen_ = pen;
    target_.setPen(pen);
}

void BoundsCanvas::drawLine(Point from, Point to) {
    touch(from.x, from.y, to.x, to.y, penMargin());
    target_.drawLine(from, to);
}

void BoundsCanvas::drawPolyline(std::span<const Point> points) {
    // Segment by segment: a polyline that runs along two edges would otherwise cover the
    // whole graph.
    if (points.size() == 1) touch(points[0].x, points[0].y, points[0].x, points[0].y, penMargin());
    for (size_t i = 1; i < points.size(); ++i) {
        touch(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, penMargin());
    }
    target_.drawPolyline(points);
}

void BoundsCanvas::drawRect(const Rect& r) {
    if (brush_.style == BrushStyle::None) {
        // An outline (a zoom rectangle) touches its four edges, not what they enclose.
        const int m = penMargin();
        touch(r.left, r.top, r.right, r.top, m);
        touch(r.left, r.bottom, r.right, r.bottom, m);
        touch(r.left, r.top, r.left, r.bottom, m);
        touch(r.right, r.top, r.right, r.bottom, m);
    } else {
        touch(r.left, r.top, r.right, r.bottom, penMargin());
    }
    target_.drawRect(r);
}

void BoundsCanvas::drawEllipse(const Rect& bounds) {
    touch(bounds.left, bounds.top, bounds.right, bounds.bottom, penMargin());
    target_.drawEllipse(bounds);
}

void BoundsCanvas::fillRect(const Rect& r, Rgb colour) {
    touch(r.left, r.top, r.right, r.bottom, kSlack);
    target_.fillRect(r, colour);
}

void BoundsCanvas::drawText(int x, int y, std::string_view utf8) {
    touch(x, y, x + target_.textWidth(utf8), y + target_.textHeight(), 2 * kSlack);
    target_.drawText(x, y, utf8);
}

void BoundsCanvas::setPixel(int x, int y, Rgb colour) {
    touch(x, y, x, y, 0);
    target_.setPixel(x, y, colour);
}

void BoundsCanvas::drawBitmap(int x, int y, const MonoBitmap& bitmap) {
    touch(x, y, x + bitmap.width, y + bitmap.height, 0);
    target_.drawBitmap(x, y, bitmap);
}

}  // namespace fv
