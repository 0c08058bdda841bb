#pragma once

#include <string>

namespace stillwave {

// Starting the program when the user logs in: an XDG autostart entry,
// "$XDG_CONFIG_HOME/autostart/org.orvello.Stillwave.desktop" ("~/.config" when XDG_CONFIG_HOME
// is unset, empty or relative). The entry's presence, naming our program, is the whole of the
// choice; the program's settings hold nothing about it.
class LoginAutostart {
public:
    static constexpr char kAppId[] = "org.orvello.Stillwave";

    // The entry in the folder the environment names.
    LoginAutostart();
    // The entry in `autostartFolder` (tests).
    explicit LoginAutostart(std::string autostartFolder);

    const std::string& EntryPath() const { return entryPath_; }

    // The entry exists, is not hidden, and its Exec names `programPath` as its program.
    bool IsEnabled(const std::string& programPath) const;
    // Whether a "start when I log in" check shows ticked: when the entry names `programPath`, or
    // when the program does not know its own path (empty), as then it cannot tell.
    bool ShownAsEnabled(const std::string& programPath) const;
    // Writes the entry atomically, creating the folder. Fails for an empty or relative path and
    // for one holding a control character, which an Exec line cannot carry.
    bool Enable(const std::string& programPath) const;
    // Removes the entry; true when it is gone afterwards.
    bool Disable() const;

    // The Exec value naming `programPath` alone: quoted as an argument, then escaped as a
    // desktop entry string ("%" doubled). Empty when the path cannot be written.
    static std::string ExecValue(const std::string& programPath);
    // The program an Exec value names (its first argument, unescaped and unquoted); empty when
    // the value cannot be read.
    static std::string ProgramOfExec(const std::string& execValue);

private:
    std::string entryPath_;
};

}  // namespace stillwave
