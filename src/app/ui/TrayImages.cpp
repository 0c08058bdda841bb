#include "app/ui/TrayImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace stillwave {
namespace {

QIcon ApplicationIcon()
{
    QIcon icon;
    for (const char* file : {":/images/stillwave-32.png", ":/images/stillwave-64.png",
                             ":/images/stillwave-256.png"})
        icon.addFile(QString::fromLatin1(file));
    return icon;
}

// A round badge in the lower right quarter: a white upload arrow on green, a white pause mark
// on grey, or a white "!" on red, each with a thin dark rim so it reads on light and dark panels
// alike.
void DrawBadge(QPainter& painter, int size, TrayImage image)
{
    const qreal diameter = size * 0.56;
    const QRectF badge(size - diameter, size - diameter, diameter, diameter);
    painter.setPen(QPen(QColor(20, 20, 20, 200), qMax<qreal>(1.0, size / 32.0)));
    const QColor fill = image == TrayImage::PublishingOn   ? QColor(46, 160, 67)
                        : image == TrayImage::UploadFailed ? QColor(207, 34, 46)
                                                           : QColor(128, 128, 128);
    painter.setBrush(fill);
    painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const QPointF c = badge.center();
    const qreal u = diameter / 10.0;
    if (image == TrayImage::UploadFailed) {
        painter.drawRect(QRectF(c.x() - 0.9 * u, c.y() - 3.6 * u, 1.8 * u, 4.6 * u));
        painter.drawEllipse(QRectF(c.x() - 1.0 * u, c.y() + 1.7 * u, 2.0 * u, 2.0 * u));
    } else if (image == TrayImage::PublishingOn) {
        QPainterPath arrow;
        arrow.moveTo(c.x(), c.y() - 3.6 * u);
        arrow.lineTo(c.x() + 3.0 * u, c.y() - 0.4 * u);
        arrow.lineTo(c.x() + 1.1 * u, c.y() - 0.4 * u);
        arrow.lineTo(c.x() + 1.1 * u, c.y() + 3.4 * u);
        arrow.lineTo(c.x() - 1.1 * u, c.y() + 3.4 * u);
        arrow.lineTo(c.x() - 1.1 * u, c.y() - 0.4 * u);
        arrow.lineTo(c.x() - 3.0 * u, c.y() - 0.4 * u);
        arrow.closeSubpath();
        painter.drawPath(arrow);
    } else {
        painter.drawRect(QRectF(c.x() - 2.4 * u, c.y() - 3.0 * u, 1.7 * u, 6.0 * u));
        painter.drawRect(QRectF(c.x() + 0.7 * u, c.y() - 3.0 * u, 1.7 * u, 6.0 * u));
    }
}

QPixmap BadgedPixmap(const QIcon& base, int size, TrayImage image)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, base.pixmap(size, size));
    DrawBadge(painter, size, image);
    return pixmap;
}

}  // namespace

QIcon TrayIconImage(TrayImage image)
{
    const QIcon base = ApplicationIcon();
    if (image == TrayImage::Application)
        return base;
    QIcon badged;
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        badged.addPixmap(BadgedPixmap(base, size, image));
    return badged;
}

}  // namespace stillwave
