#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stillwave {

// Picture files are read whole before decoding; anything larger is refused unread.
inline constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t{512} << 20;

// Reads a regular file of at most kMaxPictureFileBytes. On failure `error` holds a short text:
// "File not found", "Access denied", "File too large", "Cannot read file".
bool ReadPictureFile(const std::string& path, std::string& out, std::string& error);

// Writes `bytes` to a new file beside `path` and renames it over `path` once every byte is on
// disk, so the name never shows a partly written picture and a failed save keeps the old file.
// On failure `error` is "Cannot write file".
bool WritePictureFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace stillwave
