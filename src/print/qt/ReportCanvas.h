#pragma once
// The Canvas of a report page: a QPainter on a printer, a PDF writer or an image, scaled so
// that one unit is a hundredth of an inch. Pens are as wide as their units, the dotted pen
// dots every other unit, fonts are sized in units; so a page looks alike on every device.

#include "platform/Canvas.h"

#include <QFont>
#include <QPainter>

#include <vector>

namespace fv {

class ReportCanvas final : public Canvas {
public:
    // `painter` is active on its device and already scaled to hundredths of an inch;
    // width and height are the printable area in those units.
    ReportCanvas(QPainter& painter, int width, int height);

    int width() const override { return width_; }
    int height() const override { return height_; }

    void setPen(const Pen& pen) override;
    void setBrush(const Brush& brush) override;
    void setRasterOp(RasterOp op) override;

    void drawLine(Point from, Point to) override;
    void drawPolyline(std::span<const Point> points) override;
    void drawRect(const Rect& r) override;
    void drawEllipse(const Rect& bounds) override;
    void fillRect(const Rect& r, Rgb colour) override;

    void setFont(const Font& font) override;
    void setTextColour(Rgb colour) override { textColour_ = colour; }
    void setTextBackground(Rgb colour, bool opaque) override;
    void drawText(int x, int y, std::string_view utf8) override;
    int textWidth(std::string_view utf8) const override;
    int textHeight() const override;

    void setPixel(int x, int y, Rgb colour) override;
    Rgb pixel(int x, int y) const override;
    void drawBitmap(int x, int y, const MonoBitmap& bitmap) override;

private:
    QPainter& painter_;
    int width_, height_;
    Pen pen_;
    QFont font_;
    Rgb textColour_;
    Rgb textBackground_{255, 255, 255};
    bool opaqueText_ = false;
    Point lastSetPosition_{-1, -1};
    Rgb lastSetColour_;
    std::vector<QPoint> points_;  // reused between polylines
};

}  // namespace fv
