#include "log/LogFile.h"

namespace stillwave {

LogFile::~LogFile()
{
    Close();
}

bool LogFile::Open(const std::string& path)
{
    Close();
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

void LogFile::Truncate()
{
    if (!file_)
        return;
    std::fclose(file_);
    file_ = std::fopen(path_.c_str(), "wb");
}

void LogFile::Append(std::string_view bytes)
{
    if (!file_)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
}

void LogFile::Close()
{
    if (!file_)
        return;
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace stillwave
