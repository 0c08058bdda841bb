#include "MailParts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "imaging/Picture.h"
#include "support/ChildProcess.h"

namespace stillwave::test {
namespace {

std::string Text(const QJsonValue& value)
{
    return value.toString().toStdString();
}

}  // namespace

std::vector<std::string> MailParts::HeaderNames() const
{
    std::vector<std::string> names;
    for (const auto& header : headers)
        names.push_back(header.first);
    return names;
}

std::string MailParts::Header(const std::string& name) const
{
    for (const auto& [headerName, value] : headers) {
        if (headerName == name)
            return value;
    }
    return {};
}

MailParts ReadMailParts(const std::string& path)
{
    MailParts parts;
    const RunResult run =
        RunProgram("/usr/bin/python3", {STILLWAVE_DELIVERY_SCRIPTS "/mail_parts.py", path}, 30000);
    if (run.exitCode != 0) {
        parts.error = "mail_parts.py failed: " + run.error + run.errorOutput;
        return parts;
    }
    const QJsonObject found =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.output)).object();
    for (const QJsonValue defect : found[QStringLiteral("defects")].toArray())
        parts.defects.push_back(Text(defect));
    for (const QJsonValue header : found[QStringLiteral("headers")].toArray())
        parts.headers.emplace_back(Text(header.toArray()[0]), Text(header.toArray()[1]));
    parts.preamble = Text(found[QStringLiteral("preamble")]);
    for (const QJsonValue value : found[QStringLiteral("parts")].toArray()) {
        const QJsonObject part = value.toObject();
        parts.parts.push_back({Text(part[QStringLiteral("type")]),
                               Text(part[QStringLiteral("charset")]),
                               Text(part[QStringLiteral("filename")]),
                               Text(part[QStringLiteral("disposition")]),
                               Text(part[QStringLiteral("encoding")]),
                               Text(part[QStringLiteral("text")]),
                               QByteArray::fromBase64(
                                   part[QStringLiteral("data")].toString().toLatin1())
                                   .toStdString()});
    }
    parts.longestLine = found[QStringLiteral("longest_line")].toInt();
    parts.bareLineEnds = found[QStringLiteral("bare_line_ends")].toInt();
    return parts;
}

std::pair<int, int> JpegSize(const std::string& bytes)
{
    Picture picture;
    if (!picture.Decode(bytes.data(), bytes.size(), ImageType::Jpeg))
        return {0, 0};
    return {picture.Width(), picture.Height()};
}

}  // namespace stillwave::test
