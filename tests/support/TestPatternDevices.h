#pragma once

#include <memory>

#include "capture/DeviceList.h"

namespace stillwave::test {

// A device list without the system's devices: index 0 is the built-in Test Pattern.
std::unique_ptr<DeviceList> TestPatternOnly();

}  // namespace stillwave::test
