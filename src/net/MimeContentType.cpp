#include "net/MimeContentType.h"

#include "platform/AsciiCase.h"

#include <string>

#include "imaging/ImageType.h"

namespace stillwave {

namespace {

struct TypeRow {
    std::string_view extension;
    std::string_view type;
};

// Searched in this order; the order decides between rows that share a prefix, and stored
// messages were made with it, so rows are never reordered.
constexpr TypeRow kTypes[] = {
    {"aif", "audio/x-aiff"},
    {"aiff", "audio/x-aiff"},
    {"aifc", "audio/x-aiff"},
    {"au", "audio/basic"},
    {"snd", "audio/basic"},
    {"avi", "video/x-msvideo"},
    {"bas", "text/plain"},
    {"bat", "text/plain"},
    {"bin", "application/octet-stream"},
    {"bmp", "image/bmp"},
    {"cer", "application/x-x509-ca-cert"},
    {"class", "application/java-class"},
    {"cmd", "text/plain"},
    {"com", "application/octet-stream"},
    {"css", "text/css"},
    {"doc", "application/msword"},
    {"etx", "text/x-setext"},
    {"evy", "application/envoy"},
    {"exe", "application/x-msdownload"},
    {"gif", "image/gif"},
    {"gz", "application/x-gzip"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ief", "image/ief"},
    {"jar", "application/java-archive"},
    {"jardiff", "application/x-java-archive-diff"},
    {"java", "text/x-java-source"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpe", "image/jpeg"},
    {"jnlp", "application/x-java-jnlp-file"},
    {"js", "application/x-javascript"},
    {"mid", "audio/midi"},
    {"midi", "audio/midi"},
    {"mov", "video/quicktime"},
    {"qt", "video/quicktime"},
    {"movie", "video/x-sgi-movie"},
    {"mp3", "audio/mpeg"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"mpe", "video/mpeg"},
    {"oda", "application/oda"},
    {"pdm", "image/x-portable-bitmap"},
    {"pdf", "application/pdf"},
    {"pgm", "image/x-portable-graymap"},
    {"png", "image/png"},
    {"ppm", "image/x-portable-pixmap"},
    {"ps", "application/postscript"},
    {"eps", "application/postscript"},
    {"ai", "application/postscript"},
    {"ra", "audio/x-pn-realaudio"},
    {"rm", "audio/x-pn-realaudio"},
    {"ram", "audio/x-pn-realaudio"},
    {"rgb", "image/x-rgb"},
    {"rtf", "application/rtf"},
    {"rtx", "text/richtext"},
    {"ser", "application/x-java-serialized-object"},
    {"ssi", "text/x-server-parsed-html"},
    {"shtml", "text/x-server-parsed-html"},
    {"swf", "application/x-shockwave-flash"},
    {"tar", "application/x-tar"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"tsv", "text/tab-separated-values"},
    {"txt", "text/plain"},
    {"text", "text/plain"},
    {"asc", "text/plain"},
    {"usr", "application/x-x509-user-cert"},
    {"vcf", "text/x-vcard"},
    {"vew", "application/groupwise"},
    {"wav", "audio/wav"},
    {"w61", "application/wordperfect6.1"},
    {"wml", "x-world/x-vrml"},
    {"wp", "application/wordperfect"},
    {"wpd", "application/wordperfect"},
    {"wp5", "application/wordperfect"},
    {"w60", "application/wordperfect6.0"},
    {"xml", "application/xml"},
    {"zip", "application/zip"},
};
static_assert(std::size(kTypes) == 79);

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return prefix.size() <= text.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::string_view LastComponent(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string_view ContentTypeForFile(std::string_view fileName)
{
    std::string extension = ExtensionOf(fileName);
    if (extension.empty() && LastComponent(fileName).find('.') == std::string_view::npos)
        extension.assign(LastComponent(fileName));
    for (const TypeRow& row : kTypes) {
        if (StartsWithNoCase(extension, row.extension))
            return row.type;
    }
    return "application/octet-stream";
}

}  // namespace stillwave
