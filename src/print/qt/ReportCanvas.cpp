/*
 * Implements Canvas over a borrowed QPainter, passing coordinates through unchanged so the
 * painter's own scale turns units into device pixels. The pen, font and text colours are kept as
 * members as well as set on the painter. drawRect needs the pen width, and drawText switches the
 * painter's pen to the text colour and restores it afterwards. pixel() reads nothing from the
 * device; it answers only from the last setPixel.
 */
#include "print/qt/ReportCanvas.h"

#include "platform/QtPrompts.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fv {
namespace {

QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

}  // namespace

ReportCanvas::ReportCanvas(QPainter& painter, int width, int height)
    : painter_(painter), width_(width), height_(height) {
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    // Applies the default font, pen and brush, so the painter and the members agree before the
    // first draw.
    setFont(Font{});
    setPen(Pen{});
    setBrush(Brush{});
}

void ReportCanvas::setPen(const Pen& pen) {
    pen_ = pen;
    // pen_ is still stored, so drawRect knows to use no inset.
    if (pen.style == PenStyle::None) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    QPen p(toQColor(pen.colour));
    // A width of 0 or less draws one unit wide.
    p.setWidthF(std::max(pen.width, 1));
    p.setJoinStyle(Qt::RoundJoin);
    if (pen.style == PenStyle::Alternate) {
        // A dot, a gap: each one pen width long.
        p.setCapStyle(Qt::FlatCap);
        // Qt measures dash lengths in pen widths, so this gives a dot and a gap each one pen width
        // long.
        p.setDashPattern({1.0, 1.0});
    } else {
        // Round caps join wide segments smoothly, while a one-unit pen keeps square ends that
        // reach its endpoints.
        p.setCapStyle(pen.width > 1 ? Qt::RoundCap : Qt::SquareCap);
    }
    painter_.setPen(p);
}

void ReportCanvas::setBrush(const Brush& brush) {
    if (brush.style == BrushStyle::None) painter_.setBrush(Qt::NoBrush);
    else painter_.setBrush(toQColor(brush.colour));
}

void ReportCanvas::setRasterOp(RasterOp op) {
    // Paper has no inverting ink; pages are drawn once.
    painter_.setCompositionMode(op == RasterOp::Invert ? QPainter::RasterOp_NotSourceXorDestination
                                                       : QPainter::CompositionMode_SourceOver);
}

void ReportCanvas::drawLine(Point from, Point to) { painter_.drawLine(from.x, from.y, to.x, to.y); }

void ReportCanvas::drawPolyline(std::span<const Point> points) {
    // The member vector is refilled on each call and keeps its capacity between polylines.
    points_.clear();
    points_.reserve(points.size());
    for (const Point& p : points) points_.emplace_back(p.x, p.y);
    painter_.drawPolyline(points_.data(), int(points_.size()));
}

void ReportCanvas::drawRect(const Rect& r) {
    if (r.width() <= 0 || r.height() <= 0) return;
    // The outline is drawn inside r: with a pen 4 wide, r from 0 to 100 strokes the rectangle 2 to
    // 98, whose stroke covers 0 to 100.
    const double inset = pen_.style == PenStyle::None ? 0.0 : std::max(pen_.width, 1) / 2.0;
    painter_.drawRect(QRectF(r.left + inset, r.top + inset, r.width() - 2 * inset, r.height() - 2 * inset));
}

void ReportCanvas::drawEllipse(const Rect& b) {
    if (b.width() <= 0 || b.height() <= 0) return;
    painter_.drawEllipse(QRectF(b.left, b.top, b.width(), b.height()));
}

void ReportCanvas::fillRect(const Rect& r, Rgb colour) {
    if (r.width() <= 0 || r.height() <= 0) return;
    painter_.fillRect(QRectF(r.left, r.top, r.width(), r.height()), toQColor(colour));
}

void ReportCanvas::setFont(const Font& font) {
    QFont f(QString::fromStdString(font.family));
    // The size is at least 1 unit, and the weight is clamped to Qt's 100 to 900 scale.
    f.setPixelSize(std::max(font.pixelHeight, 1));
    f.setWeight(QFont::Weight(std::clamp(font.weight, 100, 900)));
    // Measured as drawn: the page is scaled, so hinting to whole units would not match.
    f.setHintingPreference(QFont::PreferNoHinting);
    font_ = f;
    painter_.setFont(font_);
}

void ReportCanvas::setTextBackground(Rgb colour, bool opaque) {
    textBackground_ = colour;
    opaqueText_ = opaque;
}

void ReportCanvas::drawText(int x, int y, std::string_view utf8) {
    const QString text = toQString(utf8);
    const QFontMetricsF fm(font_);
    // The opaque background covers the text's advance by one line height, with (x, y) as its top
    // left.
    if (opaqueText_) painter_.fillRect(QRectF(x, y, fm.horizontalAdvance(text), fm.height()), toQColor(textBackground_));
    const QPen saved = painter_.pen();
    painter_.setPen(toQColor(textColour_));
    // y is the text's top, so the baseline sits one ascent lower.
    painter_.drawText(QPointF(x, y + fm.ascent()), text);
    painter_.setPen(saved);
}

int ReportCanvas::textWidth(std::string_view utf8) const {
    // The width is rounded up, so a measured width is never narrower than the drawn text.
    return int(std::ceil(QFontMetricsF(font_).horizontalAdvance(toQString(utf8))));
}

int ReportCanvas::textHeight() const { return int(std::ceil(QFontMetricsF(font_).height())); }

void ReportCanvas::setPixel(int x, int y, Rgb colour) {
    fillRect({x, y, x + 1, y + 1}, colour);
    lastSetPosition_ = {x, y};
    lastSetColour_ = colour;
}

Rgb ReportCanvas::pixel(int x, int y) const {
    // Any position other than the last one set reads as white.
    return lastSetPosition_ == Point{x, y} ? lastSetColour_ : Rgb{255, 255, 255};
}

void ReportCanvas::drawBitmap(int x, int y, const MonoBitmap& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0 || !bitmap.bits) return;
    QImage mono(bitmap.width, bitmap.height, QImage::Format_Mono);
    // Bit 0 maps to white and bit 1 to black.
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int row = 0; row < bitmap.height; ++row)
        std::memcpy(mono.scanLine(row), bitmap.bits + row * bitmap.stride, size_t(bitmap.stride));
    painter_.drawImage(QRectF(x, y, bitmap.width, bitmap.height), mono);
}

}  // namespace fv
