#include "app/TipOfTheDay.h"

namespace stillwave {
namespace {

constexpr std::string_view kTips =
    "You can drag and drop images directly onto the Video Window.\r\n"
    "You can change the format of the uploaded image by changing the extension.  Supported types "
    "are bmp, jpg, png, ico, tif, tga, pcx and jp2.\r\n"
    "You can enable and disable FTP uploading by right clicking on the icon in the system tray.\r\n"
    "You can convert an image into a watermark by adjusting its translucency value.\r\n"
    "You can insert your desktop capture by choosing to save it to disk, inserting that file in "
    "the image, and choosing 'Refresh image on publishing'.\r\n"
    "When the combo box is highlighted on the Image Properties page, You can use the up and down "
    "cursor keys to scroll through images in the same directory.\r\n"
    "You can save your overlays to a file and load them again later. Click on File, Save "
    "Overlay.\r\n"
    "The HTML publisher can save you from having to code HTML pages.  It will generate HTML pages "
    "automatically and upload them to your site.\r\n"
    "You can right click an overlay element to edit its properties.\r\n"
    "You can save screen shots to disk.  Click Screen Shot Settings on the Uploading Settings "
    "page.\r\n"
    "You can make text translucent by selecting the background properties and adjusting the "
    "translucency value.\r\n"
    "You can make jpegs transparent by setting the transparency flag, then adjust the negative and "
    "positive key values until the transparent color disappears.\r\n"
    "You can make image uploads faster by not saving them to disk.\r\n"
    "You can let the application run from the system tray by simply minimizing it.\r\n"
    "You can set Stillwave to start each time you log in to your desktop.  See the General page "
    "in the Settings dialog box.\r\n"
    "Orvello Stillwave automatically reconnects video drivers and sets uploading status on "
    "startup.\r\n"
    "You can make your own schemes and have the HTML Publisher upload them.  See the help file for "
    "more details.\r\n"
    "Orvello supports passive and non-passive FTP.  If you are behind a firewall, you should use "
    "passive FTP.\r\n"
    "Multiple backgrounds are provided for your HTML pages.  Use the HTML publisher to publish "
    "them automatically.\r\n";

bool IsVisible(unsigned char byte)
{
    return byte >= 0x21 && byte <= 0x7E;
}

bool IsPrintable(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}

}  // namespace

std::string_view BuiltInTips()
{
    return kTips;
}

TipCursor::TipCursor(std::string_view text, long long storedOffset) : text_(text)
{
    if (storedOffset > 0 && static_cast<unsigned long long>(storedOffset) < text_.size())
        offset_ = static_cast<std::size_t>(storedOffset);
}

std::string TipCursor::Next()
{
    const auto at = [this](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
    while (offset_ < text_.size() && at(offset_) != 0 && !IsVisible(at(offset_)))
        ++offset_;
    if (offset_ >= text_.size() || at(offset_) == 0) {
        offset_ = 0;
        while (offset_ < text_.size() && at(offset_) != 0 && !IsVisible(at(offset_)))
            ++offset_;
    }
    std::string tip;
    while (offset_ < text_.size()) {
        const unsigned char byte = at(offset_);
        if (byte == 0 || byte == '\r' || byte == '\n')
            break;
        if (IsPrintable(byte) && tip.size() < kMaxTipLength)
            tip.push_back(static_cast<char>(byte));
        ++offset_;
    }
    return tip;
}

}  // namespace stillwave
