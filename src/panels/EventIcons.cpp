#include "panels/EventIcons.h"

#include "document/EventTable.h"

#include <QPainter>
#include <QPixmap>
#include <array>

namespace fv {
namespace {

QPixmap draw(int index) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(0, 0, 160), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    switch (index) {
    case kIconStart:  // a vertical bar with a stroke to its right
        p.drawLine(4, 2, 4, 14);
        p.drawLine(4, 5, 15, 5);
        break;
    case kIconLossStep:  // a level line that steps down
        p.drawPolyline(QPolygon({QPoint(0, 5), QPoint(7, 5), QPoint(7, 11), QPoint(16, 11)}));
        break;
    case kIconGainStep:  // a level line that steps up
        p.drawPolyline(QPolygon({QPoint(0, 11), QPoint(7, 11), QPoint(7, 5), QPoint(16, 5)}));
        break;
    case kIconReflective:  // a level, a rectangular peak, a lower level after it
        p.drawPolyline(QPolygon({QPoint(0, 9), QPoint(5, 9), QPoint(5, 2), QPoint(9, 2), QPoint(9, 12), QPoint(16, 12)}));
        break;
    case kIconEnd:  // a stroke into a vertical bar from the left
        p.drawLine(0, 5, 11, 5);
        p.drawLine(11, 2, 11, 14);
        break;
    default: break;  // blank
    }
    return pm;
}

}  // namespace

QIcon eventIcon(int index) {
    static const std::array<QIcon, kEventIconCount> icons = [] {
        std::array<QIcon, kEventIconCount> a;
        for (int i = 0; i < kEventIconCount; ++i) a[size_t(i)] = QIcon(draw(i));
        return a;
    }();
    return index >= 0 && index < kEventIconCount ? icons[size_t(index)] : icons[kIconBlank];
}

}  // namespace fv
