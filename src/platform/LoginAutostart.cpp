#include "platform/LoginAutostart.h"

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace stillwave {
namespace {

// An autostart entry is a few hundred bytes; anything far larger is not ours to parse.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

std::string AutostartFolderFromEnvironment()
{
    // The base directory specification ignores a relative XDG_CONFIG_HOME.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base = config != nullptr && config[0] == '/' ? std::string(config) : std::string();
    if (base.empty()) {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.config";
    }
    return base + "/autostart";
}

bool IsValidUtf8(const std::string& text)
{
    const QByteArray bytes = QByteArray::fromStdString(text);
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

bool HasControlCharacter(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Undoes the escapes of a desktop entry string value: \s \n \t \r \\.
std::string UnescapeString(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
        case 's': out.push_back(' '); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '\\': out.push_back('\\'); break;
        default: out.push_back('\\'); out.push_back(value[i]); break;
        }
    }
    return out;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

struct EntryKeys {
    bool found = false;  // a "[Desktop Entry]" group
    std::string exec;
    bool hidden = false;
};

// The keys we need from the "[Desktop Entry]" group; other groups and keys are skipped.
EntryKeys ReadEntry(const std::string& path)
{
    EntryKeys keys;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryBytes)
        return keys;
    const QByteArray content = file.read(kMaxEntryBytes);
    bool inEntry = false;
    for (const QByteArray& rawLine : content.split('\n')) {
        const std::string_view line = Trim(std::string_view(rawLine.constData(),
                                                            static_cast<std::size_t>(rawLine.size())));
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            keys.found = keys.found || inEntry;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inEntry || equals == std::string_view::npos)
            continue;
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (key == "Exec")
            keys.exec = std::string(value);
        else if (key == "Hidden")
            keys.hidden = value == "true";
    }
    return keys;
}

}  // namespace

LoginAutostart::LoginAutostart() : LoginAutostart(AutostartFolderFromEnvironment()) {}

LoginAutostart::LoginAutostart(std::string autostartFolder)
    : entryPath_(std::move(autostartFolder) + "/" + kAppId + ".desktop")
{
}

std::string LoginAutostart::ExecValue(const std::string& programPath)
{
    if (programPath.empty() || programPath.front() != '/' || HasControlCharacter(programPath) ||
        !IsValidUtf8(programPath))
        return {};
    // Inside a quoted argument '"', '`', '$' and '\' take a backslash; "%" is a field code
    // unless doubled. The whole value is then a string, whose own escape doubles each backslash.
    std::string quoted = "\"";
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
        if (c == '%')
            quoted.push_back('%');
    }
    quoted.push_back('"');
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value.push_back('\\');
        value.push_back(c);
    }
    return value;
}

std::string LoginAutostart::ProgramOfExec(const std::string& execValue)
{
    const std::string command = UnescapeString(execValue);
    std::string program;
    std::size_t i = 0;
    if (!command.empty() && command.front() == '"') {
        for (i = 1; i < command.size() && command[i] != '"'; ++i) {
            if (command[i] == '\\' && i + 1 < command.size())
                ++i;
            program.push_back(command[i]);
            if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == '%')
                ++i;
        }
        if (i == command.size())
            return {};  // no closing quote
    } else {
        for (; i < command.size() && command[i] != ' '; ++i) {
            program.push_back(command[i]);
            if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == '%')
                ++i;
        }
    }
    return program;
}

bool LoginAutostart::IsEnabled(const std::string& programPath) const
{
    if (programPath.empty())
        return false;
    const EntryKeys keys = ReadEntry(entryPath_);
    return keys.found && !keys.hidden && ProgramOfExec(keys.exec) == programPath;
}

bool LoginAutostart::ShownAsEnabled(const std::string& programPath) const
{
    return programPath.empty() || IsEnabled(programPath);
}

bool LoginAutostart::Enable(const std::string& programPath) const
{
    const std::string exec = ExecValue(programPath);
    if (exec.empty())
        return false;
    const std::size_t slash = entryPath_.rfind('/');
    if (slash != std::string::npos && !QDir().mkpath(QString::fromStdString(entryPath_.substr(0, slash))))
        return false;
    const std::string entry = std::string("[Desktop Entry]\n"
                                          "Type=Application\n"
                                          "Name=Orvello Stillwave\n"
                                          "Comment=Publish the webcam picture\n"
                                          "Exec=") +
                              exec +
                              "\n"
                              "Icon=" + kAppId + "\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n";
    return AtomicFile::Write(entryPath_, entry, AtomicFile::Access::Shared);
}

bool LoginAutostart::Disable() const
{
    return std::remove(entryPath_.c_str()) == 0 || errno == ENOENT;
}

}  // namespace stillwave
