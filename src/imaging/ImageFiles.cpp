#include "imaging/ImageFiles.h"

#include "config/Settings.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"
#include "platform/AsciiCase.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace stillwave {
namespace {

// One pair per picture type, in the order shown; the metafile types load but never save.
struct TypeFilter {
    FileFilter filter;
    bool savable;
};

constexpr TypeFilter kTypeFilters[] = {
    {{"Windows Bitmap (*.bmp;*.dib)", "*.bmp;*.dib"}, true},
    {{"JPEG (*.jpg;*.jpeg)", "*.jpg;*.jpeg"}, true},
    {{"Portable Network Graphic (*.png)", "*.png"}, true},
    {{"Icon (*.ico)", "*.ico"}, true},
    {{"Tagged Image File (*.tif; *.tiff)", "*.tif;*.tiff"}, true},
    {{"Targa (*.tga)", "*.tga"}, true},
    {{"PC Paintbrush (*.pcx)", "*.pcx"}, true},
    {{"Windows Metafile (*.wmf;*.emf)", "*.wmf;*.emf"}, false},
    {{"JPEG 2000 (*.jp2)", "*.jp2"}, true},
};
constexpr FileFilter kAllFiles = {"All Files (*.*)", nullptr};

constexpr std::size_t CountSavable()
{
    std::size_t count = 0;
    for (const TypeFilter& type : kTypeFilters)
        count += type.savable ? 1 : 0;
    return count;
}

// "All Images", the types (only those that can be written when saving), "All Files".
template <std::size_t N>
constexpr std::array<FileFilter, N + 2> FilterList(FileFilter allImages, bool saving)
{
    std::array<FileFilter, N + 2> filters{};
    std::size_t next = 0;
    filters[next++] = allImages;
    for (const TypeFilter& type : kTypeFilters)
        if (type.savable || !saving)
            filters[next++] = type.filter;
    filters[next] = kAllFiles;
    return filters;
}

// Saving offers only what can be written: a metafile type would be refused after the name was
// chosen.
constexpr auto kSaveFilters = FilterList<CountSavable()>(
    {"All Images (*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.jp2)",
     "*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.jp2"},
    true);

// The opening dialogs list every type, but their first pair names only the types that load as
// pictures everywhere.
constexpr auto kOpenFilters = FilterList<std::size(kTypeFilters)>(
    {"All Images (*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx)",
     "*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx"},
    false);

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
