#include "app/ui/Commands.h"

#include <array>
#include <cstddef>

namespace stillwave {
namespace {

using C = Command;

constexpr CommandText Item(C id, const char* text, const char* prompt,
                           const char* shortcuts = nullptr)
{
    return {id, text, nullptr, prompt, shortcuts, nullptr, false};
}

constexpr CommandText Button(C id, const char* text, const char* buttonText, const char* prompt,
                             const char* icon, bool checkable = false)
{
    return {id, text, buttonText, prompt, nullptr, icon, checkable};
}

// A button whose name alone would leave the user guessing: its tool tip says what it does.
constexpr CommandText Explained(C id, const char* text, const char* buttonText, const char* tip,
                                const char* icon)
{
    return {id, text, buttonText, tip, nullptr, icon, false, tip};
}

constexpr CommandText Toggle(C id, const char* text, const char* prompt)
{
    return {id, text, nullptr, prompt, nullptr, nullptr, true};
}

constexpr std::size_t kCount = static_cast<std::size_t>(C::Count);

constexpr std::array<CommandText, kCount> kTexts = {{
    // File
    Button(C::SaveVideoFrame, "&Save Video Frame", "Save Frame",
           "Save the current picture to a picture file", "save-frame"),
    Item(C::NewOverlay, "&New Overlay", "Remove every overlay element from the picture", "Ctrl+N"),
    Item(C::LoadOverlay, "&Load Overlay", "Load a set of overlay elements from a file", "Ctrl+L"),
    Item(C::SaveOverlay, "S&ave Overlay", "Save the overlay elements to a file", "Ctrl+S"),
    Item(C::Print, "&Print...", "Print the current picture", "Ctrl+P"),
    Item(C::PrintPreview, "Print Pre&view", "Show the printed page before printing"),
    Item(C::PrintSetup, "P&rint Setup...", "Choose the printer and the page"),
    Item(C::Exit, "E&xit", "Quit Orvello Stillwave", "Ctrl+Q"),
    // Edit
    Item(C::Undo, "U&ndo", "Take back the last change to the overlay or the effects", "Ctrl+Z"),
    Item(C::Redo, "&Redo", "Make the change taken back again", "Ctrl+Shift+Z|Ctrl+Y"),
    Item(C::Cut, "Cu&t", "Move the selected overlay element to the clipboard",
         "Ctrl+X|Shift+Del"),
    Item(C::Copy, "&Copy", "Copy the selected overlay element to the clipboard",
         "Ctrl+C|Ctrl+Ins"),
    Item(C::Paste, "&Paste", "Add the overlay element on the clipboard", "Ctrl+V|Shift+Ins"),
    Item(C::Delete, "&Delete", "Remove the selected overlay element"),
    Item(C::Duplicate, "D&uplicate", "Add a copy of the selected overlay element"),
    // View
    Toggle(C::Toolbar, "&Toolbar", "Show or hide the tool bar"),
    Toggle(C::OverlayTools, "&Overlay Tools", "Show or hide the Overlay Tools bar"),
    Button(C::RefreshVideo, "&Refresh Video", "Refresh Frame",
           "Take a new picture from the video device", "refresh"),
    Item(C::EventLog, "&Event Log", "Show the event log"),
    Item(C::Properties, "&Properties", "Show the properties of the overlay elements"),
    Toggle(C::ZoomToFit, "Zoom to &Fit", "Show the whole picture as large as the window allows"),
    Toggle(C::ActualSize, "&Actual Size", "Show the picture pixel for pixel"),
    // Video
    Button(C::Connect, "Co&nnect to Video Driver", "Connect to Video Driver",
           "Connect to a video device, or disconnect from it", "connect", true),
    Button(C::Preview, "&Preview Mode", "Preview Mode", "Show live video, or a still picture",
           "preview", true),
    Item(C::Source, "&Source", "Adjust the video device's picture"),
    Item(C::Format, "&Format", "Choose the video device's picture size"),
    Item(C::Display, "&Display", "Adjust how the video device shows its picture"),
    Item(C::Compression, "&Compression", "Choose how the video device compresses its pictures"),
    Item(C::Effects, "&Effects", "Edit the effects applied to the live video"),
    // The picture goes to the mail program as a new message; nothing is sent from here.
    Explained(C::EmailImage, "E&mail Image", "Email Image",
              "Open the current picture as a new message in your mail program", "email"),
    // Options
    Item(C::SetupWizard, "Setup &Wizard", "Set up the camera and the server step by step"),
    Button(C::GeneralSettings, "&General Settings", "Settings", "Change the program's settings",
           "settings"),
    Item(C::FtpSettings, "&FTP Settings", "Change the FTP server that pictures are published to"),
    Item(C::JpegSettings, "&JPEG Settings", "Change the quality of JPEG pictures"),
    Item(C::ScreenShotSettings, "Sc&reen Shot Settings",
         "Change the size of screen shots, or take one now"),
    Item(C::Sounds, "&Sounds", "Choose the sounds played on upload and on motion"),
    Item(C::DialUpSettings, "&Dial-up Settings", "Change the network connection made before upload"),
    Item(C::EmailSettings, "&E-mail Settings", "Change the mail server and the message sent"),
    Button(C::ChromaKey, "&Chroma Keying", "Chroma-key Settings",
           "Replace a background colour with a picture", "chroma-key"),
    Button(C::HtmlPublisher, "&HTML Publisher", "HTML Publisher",
           "Make web pages for the picture and publish them", "html-publisher"),
    Button(C::MotionSettings, "&Motion Settings", "Motion Detection Settings",
           "Change how motion is detected and what it sets off", "motion-settings"),
    Button(C::MotionToggle, "E&nable Motion Detection", "Enable/Disable Motion Detection",
           "Turn motion detection on or off", "motion", true),
    Button(C::Publishing, "Enable FTP &Publishing", "Enable FTP Publishing",
           "Turn publishing to your servers on or off", "publishing", true),
    {C::UploadOneFrame, "&Upload One Frame", "Upload One Frame", "Publish the current picture now",
     "Ctrl+U", "upload-one", false},
    Item(C::MakeTimelapse, "Make &Timelapse...",
         "Make a video of the archived pictures of a day or of any range"),
    // Help
    Item(C::HelpContents, "&Contents and Index", "Open the help pages", "F1"),
    Item(C::SupportEmail, "E-Mail &Support", "Write to the support team"),
    Item(C::WebSite, "&Web Site", "Visit the program's web site"),
    Item(C::TipOfTheDay, "Tip of the Day", "Show a tip about the program"),
    Button(C::About, "&About", "About", "Show the program's version", "about"),
    // The tray icon's menu
    Item(C::TrayAbout, "&About", "Show the program's version"),
    Item(C::TrayEmailImage, "E-&mail Image",
         "Open the current picture as a new message in your mail program"),
    Toggle(C::TrayPublishing, "&Enable Publishing", "Turn publishing on or off"),
    // "E&xit", as in the File menu: "&Enable Publishing" holds E.
    Item(C::TrayExit, "E&xit", "Quit Orvello Stillwave"),
}};

constexpr bool InCommandOrder()
{
    for (std::size_t i = 0; i < kTexts.size(); ++i)
        if (static_cast<std::size_t>(kTexts[i].id) != i)
            return false;
    return true;
}
static_assert(InCommandOrder(), "kTexts must list every command in Command order");

constexpr bool EveryCommandExplainsItself()
{
    for (const CommandText& command : kTexts)
        if (!command.text || !command.prompt || command.prompt[0] == '\0')
            return false;
    return true;
}
static_assert(EveryCommandExplainsItself(), "every command needs a text and a status prompt");

}  // namespace

std::span<const CommandText> CommandTexts()
{
    return kTexts;
}

const CommandText& TextOf(Command id)
{
    return kTexts[static_cast<std::size_t>(id)];
}

}  // namespace stillwave
