#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/NamedValueList.h"

namespace stillwave {

class ConfigTree;
class EventLog;
class FrameSurface;

// Where the publisher reads its shipped data and writes the site.
struct PublisherFolders {
    std::string data;     // holds "HTML Schemes", "HTML Background Images" and "Help"
    std::string program;  // holds "Sample", the generated site
};

// What the publisher takes from the capture side. Every hook may be empty.
struct PublisherSources {
    // A capture device is connected: the camera image is then a fresh composed frame, else the
    // built-in sample picture.
    std::function<bool()> captureConnected;
    // Asks the device for one frame and returns a copy of the composed picture (null if none).
    std::function<QImage()> freshPicture;
    // A screen shot of width x height; TakeScreenShot when empty.
    std::function<bool(FrameSurface& surface, std::uint32_t width, std::uint32_t height)> screenShot;
};

// Builds the webcam's site from a scheme: a folder of page templates ("htm" and "html" files,
// expanded with the variables) and the files they use (copied unchanged), written into the
// folder "Sample", which is emptied first. The main page of every scheme is "webcam.htm".
class HtmlPublisher {
public:
    enum class Result { Done, NoSampleFolder, NoScheme };
    static constexpr char kMainPage[] = "webcam.htm";
    static constexpr char kDefaultImageFile[] = "webcam.jpg";
    // The scheme offered while none has been chosen, when it is there.
    static constexpr char kDefaultScheme[] = "Modern";
    // Files larger than this are neither expanded nor copied.
    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

    // The tree and the log must outlive the publisher.
    HtmlPublisher(const ConfigTree& tree, EventLog& log, PublisherFolders folders,
                  PublisherSources sources);

    // Empties "Sample" and fills it from the scheme named by "HTMLScheme"; sets "Image_File"
    // in `variables` and drops "Background_Image" when no background image is used. With
    // images it also writes the camera image and the screen shot into the site under their
    // names (an image whose extension names no type is skipped; a failed write goes to the
    // event log under "Image"). NoSampleFolder: nothing was written. NoScheme: "Sample" is left
    // empty. Failure() then says why.
    Result GenerateSite(NamedValueList& variables, bool withImages);
    const std::string& Failure() const { return failure_; }

    std::string SampleFolder() const;
    std::string SchemesFolder() const;
    std::string BackgroundImagesFolder() const;
    std::string HelpPage(const std::string& name) const;

    // The scheme folders' names, sorted.
    std::vector<std::string> Schemes() const;

private:
    bool MakeEmptySampleFolder(const std::string& sample);
    bool BuildFromScheme(const std::string& schemeFolder, const std::string& sample,
                         const NamedValueList& variables);
    void CopyBackgroundImage(const std::string& sample, NamedValueList& variables);
    void SaveScreenShot(const std::string& sample);
    void SaveCameraImage(const std::string& sample, const std::string& name);
    void SavePicture(const QImage& image, const std::string& path);

    const ConfigTree& tree_;
    EventLog& log_;
    const PublisherFolders folders_;
    const PublisherSources sources_;
    std::string failure_;
};

// The image files the background image list offers: bmp, dib, jpg, jpeg, png, ico, tif, tiff,
// tga, pcx, jp2, wmf and emf in any case.
bool IsBackgroundImageName(const std::string& name);
// Their names in `folder`, sorted.
std::vector<std::string> BackgroundImageNames(const std::string& folder);

// The built-in sample picture: a 336 x 240 JPEG shown when no capture device is connected.
QImage SamplePicture();

}  // namespace stillwave
