#include "compose/FramePipeline.h"

#include "platform/TickCount.h"
#include "compose/MotionDetector.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "platform/TickSpan.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace stillwave {
FramePipeline::FramePipeline(const ConfigTree& tree, FrameSurface& captured,
                             MotionDetector& motion, Hooks hooks)
    : tree_(tree), captured_(captured), motion_(motion), hooks_(std::move(hooks))
{
}

void FramePipeline::SetHooks(Hooks hooks)
{
    hooks_ = std::move(hooks);
}

void FramePipeline::SetOverlays(OverlaySet* overlays, OverlayDrawContext context)
{
    overlays_ = overlays;
    overlayContext_ = std::move(context);
}

void FramePipeline::WindowCreated(std::int32_t width, std::int32_t height)
{
    hasWindow_ = true;
    client_ = Rect{0, 0, width, height};
}

void FramePipeline::WindowResized(std::int32_t width, std::int32_t height)
{
    client_ = Rect{0, 0, width, height};
}

void FramePipeline::WindowDestroyed()
{
    hasWindow_ = false;
    drewFrame_ = false;
    // The captured frame stays: the capture session draws into it and releases it itself on
    // disconnect, and a window re-made after a format change must not cut off its frames.
    std::lock_guard lock(composedMutex_);
    composed_.Release();
}

void FramePipeline::SetWindowlessSize(std::int32_t width, std::int32_t height)
{
    windowless_ = width > 0 && height > 0 ? Rect{0, 0, width, height} : Rect{};
}

std::uint32_t FramePipeline::Now() const
{
    return hooks_.tick ? hooks_.tick() : TickCountMs();
}

void FramePipeline::OnFrameArrived(std::uint32_t)
{
    ApplyFrameChain();
    Compose(false);
}

void FramePipeline::ApplyFrameChain()
{
    if (!captured_.IsValid() || liveChain_.IsEmpty())
        return;
    // The chain's own copy: the captured surface is drawn on below, and the copy's buffer is
    // reused from frame to frame.
    const QImage& image = liveChain_.ApplyToCopy(captured_.Image());
    if (image.isNull())
        return;
    QPainter painter(&captured_.Image());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect target(0, 0, captured_.Width(), captured_.Height());
    if (image.size() == target.size()) {
        painter.drawImage(QPoint(0, 0), image);
    } else {
        // An effect that changed the size (rotate, crop) is scaled back to fit the frame.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }
}

bool FramePipeline::DueNow(std::uint32_t now, std::uint32_t seconds, MotionDue* due)
{
    // A changed spacing takes effect at once: the next motion is due.
    if (seconds != due->seconds) {
        due->seconds = seconds;
        due->counted = false;
    }
    // Due once the whole spacing lies behind the last motion that counted.
    if (due->counted && !TickSpanPassed(now, due->lastTick, seconds * 1000u))
        return false;
    due->counted = true;
    due->lastTick = now;
    return true;
}

bool FramePipeline::RunMotion(bool* seen, bool* uploadDue, bool* emailDue)
{
    const SettingsReader settings(tree_);
    if (!motion_.DetectMotion(&captured_, captured_.Rectangle()))
        return false;
    *seen = true;
    const std::uint32_t now = Now();
    const bool upload = settings.Switch(SettingId::MotionUploadEnabled);
    const bool email = settings.Switch(SettingId::MotionEmailEnabled);
    bool recompose = !upload && !email;
    if (upload && DueNow(now, settings.Number(SettingId::Interval), &uploadDue_))
        recompose = *uploadDue = true;
    if (email && DueNow(now, settings.MotionEmailSpacingSeconds(), &emailDue_))
        recompose = *emailDue = true;
    return recompose;
}

void FramePipeline::DrawFrame(const Rect& rect)
{
    const SettingsReader settings(tree_);
    const ChromaKeySettings keying = ChromaKeySettings::Read(settings);
    const bool background = keying.backgroundEnabled && !keying.backgroundImage.empty();
    if (!background)
        chromaKey_.BackgroundNotWanted();
    bool drew = false;
    if (captured_.IsValid()) {
        if (keying.enabled)
            drew = chromaKey_.ComposeKeyed(captured_, composed_, rect, keying);
        if (!drew)
            drew = captured_.DrawTo(composed_, rect);
    }
    drewFrame_ = drew;
    if (drew)
        return;
    // The grey goes underneath, so a picture that cannot be drawn leaves no stale frame.
    QPainter(&composed_.Image()).fillRect(0, 0, composed_.Width(), composed_.Height(),
                                          QColor(kNoPictureGrey));
    if (background)
        chromaKey_.DrawBackgroundPicture(composed_, rect, keying.backgroundImage);
}

void FramePipeline::DrawSignalMark(const Rect& rect)
{
    const std::string mark = hooks_.signalMark ? hooks_.signalMark() : std::string();
    if (mark.empty())
        return;
    // Over everything, overlays included, and large enough to read on a small published
    // picture: a stale picture must never pass for a live one.
    QPainter painter(&composed_.Image());
    const int height = static_cast<int>(rect.Height());
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(std::max(12, height / 16));
    painter.setFont(font);
    const QString text = QString::fromStdString(mark);
    const QRect band(rect.left, rect.top + height - font.pixelSize() * 2,
                     static_cast<int>(rect.Width()), font.pixelSize() * 2);
    painter.fillRect(band, QColor(160, 0, 0));
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, text);
}

bool FramePipeline::Compose(bool force)
{
    if (!hasWindow_ && windowless_.IsEmpty())
        return false;
    const Rect client = hasWindow_ ? client_ : windowless_;
    if (!composed_.IsValid())
        drewFrame_ = false;

    const SettingsReader settings(tree_);
    bool recompose = settings.PreviewRecomposesEveryFrame();
    bool uploadDue = false;
    bool emailDue = false;
    bool motionSeen = false;
    if (settings.Switch(SettingId::MotionEnabled) && captured_.IsValid()) {
        recompose = RunMotion(&motionSeen, &uploadDue, &emailDue) || recompose;
        if (!force && !recompose && composed_.IsValid() && drewFrame_) {
            if (motionSeen && hooks_.motionSeen)
                hooks_.motionSeen();
            return true;
        }
    } else {
        motion_.ResetMotion();
    }

    {
        std::lock_guard lock(composedMutex_);
        if (!composed_.EnsureSize(nullptr, client))
            return false;
        if (hooks_.isConnected && !hooks_.isConnected())
            captured_.Release();
        DrawFrame(client);
        if (overlays_)
            // Edit marks (outlines of what cannot be seen) are for someone editing in the
            // window; a picture composed without one is only ever published.
            DrawOverlay(*overlays_, composed_, client, hasWindow_, overlayContext_);
        DrawSignalMark(client);
    }
    if (hooks_.repaint)
        hooks_.repaint();
    if (uploadDue && hooks_.publishNow)
        hooks_.publishNow();
    if (emailDue && hooks_.sendNow)
        hooks_.sendNow();
    if (motionSeen && hooks_.motionSeen)
        hooks_.motionSeen();
    return true;
}

QImage FramePipeline::ComposedCopy() const
{
    std::lock_guard lock(composedMutex_);
    return composed_.IsValid() ? composed_.Image().copy() : QImage();
}

bool FramePipeline::CopyComposed(FrameSurface& target) const
{
    std::lock_guard lock(composedMutex_);
    if (!composed_.IsValid())
        return false;
    const Rect rect{0, 0, composed_.Width(), composed_.Height()};
    return target.EnsureSize(nullptr, rect) && target.CopyFromImage(composed_.Image(), nullptr);
}

Rect PrintPlacement(std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t pictureWidth,
                    std::int32_t pictureHeight)
{
    if (pageWidth <= 0 || pageHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    // Fitting the width first; when that makes the picture taller than the page, fit the height.
    const std::int64_t heightAtPageWidth = std::int64_t{pictureHeight} * pageWidth / pictureWidth;
    if (heightAtPageWidth > pageHeight) {
        const auto width =
            static_cast<std::int32_t>(std::int64_t{pictureWidth} * pageHeight / pictureHeight);
        return Rect::FromOriginAndSize((pageWidth - width) / 2, 0, width, pageHeight);
    }
    const auto height = static_cast<std::int32_t>(heightAtPageWidth);
    return Rect::FromOriginAndSize(0, (pageHeight - height) / 2, pageWidth, height);
}

}  // namespace stillwave
