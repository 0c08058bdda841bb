#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Subprocess.h"

namespace stillwave::test {

// Another program a test runs: the program's own Subprocess, with the standard input a pipe only
// this object holds open, so a child that watches it ends with the test process even when no
// destructor runs, and with its output kept whole.
class ChildProcess : public Subprocess {
public:
    struct Options : Subprocess::Options {
        Options()
        {
            input = Input::Pipe;
            captureLimitBytes = SIZE_MAX;
        }
    };

    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const Options& options = Options())
        : Subprocess(program, arguments, options)
    {
    }
};

using RunResult = Subprocess::Result;

// Runs a program to its end, stopping it after `timeoutMs`.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                            int timeoutMs)
{
    return Subprocess::Run(program, arguments, ChildProcess::Options(), timeoutMs);
}

}  // namespace stillwave::test
