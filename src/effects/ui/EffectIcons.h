#pragma once

#include "effects/EffectCatalogue.h"

#include <QIcon>

namespace stillwave {

// The editor's icons, one list shared by the available and the applied effects: index 0 is a
// category, index t the effect of type t (kFirstEffectType..kLastEffectType). Drawn here at
// 16 x 16 and 32 x 32 pixels; any other index gives an empty icon.
inline constexpr int kCategoryIconIndex = 0;
QIcon EffectIcon(int index);

}  // namespace stillwave
