#pragma once

#include <QImage>
#include <QWidget>

namespace stillwave {

// The picture area of the main window: shows the latest frame centred at its own size (scaled
// down to fit when the window is smaller), dark when there is none.
class VideoArea : public QWidget {
    Q_OBJECT
public:
    explicit VideoArea(QWidget* parent = nullptr);

    void ShowFrame(const QImage& frame);  // shares the image data; repaints
    void Clear();
    const QImage& Frame() const { return frame_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};

}  // namespace stillwave
