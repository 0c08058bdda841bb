#pragma once

#include <QImage>

namespace stillwave::bench {

// A camera-like frame: gradients in every channel with sensor-like noise, so it compresses like
// a webcam picture, unlike a flat or synthetic pattern. The same for every call.
QImage CameraFrame(int width, int height);

}  // namespace stillwave::bench
