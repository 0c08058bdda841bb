#include "imaging/ImageFiles.h"

#include "config/Settings.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"
#include "platform/AsciiCase.h"

#include <array>
#include <iterator>

namespace stillwave {
namespace {

constexpr FileFilter kSaveFilters[] = {
    {"All Images (*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wmf;*.emf;*.jp2)",
     "*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wmf;*.emf;*.jp2"},
    {"Windows Bitmap (*.bmp;*.dib)", "*.bmp;*.dib"},
    {"JPEG (*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
    {"Portable Network Graphic (*.png)", "*.png"},
    {"Icon (*.ico)", "*.ico"},
    {"Tagged Image File (*.tif; *.tiff)", "*.tif;*.tiff"},
    {"Targa (*.tga)", "*.tga"},
    {"PC Paintbrush (*.pcx)", "*.pcx"},
    {"Windows Metafile (*.wmf;*.emf)", "*.wmf;*.emf"},
    {"JPEG 2000 (*.jp2)", "*.jp2"},
    {"All Files (*.*)", nullptr},
};

// The opening dialogs list the same filters, but their first pair names only the types that
// load as pictures everywhere.
constexpr auto kOpenFilters = [] {
    std::array<FileFilter, std::size(kSaveFilters)> filters{};
    filters[0] = {"All Images (*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx)",
                  "*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx"};
    for (std::size_t i = 1; i < filters.size(); ++i)
        filters[i] = kSaveFilters[i];
    return filters;
}();

}  // namespace

std::span<const FileFilter> SaveImageFilters()
{
    return kSaveFilters;
}

std::span<const FileFilter> OpenImageFilters()
{
    return kOpenFilters;
}

std::uint8_t JpegQualityOf(const SettingsReader& settings)
{
    // The catalogue reads a missing or 0 value as 52 and holds the value within 1..100.
    return static_cast<std::uint8_t>(settings.Number(SettingId::JpegQuality));
}

SaveByNameResult SavePictureByName(Picture& picture, const std::string& path)
{
    if (EqualsIgnoringAsciiCase(ExtensionOf(path), "gif"))
        return SaveByNameResult::GifRefused;
    const ImageType type = ImageTypeFromExtension(path);
    if (type == ImageType::Unknown)
        return SaveByNameResult::UnknownType;
    return picture.Save(path, type) ? SaveByNameResult::Saved : SaveByNameResult::Failed;
}

}  // namespace stillwave
