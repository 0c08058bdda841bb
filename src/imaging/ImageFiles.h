#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace stillwave {

class Picture;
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

// The JPEG quality to encode with, 1..100: "JpegQuality", 52 when missing or 0, 100 for any
// value above 100.
std::uint8_t JpegQualityOf(const SettingsReader& settings);

// Writing a picture in the type its file name's extension names. GIF is refused (the program
// writes no LZW), and a name without a known extension is refused before anything is touched.
enum class SaveByNameResult { Saved, GifRefused, UnknownType, Failed };
inline constexpr char kGifRefusedTitle[] = "Unsupported Image Type";
inline constexpr char kGifRefusedText[] = "GIF/LZW not supported due to Unisys patent enforcement";
inline constexpr char kUnknownTypeTitle[] = "Unknown Image Type";
inline constexpr char kUnknownTypeText[] = "Unrecognized file extention";
// Failed: the picture's LastError() says why.
SaveByNameResult SavePictureByName(Picture& picture, const std::string& path);

}  // namespace stillwave
