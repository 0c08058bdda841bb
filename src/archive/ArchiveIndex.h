#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace stillwave {

// The archive's own pictures as the program knows them, oldest first, with their total size:
// found once by a scan at start and kept up as pictures are written and deleted, so retention
// never has to list the folder again.
class ArchiveIndex {
public:
    struct Picture {
        std::time_t taken = 0;
        std::string name;
        std::uint64_t bytes = 0;
        bool operator<(const Picture& other) const
        {
            return taken != other.taken ? taken < other.taken : name < other.name;
        }
    };

    // A picture written (again) under `name`: one written over replaces its entry.
    void Add(std::time_t taken, const std::string& name, std::uint64_t bytes);
    void Remove(const std::string& name);

    const Picture* Oldest() const { return pictures_.empty() ? nullptr : &*pictures_.begin(); }
    std::size_t Count() const { return pictures_.size(); }
    std::uint64_t TotalBytes() const { return totalBytes_; }
    // The pictures taken in [from, to), oldest first.
    std::vector<Picture> Between(std::time_t from, std::time_t to) const;

private:
    std::set<Picture> pictures_;
    std::unordered_map<std::string, std::set<Picture>::iterator> byName_;
    std::uint64_t totalBytes_ = 0;
};

}  // namespace stillwave
