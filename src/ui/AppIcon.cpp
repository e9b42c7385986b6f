#include "AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace vantrel {

QIcon appIcon(bool paused)
{
    QIcon icon;
    for (const int size : {16, 22, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(32, 64, 128));
        p.drawRoundedRect(QRectF(s * 0.06, s * 0.16, s * 0.88, s * 0.68), s * 0.08, s * 0.08);
        p.setBrush(QColor(255, 196, 64));
        p.drawEllipse(QRectF(s * 0.58, s * 0.26, s * 0.2, s * 0.2));
        p.setBrush(QColor(96, 176, 96));
        p.drawPolygon(
            QPolygonF{QPointF(s * 0.12, s * 0.78), QPointF(s * 0.4, s * 0.38), QPointF(s * 0.66, s * 0.78)});
        if (paused) {
            p.setBrush(QColor(255, 255, 255, 230));
            p.drawRect(QRectF(s * 0.28, s * 0.3, s * 0.14, s * 0.4));
            p.drawRect(QRectF(s * 0.58, s * 0.3, s * 0.14, s * 0.4));
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace vantrel
