/*
 * Runs a Python script as a child process and learns its port from the first line it prints. The
 * constructor does this whole handshake and ends with either a port or an error text. Later calls
 * go straight to the child.
 */
#include "net/LocalServer.h"

#include <cstdlib>

namespace stillwave::test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

}  // namespace

std::string NetScript(const std::string& name)
{
    return std::string(STILLWAVE_NET_SCRIPTS) + "/" + name;
}

LocalServer::LocalServer(const std::string& script, const std::vector<std::string>& args,
                         const std::string& stderrPath, int startTimeoutMs)
{
    // With -u Python doesn't buffer its output; otherwise the port line could sit in the script's
    // buffer until the timeout.
    std::vector<std::string> arguments{"-u", script};
    arguments.insert(arguments.end(), args.begin(), args.end());
    ChildProcess::Options options;
    options.stderrPath = stderrPath.empty() ? "/dev/null" : stderrPath;
    child_ = std::make_unique<ChildProcess>(kPython, arguments, options);
    if (!child_->Started()) {
        error_ = child_->Error();
        return;
    }
    std::string line;
    if (!child_->ReadLine(&line, startTimeoutMs)) {
        error_ = "no port line from " + script;
        Stop();
        return;
    }
    char* end = nullptr;
    const unsigned long port = std::strtoul(line.c_str(), &end, 10);
    // No digits leaves end at the start. The range check precedes the 16-bit cast, which would
    // turn 70000 into 4464.
    if (end == line.c_str() || port == 0 || port > 65535) {
        error_ = "bad port line: " + line;
        Stop();
        return;
    }
    port_ = static_cast<std::uint16_t>(port);
}

LocalServer::~LocalServer() = default;

// The constructor sets child_ before any early return, so the forwarding methods have an object
// even after a failed start.
bool LocalServer::ReadLine(std::string* line, int timeoutMs)
{
    return child_->ReadLine(line, timeoutMs);
}

void LocalServer::CloseInput()
{
    child_->CloseInput();
}

bool LocalServer::WaitForExit(int timeoutMs)
{
    return child_->WaitForExit(timeoutMs);
}

void LocalServer::Stop()
{
    child_->Stop();
}

}  // namespace stillwave::test
