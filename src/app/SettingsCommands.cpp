/*
 * Runs one settings command at a time against the profile of a program folder: text for the user
 * gathers in the caller's CommandOutput and the outcome is returned as an exit code. Commands that
 * read fill a ConfigTree of their own through Load and drop it afterwards. Commands that change
 * settings hand a callback to Edit, which takes two locks, loads, runs the callback on the tree
 * and goes on to Save when it returns true. The order counts: the locks come before the load, and
 * a running copy is signalled after the file is written.
 */
#include "app/SettingsCommands.h"

#include "serve/LiveTokens.h"

#include "app/AppFolders.h"
#include "app/HostKeyTrust.h"
#include "app/ProfileFiles.h"
#include "app/TimelapseCommand.h"
#include "app/SettingValues.h"
#include "capture/DeviceList.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "platform/SingleInstance.h"
#include "publish/DestinationFactory.h"

#include <QLockFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <utility>

namespace stillwave {
namespace {

constexpr char kPrefix[] = "stillwave: ";
// How long a settings command waits for another one to finish.
constexpr int kEditWaitMs = 10000;

// One line per entry in a listing: control bytes (a multi-line e-mail body, say) are written as
// escapes, so that nothing read from the profile can break the lines or drive the terminal.
std::string OneLine(const std::string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line;
    for (const char c : text) {
        // Unsigned, because a plain char may be negative: bytes from 0x80 up would then pass the
        // `< 0x20` test and index kHex below zero. As it is they are copied unchanged, so UTF-8
        // text stays readable.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash itself is doubled, so an escape can be told from the same characters in
        // the text. Byte 0x1b comes out as \x1b: 0x1b >> 4 is 1, and 0x1b & 15 is 11, the digit b.
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else if (c == '\t')
            line += "\\t";
        else if (byte < 0x20 || byte == 0x7f)
            line += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
        else
            line += c;
    }
    return line;
}

std::string Padded(std::string text, std::size_t width)
{
    // The max keeps resize from cutting: text longer than `width` stays whole. The width counts
    // bytes, not screen columns.
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

}  // namespace

SettingsCommands::SettingsCommands(std::string programFolder, std::string profileKey,
                                   CommandOutput& output)
    : folder_(std::move(programFolder)), key_(std::move(profileKey)), output_(output)
{
}

// Returns the exit code so that a command can end with `return Refuse(...)`. The callbacks given
// to Edit ignore it and return false, which Edit turns into the same code.
int SettingsCommands::Refuse(const std::string& problem)
{
    output_.err += kPrefix + problem + "\n";
    return kExitRefused;
}

SettingsCommands::Loaded SettingsCommands::Load(ConfigTree& tree) const
{
    // The key has to be in the tree before the first file is read, since both ways of loading
    // below depend on it.
    tree.SetFileKey(key_);
    const ProfileFiles files(folder_);
    if (files.Load(tree) != ProfileFiles::Source::None)
        return Loaded::Profile;
    // Neither file holds a profile that has been through a start. One that still reads whole
    // is taken as it is; one that does not is never written over (it may be a profile of
    // another build's key, or the only copy of the user's settings).
    bool damaged = false;
    for (const std::string& path : {files.ProfilePath(), files.BackupPath()}) {
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            continue;
        if (tree.Load(path, false, ConfigTree::Damage::Fail))
            return Loaded::Profile;
        // Noted rather than returned, because the backup may still read whole. A damaged profile
        // with a readable backup gives Profile; a damaged profile without a backup gives Damaged.
        damaged = true;
    }
    // Nothing from a failed attempt may stay behind: ListDevices goes on with this tree even after
    // Damaged, and Edit fills it with defaults after None.
    tree.Clear();
    return damaged ? Loaded::Damaged : Loaded::None;
}

bool SettingsCommands::LoadToRead(ConfigTree& tree)
{
    switch (Load(tree)) {
    case Loaded::Damaged:
        output_.err += kPrefix + std::string("the profile in ") + folder_ +
                       " cannot be read (damaged, or written with another profile key)\n";
        return false;
    case Loaded::None:
        output_.err += kPrefix + std::string("no profile in ") + folder_ +
                       " yet: these are the values a first start begins from\n";
        // The defaults go into the caller's tree in memory; nothing is saved, so reading leaves
        // the folder without a profile.
        Settings(tree).StoreFirstRunDefaults();
        return true;
    default:
        return true;
    }
}

int SettingsCommands::Get(const std::string& name)
{
    ConfigTree tree;
    if (!LoadToRead(tree))
        return kExitFailed;
    SettingValues values(tree);
    std::string problem;
    const std::optional<SettingEntry> entry = values.Find(name, &problem);
    if (!entry)
        return Refuse(problem);
    // As it is, not as a listing line: a script reads exactly the value.
    output_.out += values.Shown(*entry) + "\n";
    return kExitDone;
}

int SettingsCommands::ListSettings()
{
    ConfigTree tree;
    if (!LoadToRead(tree))
        return kExitFailed;
    SettingValues values(tree);
    const std::vector<SettingEntry> entries = values.All();
    std::size_t width = 0;
    // A first pass finds the longest name, so that the second can line up the columns.
    for (const SettingEntry& entry : entries)
        width = std::max(width, entry.Name().size());
    for (const SettingEntry& entry : entries)
        output_.out += Padded(OneLine(entry.Name()), width) + "  " +
                       Padded(SettingValues::KindName(entry.kind), 6) + "  " +
                       OneLine(values.Shown(entry)) + "\n";
    return kExitDone;
}

int SettingsCommands::Set(const std::vector<std::string>& assignments)
{
    if (assignments.empty())
        return Refuse("--set needs NAME=VALUE");
    return Edit([this, &assignments](ConfigTree& tree) {
        SettingValues values(tree);
        // A refused assignment does not end the loop: the rest are still checked, so one run
        // reports every problem. A single false is enough for Edit to drop the whole tree,
        // accepted values included.
        bool allTaken = true;
        for (const std::string& assignment : assignments) {
            // The split is at the first '=', so a value may contain more of them: "A=b=c" gives
            // the name "A" and the value "b=c".
            const std::size_t equals = assignment.find('=');
            std::string problem;
            std::optional<SettingEntry> entry;
            if (equals == std::string::npos)
                problem = "\"" + assignment + "\" is not NAME=VALUE";
            else
                entry = values.Find(assignment.substr(0, equals), &problem);
            // Without an '=' there is no entry, and the || stops before Assign. `problem` then
            // holds the reason from whichever step failed.
            if (!entry || !values.Assign(*entry, assignment.substr(equals + 1), &problem)) {
                Refuse(problem);
                allTaken = false;
            }
        }
        return allTaken;
    });
}

int SettingsCommands::SetPassword(const std::string& name, const SecretReader& readSecret)
{
    return Edit([this, &name, &readSecret](ConfigTree& tree) {
        SettingValues values(tree);
        std::string problem;
        const std::optional<SettingEntry> entry = values.Find(name, &problem);
        // Asked for only once the name is known to take one.
        if (entry && !entry->secret)
            problem = entry->Name() + " is not a password: set it with --set";
        // `problem` is filled in either case: by Find for an unknown name, by the line above for
        // an entry that is not a password.
        if (!entry || !entry->secret) {
            Refuse(problem);
            return false;
        }
        const std::optional<std::string> secret = readSecret();
        // Tests whether anything was read, not whether it is empty: an empty password goes on to
        // AssignSecret, which decides.
        if (!secret) {
            Refuse("no password was read from standard input");
            return false;
        }
        if (!values.AssignSecret(*entry, *secret, &problem)) {
            Refuse(problem);
            return false;
        }
        return true;
    });
}

int SettingsCommands::AddLiveToken(const std::string& label)
{
    std::string token;
    const int result = Edit([this, &label, &token](ConfigTree& tree) {
        std::string problem;
        const std::optional<std::string> made = LiveTokens::Add(tree, label, &problem);
        if (!made) {
            Refuse(problem);
            return false;
        }
        token = *made;
        return true;
    });
    // The token waits outside the callback until Edit is done, so one whose profile could not be
    // written is never printed.
    if (result == kExitDone)
        output_.out += token + "\n";
    return result;
}

int SettingsCommands::Edit(const std::function<bool(ConfigTree&)>& change)
{
    if (!AppFolders::EnsureProgramFolder(folder_)) {
        output_.err += kPrefix + std::string("unable to create the program folder ") + folder_ + "\n";
        return kExitFailed;
    }
    // One settings command at a time: another one holding the single-instance lock below would
    // be taken for a running copy and sent the signal.
    QLockFile editing(QString::fromStdString(SingleInstance::RuntimeFolder()) +
                      QStringLiteral("/Orvello Stillwave (Settings).lock"));
    // Zero turns off expiry by age, so a command that takes long keeps its lock for as long as its
    // process lives.
    editing.setStaleLockTime(0);
    if (!editing.tryLock(kEditWaitMs)) {
        output_.err += kPrefix + std::string("another settings command is still running; "
                                             "nothing was written\n");
        return kExitFailed;
    }
    // Held from the read to the save: a copy starting meanwhile would load the old profile and
    // later save it over this change.
    SingleInstance instance;
    // Either this command now holds the instance lock, and `runningCopy` is 0, or another process
    // does and its id is kept for the signal in Save. Both lock objects live until Edit returns,
    // which covers the load, the change and the save.
    const bool alone = instance.Acquire();
    const long long runningCopy = alone ? 0 : instance.HolderPid();
    if (!alone && runningCopy <= 0) {
        output_.err += kPrefix + std::string("a copy of the program runs, but its process cannot "
                                             "be found to tell it; nothing was written\n");
        return kExitFailed;
    }
    ConfigTree tree;
    // Stops before the change: Load has emptied the tree, and saving it would replace a profile
    // that may still be of use with little more than defaults.
    if (Load(tree) == Loaded::Damaged) {
        output_.err += kPrefix + std::string("the profile in ") + folder_ +
                       " cannot be read (damaged, or written with another profile key); "
                       "nothing was written\n";
        return kExitFailed;
    }
    // As a first start does; the run counted makes the profile one a start accepts as set up.
    if (!ProfileFiles::IsUsable(tree)) {
        Settings settings(tree);
        settings.StoreFirstRunDefaults();
        settings.SetNumber(SettingId::RunTimes, 1);
    }
    // The change was made to the tree in memory alone, so returning here is all it takes to undo
    // it. The callback has already printed its reasons.
    if (!change(tree)) {
        output_.err += kPrefix + std::string("nothing was written\n");
        return kExitRefused;
    }
    return Save(tree, runningCopy);
}

int SettingsCommands::Save(const ConfigTree& tree, long long runningCopy)
{
    std::string failure;
    if (!ProfileFiles(folder_).Save(tree, &failure)) {
        output_.err += kPrefix + std::string("unable to save the settings: ") + failure + "\n";
        return kExitFailed;
    }
    // Besides meaning that no copy runs, zero or a negative number must not reach kill(), which
    // would take it for a group of processes.
    if (runningCopy <= 0)
        return kExitDone;
    // A failure here comes after the save: the exit code is kExitFailed, yet the new settings are
    // on disk, and the message says so.
    if (::kill(static_cast<pid_t>(runningCopy), SIGHUP) != 0) {
        output_.err += kPrefix + std::string("the settings were saved, but the running copy ") +
                       "(process " + std::to_string(runningCopy) +
                       ") could not be told to reload them: " + std::strerror(errno) + "\n";
        return kExitFailed;
    }
    output_.out += "The running copy (process " + std::to_string(runningCopy) +
                   ") reloads its settings.\n";
    return kExitDone;
}

int SettingsCommands::TrustHostKey(const std::string& destination, const Asker& ask)
{
    // A bare number gets the group prefix first, so "3" and "Destination 3" reach GroupNumber as
    // the same text. An empty argument does not count as a number and is passed on as it is.
    const bool numberAlone = !destination.empty() &&
        destination.find_first_not_of("0123456789") == std::string::npos;
    const std::optional<int> number = DestinationSettings::GroupNumber(
        numberAlone ? std::string(DestinationSettings::kGroupPrefix) + destination : destination);
    if (!number)
        return Refuse("\"" + destination + "\" is not a destination: give N or \"Destination N\"");
    ConfigTree tree;
    // Plain reading is enough, without Edit and its locks, since the tree is not saved here.
    if (!LoadToRead(tree))
        return kExitFailed;
    const std::optional<DestinationSettings> settings = DestinationSettings::Read(tree, *number);
    if (!settings)
        return Refuse("there is no group \"" + DestinationSettings::GroupName(*number) +
                      "\" in the profile");
    const CurlOptions options = CurlOptionsFrom(SettingsReader(tree), folder_);
    return HostKeyTrust(*settings, options).Run(ask, output_);
}

int SettingsCommands::ListDevices(DeviceList& devices)
{
    ConfigTree tree;
    // Not fatal, unlike in the other reading commands: the tree is empty then, and the devices are
    // listed without the profile's cameras. A missing profile gets no message.
    if (Load(tree) == Loaded::Damaged)
        output_.err += kPrefix + std::string("the profile in ") + folder_ +
                       " cannot be read: its network cameras are not listed\n";
    devices.SetNetworkCameras(DeviceList::ProfileCameras(tree));
    return ListDevices(devices, output_);
}

int SettingsCommands::ListDevices(DeviceList& devices, CommandOutput& output)
{
    devices.Enumerate();
    std::size_t width = 0;
    DeviceInfo info;
    // Info returning false marks the end of the list, so no count is needed. Names are measured
    // after escaping because that is the form printed: a tab takes two characters.
    for (int index = 0; devices.Info(index, info); ++index)
        width = std::max(width, OneLine(info.name).size());
    for (int index = 0; devices.Info(index, info); ++index)
        output.out += std::to_string(index) + "  " + Padded(OneLine(info.name), width) + "  " +
                      OneLine(info.version) + "\n";
    return kExitDone;
}

int SettingsCommands::MakeTimelapse(const std::string& from, const std::string& to,
                                    const std::string& out, std::FILE* progress)
{
    ConfigTree tree;
    // Without a profile the video is made by the first-run defaults; a damaged one ends the
    // command before any work starts.
    if (!LoadToRead(tree))
        return kExitFailed;
    return TimelapseCommand(tree, folder_, output_, progress).Run(from, to, out);
}

}  // namespace stillwave
