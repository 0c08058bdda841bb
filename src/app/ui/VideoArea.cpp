#include "app/ui/VideoArea.h"

#include <QPainter>

namespace stillwave {

VideoArea::VideoArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("videoArea"));
    setMinimumSize(160, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoArea::ShowFrame(const QImage& frame)
{
    frame_ = frame;
    update();
}

void VideoArea::Clear()
{
    frame_ = QImage();
    update();
}

QSize VideoArea::sizeHint() const
{
    return frame_.isNull() ? QSize(320, 240) : frame_.size();
}

void VideoArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(32, 32, 32));
    if (frame_.isNull()) {
        painter.setPen(QColor(160, 160, 160));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No video"));
        return;
    }
    QSize size = frame_.size();
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, size != frame_.size());
    painter.drawImage(target, frame_);
}

}  // namespace stillwave
