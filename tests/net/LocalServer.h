#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace stillwave::test {

// A server program for one test, run as `/usr/bin/python3 -u <script> <args...>` on 127.0.0.1.
// The script must print the TCP port it listens on as the first line of its standard output;
// anything it prints later can be read with ReadLine. Its standard error goes to `stderrPath`
// (or is dropped when that is empty). The child is a ChildProcess, terminated and reaped by the
// destructor.
//
// Its standard input is a pipe that only this object holds open. A script that bounds its
// lifetime (server_lifetime.py) ends when that pipe closes, so the server goes with its test
// even when the test process aborts and no destructor runs.
class LocalServer {
public:
    static constexpr int kStartTimeoutMs = 15000;

    LocalServer(const std::string& script, const std::vector<std::string>& args,
                const std::string& stderrPath = std::string(),
                int startTimeoutMs = kStartTimeoutMs);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    bool Started() const { return port_ != 0; }
    std::uint16_t Port() const { return port_; }
    // Why the start failed (empty when it did not).
    const std::string& Error() const { return error_; }
    // The next line of the script's output without its line end; false after `timeoutMs` or at
    // the end of the output.
    bool ReadLine(std::string* line, int timeoutMs);
    // Ends the child now (its input closed, SIGTERM, then SIGKILL after a grace period) and
    // reaps it.
    void Stop();
    // Closes the child's standard input, as the end of the test process would.
    void CloseInput();
    // Waits up to `timeoutMs` for the child to end by itself and reaps it; true when it ended.
    bool WaitForExit(int timeoutMs);

private:
    std::unique_ptr<ChildProcess> child_;
    std::uint16_t port_ = 0;
    std::string error_;
};

// The folder of this test source tree's scripts (tests/net).
std::string NetScript(const std::string& name);

}  // namespace stillwave::test
