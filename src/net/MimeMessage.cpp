#include "net/MimeMessage.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "net/Base64.h"
#include "net/MimeAddress.h"
#include "net/MimeBoundary.h"
#include "net/MimeContentType.h"
#include "net/MimeDate.h"
#include "net/MimeText.h"

namespace stillwave {

namespace {

constexpr std::string_view kPreamble =
    "This message is in MIME format. Since your mail\r\n"
    "reader does not understand this format, some or\r\n"
    "all of this message may not be legible.";
constexpr std::string_view kEncoderName = "Orvello MIME Encoder (www.orvello.example) 1.01";
constexpr std::string_view kAddressSeparator = ",\r\n\t";

// A value for a single header line: line breaks would start a header of the caller's choosing.
std::string OneLine(std::string_view value)
{
    std::string line(value);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

// A file name that fits between the quotes of name="..." and filename="...", in UTF-8 and cut
// (between characters) to the longest name kept.
std::string QuotableFileName(std::string_view fileName)
{
    std::string name = OneLine(TextAsUtf8(fileName));
    std::size_t length = std::min(name.size(), MimePart::kMaxTextLength);
    while (length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    name.resize(length);
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '"' || c == '\\'; }, '_');
    return name;
}

// An unstructured header from a user's text.
std::string UserHeaderValue(std::string_view name, std::string_view text)
{
    return HeaderValueText(name, OneLine(TextAsUtf8(text)));
}

// Writes into a bounded buffer, or only counts when there is none.
class Output {
public:
    Output(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    void Append(std::string_view text)
    {
        if (buffer_ != nullptr && written_ + text.size() <= capacity_)
            std::memcpy(buffer_ + written_, text.data(), text.size());
        written_ += text.size();
    }
    void AppendBase64(std::string_view data)
    {
        if (buffer_ == nullptr || written_ >= capacity_) {
            written_ += Base64::EncodedLength(data.size());
            return;
        }
        // The rest of the buffer is offered so that a final line break finds the room the
        // measuring pass counted on (the closing boundary always follows).
        written_ += Base64::Encode(buffer_ + written_, capacity_ - written_, data.data(),
                                   data.size());
    }
    std::size_t Written() const { return written_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t written_ = 0;
};

void WritePart(Output& out, const MimePart& part, std::string_view boundary, bool last)
{
    for (const NamedValueList::Entry& header : part.headers.Entries()) {
        out.Append(header.name);
        out.Append(": ");
        out.Append(header.ValueText());
        out.Append("\r\n");
    }
    out.Append("\r\n");
    if ((part.flags & MimePart::kBase64) != 0)
        out.AppendBase64(part.body);
    else
        out.Append(part.body);
    out.Append("\r\n\r\n--");
    out.Append(boundary);
    out.Append(last ? "--\r\n" : "\r\n");
}

// A multipart message has one body part at least (RFC 2046, 5.1.1); a message of the top part
// alone (the unsent message without a picture) gets an empty one, which readers show as an empty
// text, instead of a closing boundary no opening one precedes.
void WriteParts(Output& out, const std::vector<MimePart>& parts, std::string_view boundary)
{
    static const MimePart kEmptyPart;
    for (std::size_t i = 0; i < parts.size(); ++i)
        WritePart(out, parts[i], boundary, i + 1 == parts.size() && i > 0);
    if (parts.size() == 1)
        WritePart(out, kEmptyPart, boundary, true);
}

}  // namespace

MimePart* MimeMessage::StartMessage(std::string_view to, std::string_view from,
                                    std::string_view subject)
{
    Clear();
    std::tm local{};
    std::time_t now = 0;
    LocalTimeNow(&local, &now);
    boundary_ = MakeBoundary(local);

    MimePart& top = parts_.emplace_back();
    top.contentType = "multipart/mixed";
    top.body.assign(kPreamble);
    NamedValueList& headers = top.headers;
    const std::string fromList = FormatAddressList(from, kAddressSeparator);
    if (!fromList.empty())
        headers.SetText("From", fromList);
    const std::string toList = FormatAddressList(to, kAddressSeparator);
    if (!toList.empty())
        headers.SetText("To", toList);
    if (!subject.empty())
        headers.SetText("Subject", UserHeaderValue("Subject", subject));
    headers.SetText("Date", DateHeaderText(local));
    headers.SetText("MIME-Version", "1.0");
    headers.SetText("Content-Type", "multipart/mixed;\r\n\tboundary=\"" + boundary_ + "\"");
    headers.SetText("X-Time-Zone", UserHeaderValue("X-Time-Zone", StandardZoneName(now)));
    headers.SetText("X-Priority", std::to_string(kPriority));
    headers.SetText("X-MIME-Encoder", kEncoderName);
    return &top;
}

bool MimeMessage::AddText(std::string_view text)
{
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    if (parts_.empty() || text.empty())
        return false;
    const std::string lines = WithCrlfLineEnds(TextAsUtf8(text));
    const bool ascii = IsAscii(lines);
    MimePart part;
    part.contentType = "text/plain";
    part.headers.SetText("Content-Type", ascii ? "text/plain;\r\n\tcharset=\"iso-8859-1\""
                                               : "text/plain;\r\n\tcharset=\"utf-8\"");
    // ASCII that fits the line limit goes as it is; anything else quoted-printable, which keeps
    // the bytes and the lines short.
    if (ascii && LinesFit(lines)) {
        part.headers.SetText("Content-Transfer-Encoding", "7bit");
        part.body = lines;
    } else {
        part.headers.SetText("Content-Transfer-Encoding", "quoted-printable");
        part.body = QuotedPrintable(lines);
    }
    parts_.push_back(std::move(part));
    return true;
}

bool MimeMessage::AddAttachment(std::string_view fileName, const void* data, std::size_t length,
                                std::uint32_t flags)
{
    if (parts_.empty() || (data == nullptr && length != 0))
        return false;
    MimePart part;
    part.fileName = QuotableFileName(fileName);
    part.contentType = ContentTypeForFile(part.fileName);
    part.flags = (flags & MimePart::kAttachment) | MimePart::kBase64;
    part.headers.SetText("Content-Type",
                         part.contentType + ";\r\n\t" + ParameterText("name", part.fileName));
    part.headers.SetText("Content-Transfer-Encoding", "base64");
    if ((flags & MimePart::kAttachment) != 0)
        part.headers.SetText("Content-Disposition",
                             "attachment;\r\n\t" + ParameterText("filename", part.fileName));
    part.body.assign(static_cast<const char*>(data), length);
    parts_.push_back(std::move(part));
    return true;
}

bool MimeMessage::SetHeader(std::string_view name, std::string_view text)
{
    if (parts_.empty())
        return false;
    const bool safeName = std::none_of(name.begin(), name.end(), [](char c) {
        return c == ':' || static_cast<unsigned char>(c) <= 0x20 ||
               static_cast<unsigned char>(c) >= 0x7F;
    });
    return safeName && parts_.front().headers.SetText(name, UserHeaderValue(name, text));
}

void MimeMessage::Clear()
{
    parts_.clear();
    boundary_.clear();
}

std::size_t MimeMessage::Write(char* buffer, std::size_t capacity) const
{
    Output measure(nullptr, 0);
    WriteParts(measure, parts_, boundary_);
    const std::size_t needed = measure.Written() + 1;
    if (buffer == nullptr)
        return needed;
    if (capacity < needed)
        return 0;
    Output fill(buffer, capacity);
    WriteParts(fill, parts_, boundary_);
    buffer[fill.Written()] = '\0';
    return fill.Written() + 1;
}

std::string MimeMessage::Write() const
{
    std::string text(Write(nullptr, 0), '\0');
    text.resize(Write(text.data(), text.size()) - 1);
    return text;
}

const std::string* MimeMessage::TopHeader(std::string_view name) const
{
    if (parts_.empty())
        return nullptr;
    const NamedValueList::Entry* entry = parts_.front().headers.Find(name);
    return entry == nullptr ? nullptr : &entry->text;
}

}  // namespace stillwave
