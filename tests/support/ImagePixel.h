#pragma once
// A pixel of a painted image as the tests compare it.

#include "platform/QtCanvas.h"

#include <QImage>

namespace fv::test {

inline Rgb at(const QImage& image, int x, int y) { return pixelColour(image, x, y); }

}  // namespace fv::test
