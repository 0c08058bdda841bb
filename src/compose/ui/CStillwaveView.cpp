/*
 * Lays out the composed picture in a scrolling view, keeps a video window in step with it and
 * prints it. FitVideo stores the device's format size, and PictureSize, Zoom and PlaceContainer
 * work from that stored value, so a new format shows only after another FitVideo. A resized canvas
 * signals PlaceContainer, which recentres the container and passes the size on to the window.
 * Canvas, container and window are nested widgets.
 */
#include "compose/ui/CStillwaveView.h"

#include "compose/FramePipeline.h"
#include "compose/ui/VideoWindow.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace stillwave {
namespace {

constexpr int kNoDeviceWidth = 320;
constexpr int kNoDeviceHeight = 240;

QRect ToQRect(const Rect& rect)
{
    return QRect(rect.left, rect.top, static_cast<int>(rect.Width()),
                 static_cast<int>(rect.Height()));
}

}  // namespace

Rect FitVideoRect(int viewWidth, int viewHeight, std::optional<QSize> formatSize, double zoom)
{
    const QSize picture = formatSize.value_or(QSize(kNoDeviceWidth, kNoDeviceHeight));
    // Both scaled sides are kept at 1 or more, so a tiny zoom never yields an empty rectangle. For
    // 320 x 240 at zoom 0.5 in a 200 x 120 view the size is 160 x 120, placed at left 100 - 80 =
    // 20 and top 60 - 60 = 0.
    const QSize size = zoom == 1.0 ? picture
                                   : QSize(std::max(1, qRound(picture.width() * zoom)),
                                           std::max(1, qRound(picture.height() * zoom)));
    return Rect::FromOriginAndSize(viewWidth / 2 - size.width() / 2,
                                   viewHeight / 2 - size.height() / 2, size.width(),
                                   size.height());
}

double ZoomToFit(QSize area, QSize picture)
{
    if (picture.isEmpty() || area.isEmpty())
        return 1.0;
    // The smaller ratio wins, so neither side overflows: 320 x 240 in 800 x 480 gives min(2.5,
    // 2.0) = 2.0.
    return std::min(static_cast<double>(area.width()) / picture.width(),
                    static_cast<double>(area.height()) / picture.height());
}

VideoContainer::VideoContainer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("videoContainer"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setCursor(Qt::ArrowCursor);
    setGeometry(0, 0, kNoDeviceWidth, kNoDeviceHeight);
}

VideoCanvas::VideoCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("videoCanvas"));
}

void VideoCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    // A pattern brush paints only its lines, so the solid fill has to come first.
    painter.fillRect(rect(), QBrush(palette().color(QPalette::Highlight), Qt::BDiagPattern));
}

void VideoCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Q_EMIT Resized();
}

CStillwaveView::CStillwaveView(FramePipeline& pipeline, const ConfigTree& tree,
                               FormatSizeSource formatSize, QWidget* parent)
    : QScrollArea(parent),
      pipeline_(pipeline),
      tree_(tree),
      formatSize_(std::move(formatSize)),
      canvas_(new VideoCanvas),
      container_(new VideoContainer(canvas_))
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(160, 120);
    setFrameShape(QFrame::NoFrame);
    // The canvas fills the view and is never smaller than the picture; past that the view
    // scrolls.
    setWidgetResizable(true);
    canvas_->setMinimumSize(kNoDeviceWidth, kNoDeviceHeight);
    setWidget(canvas_);
    connect(canvas_, &VideoCanvas::Resized, this, &CStillwaveView::PlaceContainer);
}

QSize CStillwaveView::PictureSize() const
{
    return format_.value_or(QSize(kNoDeviceWidth, kNoDeviceHeight));
}

void CStillwaveView::FitVideo()
{
    format_ = formatSize_ ? formatSize_() : std::nullopt;
    // Fitted, the picture follows the view, so the canvas may be as small as the view.
    canvas_->setMinimumSize(zoomToFit_ ? QSize(1, 1) : PictureSize());
    // Needed even though Resized leads here too: a new format can leave the canvas size unchanged,
    // and then no resize event arrives.
    PlaceContainer();
    if (!format_ && !window_)
        RecreateVideoWindow();
    if (window_)
        window_->SetVideoSize(PictureSize(), Zoom());
}

void CStillwaveView::SetZoomToFit(bool fit)
{
    if (fit == zoomToFit_)
        return;
    // Set before FitVideo, which reads it for both the canvas minimum and the zoom.
    zoomToFit_ = fit;
    FitVideo();
}

double CStillwaveView::Zoom() const
{
    return zoomToFit_ ? ZoomToFit(canvas_->size(), PictureSize()) : 1.0;
}

void CStillwaveView::PlaceContainer()
{
    const double zoom = Zoom();
    container_->setGeometry(
        ToQRect(FitVideoRect(canvas_->width(), canvas_->height(), format_, zoom)));
    // Runs at every canvas resize, so the window is told only when its picture size, zoom or
    // widget size differs.
    if (window_ && (window_->PictureSize() != PictureSize() || window_->Zoom() != zoom ||
                    window_->size() != container_->size()))
        window_->SetVideoSize(PictureSize(), zoom);
}

VideoWindow* CStillwaveView::RecreateVideoWindow()
{
    // The old window is deleted first, so pointers returned by earlier calls dangle from here on.
    DestroyVideoWindow();
    window_ = new VideoWindow(pipeline_, tree_, PictureSize(), container_);
    PlaceContainer();
    window_->show();
    Q_EMIT VideoWindowCreated(window_);
    // Composed last, when the window is placed and directly connected listeners of
    // VideoWindowCreated have already run.
    pipeline_.Compose(true);
    return window_;
}

void CStillwaveView::DestroyVideoWindow()
{
    delete window_;
    // The other methods test this pointer before using the window, so it must not outlive it.
    window_ = nullptr;
}

bool CStillwaveView::PrintComposed(QPrinter& printer)
{
    const FrameSurface& composed = pipeline_.Composed();
    if (!composed.IsValid())
        return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const Rect place = PrintPlacement(page.width(), page.height(), composed.Width(),
                                      composed.Height());
    if (place.IsEmpty())
        return false;
    // Opening a painter on a printer starts the print job, so both checks come before it and a
    // refused print produces no page.
    QPainter painter(&printer);
    return composed.DrawTo(painter, place);
}

void CStillwaveView::ShowPrintPreview(QPrinter& printer)
{
    Q_EMIT PreviewStarting();
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { PrintComposed(*target); });
    // Blocks here in a nested event loop that still delivers events, hence the signal on either
    // side.
    preview.exec();
    Q_EMIT PreviewEnded();
}

void CStillwaveView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Only the first show fits the video; hiding and showing the view again keeps the window as it
    // was.
    if (!fitted_) {
        fitted_ = true;
        FitVideo();
    }
}

}  // namespace stillwave
