#pragma once

#include "overlay/OverlayElement.h"

#include <QCursor>

#include <optional>

namespace stillwave {

// The cursor shown in the video view while a kind of element is armed for placing: cross hairs
// whose centre is the click point, with a small badge of the kind beside them. Kinds that cannot
// be placed (none, unknown values) have no cursor of their own.
std::optional<QCursor> CursorFor(ElementType kind);

}  // namespace stillwave
