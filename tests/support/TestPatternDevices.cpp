/*
 * Builds a device list from a callback that returns null whatever its argument.
 */
#include "support/TestPatternDevices.h"

namespace stillwave::test {

std::unique_ptr<DeviceList> TestPatternOnly()
{
    return std::make_unique<DeviceList>([](int) { return std::unique_ptr<CaptureDevice>(); });
}

}  // namespace stillwave::test
