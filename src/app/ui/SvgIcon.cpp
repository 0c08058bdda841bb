#include "app/ui/SvgIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>

namespace stillwave {
namespace {

class SvgIconEngine final : public QIconEngine {
public:
    explicit SvgIconEngine(QString path)
        : path_(std::move(path)), renderer_(std::make_shared<QSvgRenderer>(path_))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }

    // Qt asks for the size in device pixels when the ratio is above 1.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        if (!renderer_->isValid() || size.isEmpty())
            return QPixmap();
        const QString key = QStringLiteral("stillwave-svg:%1:%2x%3:%4")
                                .arg(path_)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(static_cast<int>(mode));
        QPixmap picture;
        if (QPixmapCache::find(key, &picture))
            return picture;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer_->render(&painter, Fitted(size));
        }
        picture = QPixmap::fromImage(image);
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, picture, &option);
            if (!styled.isNull())
                picture = styled;
        }
        QPixmapCache::insert(key, picture);
        return picture;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new SvgIconEngine(*this); }
    QString key() const override { return QStringLiteral("stillwave-svg"); }
    bool isNull() override { return !renderer_->isValid(); }

private:
    // The drawing keeps its shape, centred in the size asked for.
    QRectF Fitted(const QSize& size) const
    {
        QSizeF shape = renderer_->viewBoxF().size();
        if (shape.isEmpty())
            shape = QSizeF(size);
        shape.scale(QSizeF(size), Qt::KeepAspectRatio);
        return QRectF(QPointF((size.width() - shape.width()) / 2.0,
                              (size.height() - shape.height()) / 2.0),
                      shape);
    }

    QString path_;
    std::shared_ptr<QSvgRenderer> renderer_;  // shared by the copies Qt makes of an icon
};

}  // namespace

QIcon SvgIcon(const QString& path)
{
    return QIcon(new SvgIconEngine(path));
}

}  // namespace stillwave
