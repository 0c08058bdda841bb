#include "compose/ui/VideoWindow.h"

#include "compose/ChromaKey.h"
#include "compose/FramePipeline.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace stillwave {
namespace {

QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

}  // namespace

VideoWindow::VideoWindow(FramePipeline& pipeline, const ConfigTree& tree, QSize size,
                         QWidget* parent)
    : QWidget(parent), pipeline_(pipeline), tree_(tree)
{
    // Every pixel is painted from the back buffer: no background erase, no system double
    // buffer on top of ours.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setAcceptDrops(true);
    setObjectName(QStringLiteral("videoWindow"));
    pictureSize_ = size;
    setGeometry(0, 0, size.width(), size.height());
    pipeline_.WindowCreated(size.width(), size.height());
}

void VideoWindow::SetVideoSize(QSize size, double zoom)
{
    pictureSize_ = size;
    zoom_ = zoom > 0 ? zoom : 1.0;
    const QSize shown(std::max(1, qRound(size.width() * zoom_)),
                      std::max(1, qRound(size.height() * zoom_)));
    setGeometry(0, 0, shown.width(), shown.height());
    pipeline_.WindowResized(size.width(), size.height());
    update();
}

QPoint VideoWindow::ToPicture(QPointF windowPoint) const
{
    return QPoint(static_cast<int>(std::floor(windowPoint.x() / zoom_)),
                  static_cast<int>(std::floor(windowPoint.y() / zoom_)));
}

VideoWindow::~VideoWindow()
{
    pipeline_.WindowDestroyed();
}

void VideoWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window's own size is the zoomed one; the pipeline composes at the picture's.
    if (zoom_ == 1.0)
        pictureSize_ = size();
    pipeline_.WindowResized(pictureSize_.width(), pictureSize_.height());
}

bool VideoWindow::RenderInto(FrameSurface& buffer)
{
    const Rect client{0, 0, pictureSize_.width(), pictureSize_.height()};
    if (!buffer.EnsureSize(nullptr, client))
        return false;
    const FrameSurface& composed = pipeline_.Composed();
    if (composed.IsValid()) {
        composed.DrawTo(buffer, Rect{0, 0, composed.Width(), composed.Height()});
    } else {
        QPainter(&buffer.Image()).fillRect(QRect(QPoint(0, 0), pictureSize_),
                                           QColor(kNoPictureGrey));
        const ChromaKeySettings keying = ChromaKeySettings::Read(SettingsReader(tree_));
        if (keying.backgroundEnabled && !keying.backgroundImage.empty())
            pipeline_.Keyer().DrawBackgroundPicture(buffer, client, keying.backgroundImage);
    }
    if (markPainter_) {
        QPainter painter(&buffer.Image());
        markPainter_(painter);
    }
    return true;
}

void VideoWindow::paintEvent(QPaintEvent*)
{
    QPainter window(this);
    if (RenderInto(backBuffer_)) {
        if (zoom_ == 1.0) {
            window.drawImage(QPoint(0, 0), backBuffer_.Image());
            return;
        }
        window.setRenderHint(QPainter::SmoothPixmapTransform, true);
        window.drawImage(rect(), backBuffer_.Image());
        return;
    }
    // No buffer: straight onto the window, flicker and all.
    const FrameSurface& composed = pipeline_.Composed();
    if (composed.IsValid())
        composed.DrawTo(window, Rect{0, 0, composed.Width(), composed.Height()});
    else
        window.fillRect(rect(), QColor(kNoPictureGrey));
    if (markPainter_)
        markPainter_(window);
}

void VideoWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void VideoWindow::dropEvent(QDropEvent* event)
{
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    Q_EMIT FilesDropped(files, ToPicture(event->position()));
}

}  // namespace stillwave
