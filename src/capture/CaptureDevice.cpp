#include "capture/CaptureDevice.h"

namespace stillwave {

CaptureDevice::~CaptureDevice() = default;

void CaptureDevice::ReportError(int id, const std::string& text) const
{
    if (errorSink_)
        errorSink_(id, text);
}

bool CaptureDevice::Reopen()
{
    Close();
    return Open();
}

}  // namespace stillwave
