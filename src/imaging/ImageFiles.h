#pragma once

#include <cstdint>
#include <span>

namespace stillwave {

class SettingsReader;

// One pair of a file dialog's filter list: the text shown and the patterns it stands for.
struct FileFilter {
    const char* description;
    const char* patterns;  // "*.bmp;*.dib"; nullptr for "All Files (*.*)"
};

// Filters of the dialogs that save pictures ("Save Image As", "Save Screen Shot As") and of the
// "Image File" dialogs that open them, in the order shown.
std::span<const FileFilter> SaveImageFilters();
std::span<const FileFilter> OpenImageFilters();
inline constexpr char kDefaultImageExtension[] = "jpg";

// The JPEG quality byte to encode with: "JpegQuality", 52 when missing or 0, at most 255.
std::uint8_t JpegQualityOf(const SettingsReader& settings);

}  // namespace stillwave
