#pragma once

#include "platform/Rect.h"

#include <QScrollArea>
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

// Where the picture's container goes in an area of the given size: centred at the video
// format's size, or at 320 x 240 without one, times `zoom`. An area smaller than the picture
// gives negative offsets.
Rect FitVideoRect(int viewWidth, int viewHeight, std::optional<QSize> formatSize,
                  double zoom = 1.0);

// The zoom that shows a picture whole in an area, its shape kept; 1 for an empty picture.
double ZoomToFit(QSize area, QSize picture);

// The black, plain child that holds the video window, sized like the picture.
class VideoContainer : public QWidget {
    Q_OBJECT
public:
    explicit VideoContainer(QWidget* parent);
};

// The hatched area the picture sits on, never smaller than the picture: the view scrolls it.
class VideoCanvas : public QWidget {
    Q_OBJECT
public:
    explicit VideoCanvas(QWidget* parent = nullptr);

Q_SIGNALS:
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The main window's view: the composed picture in the middle of a hatched background, at its
// own size with scroll bars when the picture is larger than the view, or zoomed to fit the view.
// Owns the container and the video window, and prints the composed picture.
class CStillwaveView : public QScrollArea {
    Q_OBJECT
public:
    // The connected device's video format size; none when disconnected or unreadable.
    using FormatSizeSource = std::function<std::optional<QSize>()>;

    CStillwaveView(FramePipeline& pipeline, const ConfigTree& tree, FormatSizeSource formatSize,
                   QWidget* parent = nullptr);

    // Sizes and centres the container (and the video window); makes the video window when
    // there is no device and none exists.
    void FitVideo();
    // Zoom to fit, or actual size (the start).
    void SetZoomToFit(bool fit);
    bool ZoomsToFit() const { return zoomToFit_; }
    // The window's size over the picture's: 1 at actual size.
    double Zoom() const;
    // The picture's size: at actual size the view shows it whole, without scroll bars, at this
    // size or larger.
    QSize PictureSize() const;
    // A new video window filling the container, composed once at once.
    VideoWindow* RecreateVideoWindow();
    void DestroyVideoWindow();
    VideoWindow* Window() const { return window_; }
    VideoContainer* Container() const { return container_; }

    // Draws the composed picture on the printer's page, as large as fits with its shape kept.
    // Nothing is printed when there is no composed picture.
    bool PrintComposed(QPrinter& printer);
    // The print preview on `printer`; the live picture holds still while it is open
    // (PreviewStarting before, PreviewEnded after it closes).
    void ShowPrintPreview(QPrinter& printer);

Q_SIGNALS:
    void VideoWindowCreated(VideoWindow* window);
    void PreviewStarting();
    void PreviewEnded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Centres the container on the canvas as it is now.
    void PlaceContainer();

    FramePipeline& pipeline_;
    const ConfigTree& tree_;
    FormatSizeSource formatSize_;
    VideoCanvas* canvas_;
    VideoContainer* container_;
    std::optional<QSize> format_;  // as FitVideo last found it
    VideoWindow* window_ = nullptr;
    bool fitted_ = false;
    bool zoomToFit_ = false;
};

}  // namespace stillwave
