#pragma once

#include "frame/FrameSurface.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QPainter;

namespace stillwave {

class ConfigTree;
class FramePipeline;

// The window that shows the composed picture. It holds the place of the frame pipeline's
// window: while it exists the pipeline composes at its picture size, and its destruction
// releases the captured and composed pictures. The window itself is the picture size times the
// zoom; the picture is scaled to it. Paints through a reused back buffer, so nothing flickers,
// and accepts dropped files for the overlay editor.
class VideoWindow : public QWidget {
    Q_OBJECT
public:
    // Made at (0, 0) with the given picture size, at actual size.
    VideoWindow(FramePipeline& pipeline, const ConfigTree& tree, QSize size, QWidget* parent);
    ~VideoWindow() override;

    // Resizes the picture, the window and the pipeline's pictures with them, shown or not (a
    // hidden widget hears of its new size only when it is shown). `zoom` is the window's size
    // over the picture's: 1 shows every pixel as it is.
    void SetVideoSize(QSize size, double zoom = 1.0);
    QSize PictureSize() const { return pictureSize_; }
    double Zoom() const { return zoom_; }
    // A point of the window in picture coordinates.
    QPoint ToPicture(QPointF windowPoint) const;

    // Draws the overlay editor's marks (selection, hover) over the picture in the back buffer.
    using MarkPainter = std::function<void(QPainter& painter)>;
    void SetMarkPainter(MarkPainter painter) { markPainter_ = std::move(painter); }

    // Renders what the window shows, before the zoom, into a buffer of the picture's size;
    // false when the buffer cannot be made.
    bool RenderInto(FrameSurface& buffer);

Q_SIGNALS:
    void FilesDropped(const QStringList& paths, const QPoint& at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FramePipeline& pipeline_;
    const ConfigTree& tree_;
    QSize pictureSize_;
    double zoom_ = 1.0;
    FrameSurface backBuffer_;
    MarkPainter markPainter_;
};

}  // namespace stillwave
