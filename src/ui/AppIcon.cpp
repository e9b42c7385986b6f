#include "AppIcon.h"

#include <QPainter>
#include <QPixmap>

// The resources live in a static library: brought in by name, or the linker leaves them out.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace vantrel {

QIcon appIcon(bool paused)
{
    initIconResources();
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(QStringLiteral(":/icons/hicolor/%1x%1/apps/vantrel.png").arg(size));
        if (pixmap.isNull())
            continue;
        if (paused) {
            QPainter p(&pixmap);
            const qreal s = size;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 235));
            p.drawRect(QRectF(s * 0.28, s * 0.3, s * 0.14, s * 0.4));
            p.drawRect(QRectF(s * 0.58, s * 0.3, s * 0.14, s * 0.4));
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace vantrel
