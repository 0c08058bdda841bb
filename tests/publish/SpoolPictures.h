#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace stillwave::test {

// The pictures the queue tests send: numbered, each of a fixed size, with its number inside.
inline constexpr char kCurrentName[] = "webcam.jpg";
inline constexpr std::size_t kPictureBytes = 2048;
inline constexpr std::size_t kWriterPictureBytes = 1 << 20;  // the killed writer's

inline std::string ArchiveName(int index)
{
    char name[64];
    std::snprintf(name, sizeof name, "archive/2027/01/03/cam-%06d.jpg", index);
    return name;
}

inline int ArchiveIndex(const std::string& name)
{
    int index = -1;
    std::sscanf(name.c_str(), "archive/2027/01/03/cam-%d.jpg", &index);
    return index;
}

inline std::string PictureBytes(int index, std::size_t size = kPictureBytes)
{
    std::string bytes = "picture " + std::to_string(index) + "\n";
    bytes.resize(size, static_cast<char>('a' + index % 26));
    return bytes;
}

}  // namespace stillwave::test
