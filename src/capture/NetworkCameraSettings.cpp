#include "capture/NetworkCameraSettings.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "platform/UrlText.h"

namespace stillwave {
namespace {

struct TextKey {
    const char* key;
    std::string NetworkCameraSettings::*field;
};

constexpr TextKey kTextKeys[] = {
    {"Name", &NetworkCameraSettings::name},
    {"Url", &NetworkCameraSettings::url},
    {"UserName", &NetworkCameraSettings::userName},
    {"Password", &NetworkCameraSettings::password},
    {"Transport", &NetworkCameraSettings::transport},
};

// More than anyone adds; a bound on a hand-edited profile.
constexpr int kMostCameras = 99;

}  // namespace

std::string NetworkCameraSettings::GroupName(int number)
{
    return std::string(kGroupPrefix) + std::to_string(number);
}

std::optional<int> NetworkCameraSettings::GroupNumber(std::string_view group)
{
    return NumberedGroup(group, kGroupPrefix);
}

std::optional<NetworkCameraSettings> NetworkCameraSettings::Read(const ConfigTree& tree,
                                                                 int number)
{
    const std::string group = GroupName(number);
    if (number < 1 || !tree.FindGroup(group))
        return std::nullopt;
    NetworkCameraSettings settings;
    settings.number = number;
    for (const TextKey& text : kTextKeys) {
        std::string value;
        if (tree.GetString(group, text.key, value))
            settings.*text.field = std::move(value);
    }
    return settings;
}

std::vector<NetworkCameraSettings> NetworkCameraSettings::ReadAll(const ConfigTree& tree)
{
    std::vector<NetworkCameraSettings> cameras;
    for (int number = 1; number <= kMostCameras; ++number) {
        std::optional<NetworkCameraSettings> camera = Read(tree, number);
        if (!camera)
            break;
        cameras.push_back(std::move(*camera));
    }
    return cameras;
}

bool NetworkCameraSettings::WriteAll(ConfigTree& tree,
                                     const std::vector<NetworkCameraSettings>& cameras)
{
    bool written = true;
    int number = 0;
    for (NetworkCameraSettings camera : cameras) {
        camera.number = ++number;
        written = camera.Write(tree) && written;
    }
    for (int gone = number + 1; gone <= kMostCameras && tree.FindGroup(GroupName(gone)); ++gone)
        tree.DeleteGroup(GroupName(gone));
    return written;
}

bool NetworkCameraSettings::Write(ConfigTree& tree) const
{
    if (number < 1)
        return false;
    ConfigGroup* group = tree.GetGroup(GroupName(number));
    bool written = group != nullptr;
    for (const TextKey& text : kTextKeys)
        written = tree.SetString(group, text.key, (this->*text.field).c_str()) && written;
    return written;
}

std::string NetworkCameraSettings::DisplayName() const
{
    return name.empty() ? SafeUrl() : name;
}

std::string NetworkCameraSettings::SafeUrl() const
{
    return UrlWithoutPassword(url);
}

}  // namespace stillwave
