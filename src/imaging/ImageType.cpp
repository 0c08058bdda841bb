#include "imaging/ImageType.h"

#include <array>

#include "platform/AsciiCase.h"

namespace stillwave {

namespace {

struct ExtensionType {
    std::string_view extension;  // lower case
    ImageType type;
};

constexpr std::array<ExtensionType, 13> kExtensions = {{
    {"bmp", ImageType::Bmp},
    {"dib", ImageType::Bmp},
    {"jpg", ImageType::Jpeg},
    {"jpeg", ImageType::Jpeg},
    {"png", ImageType::Png},
    {"ico", ImageType::Ico},
    {"tif", ImageType::Tiff},
    {"tiff", ImageType::Tiff},
    {"tga", ImageType::Tga},
    {"pcx", ImageType::Pcx},
    {"wmf", ImageType::Wmf},
    {"emf", ImageType::Wmf},
    {"jp2", ImageType::Jp2},
}};

}  // namespace

std::string ExtensionOf(std::string_view fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart)
        return {};
    return std::string(fileName.substr(dot + 1));
}

ImageType ImageTypeFromExtension(std::string_view fileName)
{
    const std::string extension = ExtensionOf(fileName);
    for (const ExtensionType& entry : kExtensions) {
        // ASCII case only: the process locale must not change which file types exist.
        if (EqualsIgnoringAsciiCase(extension, entry.extension))
            return entry.type;
    }
    return ImageType::Unknown;
}

}  // namespace stillwave
