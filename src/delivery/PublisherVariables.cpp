#include "delivery/PublisherVariables.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "platform/AsciiCase.h"

#include <array>
#include <cstdio>

namespace stillwave {
namespace {

constexpr std::uint32_t kDefaultImageWidth = 320;
constexpr std::uint32_t kDefaultImageHeight = 240;

struct DefaultVariable {
    const char* name;
    const char* value;
};

constexpr std::array<DefaultVariable, 7> kDefaults = {{
    {"Title", "Webcam"},
    {"Caption", "Webcam"},
    {"Background_Color", "#FFFFFF"},
    {"Text_Color", "#000000"},
    {"Link_Color", "#0000FF"},
    {"VisitedLink_Color", "#000080"},
    {"ActiveLink_Color", "#A00000"},
}};

constexpr std::array<std::string_view, 5> kFixed = {"Refresh_Interval", "Title", "Caption",
                                                    "Background_Color", "Text_Color"};

void LoadSaved(const ConfigTree& tree, NamedValueList& variables)
{
    tree.ForEachGroup([&](const ConfigGroup& group) {
        if (!EqualsIgnoringAsciiCase(group.name, kHtmlVariablesGroup))
            return;
        for (const ConfigEntry& entry : group.entries) {
            if (entry.kind == static_cast<std::uint32_t>(ValueKind::Number) && entry.block.empty()) {
                variables.SetNumber(entry.name, entry.number);
            } else if (entry.kind == static_cast<std::uint32_t>(ValueKind::String)) {
                // Read as every text setting is: at most 1023 bytes, up to a zero byte.
                std::string_view text(entry.block.c_str());
                variables.SetText(entry.name, text.substr(0, kMaxVariableValueLength));
            }
        }
    });
}

void SetDecimal(NamedValueList& variables, std::string_view name, std::uint32_t value)
{
    variables.SetText(name, std::to_string(value));
}

std::uint32_t ReadPair(std::string_view pair)
{
    std::uint32_t value = 0;
    for (char c : pair) {
        const int digit = AsciiHexValue(c);
        if (digit >= 0)
            value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

}  // namespace

NamedValueList LoadPublisherVariables(const ConfigTree& tree, VideoSize video)
{
    NamedValueList variables;
    LoadSaved(tree, variables);

    const SettingsReader settings(tree);
    variables.SetNumber("Refresh_Interval", settings.Number(SettingId::Interval));
    for (const DefaultVariable& variable : kDefaults) {
        if (!variables.Find(variable.name))
            variables.SetText(variable.name, variable.value);
    }
    if (settings.Switch(SettingId::HTMLEnableBckGrndImage) &&
        settings.Has(SettingId::HTMLBckGrndImage)) {
        const std::string path = settings.Text(SettingId::HTMLBckGrndImage);
        variables.SetText("Background_Image", FileNameOf(path));
    }
    if (settings.Has(SettingId::ImageFileName))
        variables.SetText("Image_File", settings.Text(SettingId::ImageFileName));
    if (settings.Has(SettingId::ScreenShotFileName))
        variables.SetText("ScreenShot_File", settings.Text(SettingId::ScreenShotFileName));

    const std::uint32_t width = video.width != 0 ? video.width : kDefaultImageWidth;
    const std::uint32_t height = video.height != 0 ? video.height : kDefaultImageHeight;
    SetDecimal(variables, "Image_Width", width);
    SetDecimal(variables, "Window_Width", width + 40);
    SetDecimal(variables, "DualWindow_Width", 2 * width + 60);
    SetDecimal(variables, "Image_Height", height);
    SetDecimal(variables, "Window_Height", height + 100);
    SetDecimal(variables, "DualWindow_Height", 2 * height + 120);
    return variables;
}

bool SavePublisherVariables(ConfigTree& tree, const NamedValueList& variables)
{
    tree.DeleteGroup(kHtmlVariablesGroup);
    ConfigGroup* group = tree.GetGroup(kHtmlVariablesGroup);
    bool saved = group != nullptr;
    for (const NamedValueList::Entry& entry : variables.Entries())
        saved = saved && tree.SetString(group, entry.name, entry.ValueText().c_str());
    return saved;
}

bool IsFixedVariable(std::string_view name)
{
    for (std::string_view fixed : kFixed) {
        if (EqualsIgnoringAsciiCase(fixed, name))
            return true;
    }
    return false;
}

std::string ColourText(std::uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

std::optional<std::uint32_t> ReadColour(std::string_view text)
{
    if (text.size() < 7 || text[0] != '#')
        return std::nullopt;
    const std::uint32_t red = ReadPair(text.substr(1, 2));
    const std::uint32_t green = ReadPair(text.substr(3, 2));
    const std::uint32_t blue = ReadPair(text.substr(5, 2));
    return red | (green << 8) | (blue << 16);
}

bool IsDarkColour(std::uint32_t colour)
{
    const std::uint32_t sum = (colour & 0xFF) + ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF);
    return sum / 3 <= 100;
}

std::string_view FileNameOf(std::string_view path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace stillwave
