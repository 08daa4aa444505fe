#pragma once
// A Canvas that draws through another one and keeps the rectangles it touched, so that a
// view can repaint only where a drawing was and where it is now.

#include "platform/Canvas.h"

#include <vector>

namespace fv {

class BoundsCanvas final : public Canvas {
public:
    // Appends to `touched` a rectangle (right and bottom exclusive) around everything drawn.
    BoundsCanvas(Canvas& target, std::vector<Rect>& touched) : target_(target), touched_(touched) {}

    int width() const override { return target_.width(); }
    int height() const override { return target_.height(); }

    void setPen(const Pen& pen) override;
    void setBrush(const Brush& brush) override {
        brush_ = brush;
        target_.setBrush(brush);
    }
    void setRasterOp(RasterOp op) override { target_.setRasterOp(op); }

    void drawLine(Point from, Point to) override;
    void drawPolyline(std::span<const Point> points) override;
    void drawRect(const Rect& r) override;
    void drawEllipse(const Rect& bounds) override;
    void fillRect(const Rect& r, Rgb colour) override;

    void setFont(const Font& font) override { target_.setFont(font); }
    void setTextColour(Rgb colour) override { target_.setTextColour(colour); }
    void setTextBackground(Rgb colour, bool opaque) override { target_.setTextBackground(colour, opaque); }
    void drawText(int x, int y, std::string_view utf8) override;
    int textWidth(std::string_view utf8) const override { return target_.textWidth(utf8); }
    int textHeight() const override { return target_.textHeight(); }

    void setPixel(int x, int y, Rgb colour) override;
    Rgb pixel(int x, int y) const override { return target_.pixel(x, y); }

    void drawBitmap(int x, int y, const MonoBitmap& bitmap) override;

private:
    // Keeps the box from (left, top) to (right, bottom) inclusive, grown by `margin`.
    void touch(int left, int top, int right, int bottom, int margin);
    int penMargin() const;

    Canvas& target_;
    std::vector<Rect>& touched_;
    Pen pen_;
    Brush brush_;
};

}  // namespace fv
