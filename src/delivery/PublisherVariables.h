#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/NamedValueList.h"

namespace stillwave {

class ConfigTree;

// A variable's value is at most this long, as every text setting is.
inline constexpr std::size_t kMaxVariableValueLength = 1023;

// The size of the video window the pages are laid out for; 0 x 0 when there is none.
struct VideoSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The HTML publisher's variables: what the user saved in the group "HTML Variables" (text
// entries as text, number entries as numbers, in their stored order), then what the program
// supplies, in this order:
//   Refresh_Interval  the "Interval" setting (a number; always, replacing a saved value)
//   Title, Caption ("Webcam"), Background_Color ("#FFFFFF"), Text_Color ("#000000"),
//   Link_Color ("#0000FF"), VisitedLink_Color ("#000080"), ActiveLink_Color ("#A00000")
//                     only when not saved, so a removed colour comes back at the next opening
//   Background_Image  the file name of "HTMLBckGrndImage", when that is set and switched on
//   Image_File, ScreenShot_File  "ImageFileName", "ScreenShotFileName", when set
//   Image_Width, Window_Width (+40), DualWindow_Width (2 x +60), Image_Height,
//   Window_Height (+100), DualWindow_Height (2 x +120)  from the video size (320 x 240 for 0)
NamedValueList LoadPublisherVariables(const ConfigTree& tree, VideoSize video);

// Replaces the group "HTML Variables" with every variable in list order, each as a text entry.
bool SavePublisherVariables(ConfigTree& tree, const NamedValueList& variables);

// Refresh_Interval, Title, Caption, Background_Color and Text_Color: every page needs them.
bool IsFixedVariable(std::string_view name);
inline constexpr char kFixedVariableRefusal[] = "This variable cannot be removed";

// Colours in variables are "#RRGGBB", upper-case hexadecimal; the program's colours are
// 0x00BBGGRR.
std::string ColourText(std::uint32_t colour);
// Needs a leading "#" and at least seven characters; each pair is read as hexadecimal (either
// case), skipping any other character in it.
std::optional<std::uint32_t> ReadColour(std::string_view text);
// White text goes on colours whose red, green and blue average (in whole numbers) 100 or less.
bool IsDarkColour(std::uint32_t colour);

// The file name of a path: the text after its last "/" or "\".
std::string_view FileNameOf(std::string_view path);

}  // namespace stillwave
