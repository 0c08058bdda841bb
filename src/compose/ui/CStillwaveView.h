#pragma once

#include "platform/Rect.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QPrinter;

namespace stillwave {

class ConfigTree;
class FramePipeline;
class VideoWindow;

// Where the picture's container goes in a view of the given size: centred at the video
// format's size, or at 320 x 240 without one. A view smaller than the picture gives negative
// offsets; the picture is then cut at the view's edges.
Rect FitVideoRect(int viewWidth, int viewHeight, std::optional<QSize> formatSize);

// The black, plain child that holds the video window, sized like the picture.
class VideoContainer : public QWidget {
    Q_OBJECT
public:
    explicit VideoContainer(QWidget* parent);
};

// The main window's view: the composed picture at its own size in the middle of a hatched
// background. Owns the container and the video window, and prints the composed picture.
class CStillwaveView : public QWidget {
    Q_OBJECT
public:
    // The connected device's video format size; none when disconnected or unreadable.
    using FormatSizeSource = std::function<std::optional<QSize>()>;

    CStillwaveView(FramePipeline& pipeline, const ConfigTree& tree, FormatSizeSource formatSize,
                   QWidget* parent = nullptr);

    // Sizes and centres the container (and the video window); makes the video window when
    // there is no device and none exists.
    void FitVideo();
    // A new video window filling the container, composed once at once.
    VideoWindow* RecreateVideoWindow();
    void DestroyVideoWindow();
    VideoWindow* Window() const { return window_; }
    VideoContainer* Container() const { return container_; }

    // Draws the composed picture on the printer's page, as large as fits with its shape kept.
    // Nothing is printed when there is no composed picture.
    bool PrintComposed(QPrinter& printer);
    // The print preview; the preview mode is turned off first (PreviewStarting).
    void ShowPrintPreview();

Q_SIGNALS:
    void VideoWindowCreated(VideoWindow* window);
    void PreviewStarting();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    FramePipeline& pipeline_;
    const ConfigTree& tree_;
    FormatSizeSource formatSize_;
    VideoContainer* container_;
    VideoWindow* window_ = nullptr;
    bool fitted_ = false;
};

}  // namespace stillwave
