#pragma once

#include "net/Dialogue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace stillwave {

class ConfigTree;

// One added place pictures are published to, as the profile keeps it: group "Destination N".
// The FTP server of "Settings" is not one of these; it keeps its own keys.
struct DestinationSettings {
    static constexpr std::string_view kGroupPrefix = "Destination ";
    static constexpr std::string_view kKinds[] = {"sftp", "webdav", "post", "s3"};

    // An entry of the group: "Enabled" and "Timelapse" are numbers (0 or 1), the others texts.
    struct Key {
        std::string_view name;
        bool number;
        bool secret;  // "Password": never logged or shown
    };
    static std::span<const Key> Keys();

    int number = 0;           // N of the group name, from 1
    bool enabled = false;     // "Enabled"
    std::string kind;         // "Kind": "sftp", "webdav", "post" or "s3"
    std::string url;          // "Url"
    std::string userName;     // "UserName" (S3: the access key)
    std::string password;     // "Password" (S3: the secret key); never logged or shown
    std::string keyFile;      // "KeyFile": an SFTP private key
    std::string region;       // "Region": S3
    std::string currentName;  // "CurrentName": empty means "ImageFileName"
    std::string archiveName;  // "ArchiveName": a strftime pattern; empty means no archive copy
    std::string cacheControl; // "CacheControl": sent with S3 (and WebDAV) puts
    bool timelapse = false;   // "Timelapse": the daily timelapse video goes here too

    static std::string GroupName(int number);
    // N of a group named "Destination N" (in any letter case; N from 1, no leading zero).
    static std::optional<int> GroupNumber(std::string_view group);
    // The destination of group "Destination <number>"; none when the group is missing.
    static std::optional<DestinationSettings> Read(const ConfigTree& tree, int number);
    bool Write(ConfigTree& tree) const;
    // The URL as it may be logged or shown: any password in it removed.
    std::string SafeUrl() const;

    bool operator==(const DestinationSettings&) const = default;
};

// A connection to one destination, used from one thread (the destination's own queue worker):
// every call blocks until the server has answered, within deadlines, so a server that goes quiet
// ends the call with Failed and a reason, never a hang. Abandon, from any thread, ends a call in
// progress as soon as it can with Abandoned.
class Destination {
public:
    virtual ~Destination() = default;

    // Connects and logs in (a protocol without sessions may only check the settings).
    virtual JobResult Open() = 0;
    // Puts `bytes` under `remoteName`: '/'-separated, relative to the destination's folder, its
    // folders made as deep as it needs. Where the protocol allows, the bytes go to a temporary
    // name first and only a complete upload takes the final name, so a reader never sees part
    // of a picture. Done only when the server has confirmed the whole picture.
    virtual JobResult Put(std::string_view remoteName, std::string_view bytes) = 0;
    virtual void Close() = 0;
    virtual void Abandon() = 0;

    // For the log and the status pane: the kind and the URL without any password.
    virtual std::string Describe() const = 0;
};

}  // namespace stillwave
