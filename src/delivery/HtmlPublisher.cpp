/*
 * Builds a web site in the "Sample" folder from a scheme, which is a folder of template pages and
 * the files that go with them. GenerateSite empties the folder, settles the variables, expands the
 * templates with them and, if asked, saves the screen shot and the camera picture beside the
 * pages. What stops the site is told by the Result and the text in failure_; a picture that cannot
 * be saved is logged, and the site still counts as done. The free functions at the end list
 * background images and supply the picture that stands in for an unconnected camera.
 */
#include "delivery/HtmlPublisher.h"

#include "compose/ScreenShot.h"
#include "config/Settings.h"
#include "delivery/PublisherVariables.h"
#include "delivery/TemplateExpansion.h"
#include "frame/FrameSurface.h"
#include "imaging/ImageFiles.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/EmptyFolder.h"
#include "platform/Paths.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace stillwave {
namespace {

namespace fs = std::filesystem;

constexpr char kSampleFolder[] = "Sample";
constexpr char kSchemesFolder[] = "HTML Schemes";
constexpr char kBackgroundImagesFolder[] = "HTML Background Images";
constexpr char kHelpFolder[] = "Help";
constexpr char kSamplePictureResource[] = ":/delivery/sample.jpg";

// Decided by the extension alone, in any case: "INDEX.HTM" is expanded as a template, "style.css"
// is copied as it is.
bool IsTemplateName(const std::string& name)
{
    const std::string extension = ExtensionOf(name);
    return EqualsIgnoringAsciiCase(extension, "htm") || EqualsIgnoringAsciiCase(extension, "html");
}

// The whole file, when it is a readable regular file of at most kMaxFileBytes.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::error_code error;
    // Asked before reading, so that an oversized file is not loaded first. A missing file or a
    // folder sets the error and ends here too.
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > HtmlPublisher::kMaxFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The file can grow between the size query and the read, so the limit is checked again on the
    // bytes that arrived.
    return !in.bad() && bytes.size() <= HtmlPublisher::kMaxFileBytes;
}

bool CopyFile(const std::string& from, const std::string& to)
{
    // The source is read completely before the target is touched, so an unreadable source leaves
    // an existing target as it was.
    std::string bytes;
    return ReadWholeFile(from, bytes) && AtomicFile::Write(to, bytes, AtomicFile::Access::Shared);
}

// A directory iterator promises no order. The comparison is by bytes, so "Zebra" comes before
// "apple".
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

HtmlPublisher::HtmlPublisher(const ConfigTree& tree, EventLog& log, PublisherFolders folders,
                             PublisherSources sources)
    : tree_(tree), log_(log), folders_(std::move(folders)), sources_(std::move(sources))
{
}

std::string HtmlPublisher::SampleFolder() const
{
    return JoinPath(folders_.program, kSampleFolder);
}

std::string HtmlPublisher::SchemesFolder() const
{
    return JoinPath(folders_.data, kSchemesFolder);
}

std::string HtmlPublisher::BackgroundImagesFolder() const
{
    return JoinPath(folders_.data, kBackgroundImagesFolder);
}

std::string HtmlPublisher::HelpPage(const std::string& name) const
{
    return JoinPath(JoinPath(folders_.data, kHelpFolder), name);
}

std::vector<std::string> HtmlPublisher::Schemes() const
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an end iterator and so an empty
    // list, not an exception. is_directory follows links, so a link to a folder is listed as a
    // scheme.
    for (const auto& entry : fs::directory_iterator(SchemesFolder(), error)) {
        std::error_code kindError;
        if (entry.is_directory(kindError))
            names.push_back(entry.path().filename().string());
    }
    return Sorted(std::move(names));
}

HtmlPublisher::Result HtmlPublisher::GenerateSite(NamedValueList& variables, bool withImages)
{
    // Cleared first, so that the text speaks of this run and not of an earlier one.
    failure_.clear();
    const std::string sample = SampleFolder();
    // Emptied before the scheme setting is looked at: a run that then ends with NoScheme leaves no
    // pages of an earlier site behind.
    if (!MakeEmptySampleFolder(sample))
        return Result::NoSampleFolder;

    const SettingsReader settings(tree_);
    std::string imageFile = settings.Text(SettingId::ImageFileName);
    if (imageFile.empty())
        imageFile = kDefaultImageFile;
    variables.SetText("Image_File", imageFile);

    const std::string scheme = settings.Text(SettingId::HTMLScheme);
    if (scheme.empty()) {
        failure_ = "No HTML scheme is selected.";
        return Result::NoScheme;
    }
    // Must come before the pages are built, since it may remove a variable they are expanded with.
    // The scheme's files are written afterwards, so one with the same name as the background image
    // takes its place.
    CopyBackgroundImage(sample, variables);
    if (!BuildFromScheme(JoinPath(SchemesFolder(), scheme), sample, variables)) {
        failure_ = "The HTML scheme \"" + scheme + "\" cannot be read.";
        EmptyFolder(sample);  // a site without its pages is no site to publish
        return Result::NoScheme;
    }
    if (withImages) {
        if (settings.Has(SettingId::ScreenShotFileName))
            SaveScreenShot(sample);
        SaveCameraImage(sample, imageFile);
    }
    return Result::Done;
}

// "Sample" is emptied in place; a link standing in its place is replaced by a real folder,
// so that what the link points to is never emptied.
bool HtmlPublisher::MakeEmptySampleFolder(const std::string& sample)
{
    std::error_code error;
    // symlink_status looks at the entry itself and does not follow it. A link to a folder is
    // therefore no directory here and takes the other branch, where remove deletes the link and
    // leaves its target alone.
    const fs::file_status status = fs::symlink_status(sample, error);
    std::string reason;
    bool ready = false;
    if (fs::is_directory(status)) {
        ready = EmptyFolder(sample, &reason);
    } else {
        // A missing "Sample" skips the removal; a plain file or a link is removed first.
        // create_directories also returns false when the folder already exists, so is_directory is
        // asked before that counts as a failure.
        if (fs::exists(status) && !fs::remove(sample, error))
            reason = error.message();
        else if (fs::create_directories(sample, error) || fs::is_directory(sample))
            ready = true;
        else
            reason = error.message();
    }
    if (!ready)
        failure_ = "The folder \"" + sample + "\" cannot be made ready: " + reason;
    return ready;
}

// False means that the scheme folder could not be opened. A single file that cannot be read, or is
// larger than kMaxFileBytes, is left out while the rest of the site is built.
bool HtmlPublisher::BuildFromScheme(const std::string& schemeFolder, const std::string& sample,
                                    const NamedValueList& variables)
{
    std::error_code error;
    fs::directory_iterator files(schemeFolder, error);
    if (error)
        return false;
    for (const auto& entry : files) {
        std::error_code kindError;
        if (!entry.is_regular_file(kindError))
            continue;  // folders, and anything that is no file
        const std::string name = entry.path().filename().string();
        const std::string target = JoinPath(sample, name);
        if (!IsTemplateName(name)) {
            CopyFile(entry.path().string(), target);
            continue;
        }
        std::string text;
        if (!ReadWholeFile(entry.path().string(), text) || text.empty())
            continue;  // no page for a template that is empty or cannot be read
        std::string page;
        // A first guess at the size; the page grows beyond it when the values are longer than
        // their placeholders.
        page.reserve(text.size());
        ExpandTemplate(text, variables, page);
        AtomicFile::Write(target, page, AtomicFile::Access::Shared);
    }
    return true;
}

void HtmlPublisher::CopyBackgroundImage(const std::string& sample, NamedValueList& variables)
{
    const SettingsReader settings(tree_);
    if (!settings.Switch(SettingId::HTMLEnableBckGrndImage) ||
        !settings.Has(SettingId::HTMLBckGrndImage)) {
        // This method removes the variable but never sets it: with the image switched on, whatever
        // the caller's list holds under this name goes into the pages.
        variables.Remove("Background_Image");
        return;
    }
    const std::string path = settings.Text(SettingId::HTMLBckGrndImage);
    const std::string name(FileNameOf(path));
    // An empty name would leave the copy without a file name of its own inside the sample folder.
    if (!name.empty())
        CopyFile(path, JoinPath(sample, name));
}

void HtmlPublisher::SaveScreenShot(const std::string& sample)
{
    const SettingsReader settings(tree_);
    const std::string name(FileNameOf(settings.Text(SettingId::ScreenShotFileName)));
    const std::uint32_t width = settings.Number(SettingId::SShotWidth);
    const std::uint32_t height = settings.Number(SettingId::SShotHeight);
    FrameSurface surface;
    // A source given by the owner takes the place of the real screen shot; without one,
    // TakeScreenShot is called with the same size settings.
    const bool taken = sources_.screenShot ? sources_.screenShot(surface, width, height)
                                           : TakeScreenShot(surface, width, height);
    if (taken && !name.empty())
        SavePicture(surface.Image(), JoinPath(sample, name));
}

void HtmlPublisher::SaveCameraImage(const std::string& sample, const std::string& name)
{
    // Just the last part of the name is used, so the picture lands in the sample folder itself:
    // "cam/live.jpg" is saved as "live.jpg".
    const std::string path = JoinPath(sample, std::string(FileNameOf(name)));
    if (ImageTypeFromExtension(path) == ImageType::Unknown)
        return;  // before a frame is asked for
    // A missing captureConnected source counts as no camera, and the page gets the sample picture.
    // A connected camera without a frame passes on a null image, which SavePicture logs, so the
    // sample does not pass for a live picture.
    const bool connected = sources_.captureConnected && sources_.captureConnected();
    if (connected)
        SavePicture(sources_.freshPicture ? sources_.freshPicture() : QImage(), path);
    else
        SavePicture(SamplePicture(), path);
}

void HtmlPublisher::SavePicture(const QImage& image, const std::string& path)
{
    // SaveCameraImage has checked the type already, but SaveScreenShot relies on this test: a name
    // of unknown type is skipped without a log entry.
    const ImageType type = ImageTypeFromExtension(path);
    if (type == ImageType::Unknown)
        return;
    Picture picture;
    // The null test stands first, so CreateFromImage does not see a null image and the log entry
    // can tell a missing picture from one that could not be converted.
    if (image.isNull() || !picture.CreateFromImage(image)) {
        log_.Post("Image", image.isNull() ? "No picture to save" : picture.LastError(), path,
                  kSeverityError);
        return;
    }
    picture.SetJpegQuality(JpegQualityOf(SettingsReader(tree_)));
    if (!picture.Save(path, type))
        log_.Post("Image", picture.LastError(), path, kSeverityError);
}

// Judged by the name without opening the file: "photo.JPEG" is accepted, "photo.gif" is not.
bool IsBackgroundImageName(const std::string& name)
{
    static constexpr std::array<std::string_view, 13> kExtensions = {
        "bmp", "dib", "jpg", "jpeg", "png", "ico", "tif", "tiff", "tga", "pcx", "jp2", "wmf", "emf"};
    const std::string extension = ExtensionOf(name);
    return std::any_of(kExtensions.begin(), kExtensions.end(), [&](std::string_view known) {
        return EqualsIgnoringAsciiCase(extension, known);
    });
}

std::vector<std::string> BackgroundImageNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code kindError;
        const std::string name = entry.path().filename().string();
        // Subfolders are left out even when their name ends like an image's, such as "old.png".
        if (entry.is_regular_file(kindError) && IsBackgroundImageName(name))
            names.push_back(name);
    }
    return Sorted(std::move(names));
}

// Decoded from a resource built into the program, so no file on disk is needed. On failure the
// image is null, which SavePicture logs as "No picture to save".
QImage SamplePicture()
{
    QFile file(QString::fromLatin1(kSamplePictureResource));
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = file.readAll();
    Picture picture;
    if (!picture.Decode(bytes.constData(), static_cast<std::size_t>(bytes.size()), ImageType::Jpeg))
        return QImage();
    return picture.Image();
}

}  // namespace stillwave
