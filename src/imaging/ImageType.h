#pragma once

#include <string>
#include <string_view>

namespace stillwave {

// Picture file types. Files are always typed by their extension.
enum class ImageType { Unknown = 0, Bmp, Jpeg, Png, Ico, Tiff, Tga, Pcx, Wmf, Jp2 };

// The text after the last "." that follows the last "/" or "\"; empty when there is none.
std::string ExtensionOf(std::string_view fileName);

// bmp/dib, jpg/jpeg, png, ico, tif/tiff, tga, pcx, wmf/emf, jp2 (any letter case); anything else,
// "gif" included, is Unknown.
ImageType ImageTypeFromExtension(std::string_view fileName);

}  // namespace stillwave
