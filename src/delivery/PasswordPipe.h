#pragma once

#include <string>

namespace stillwave {

// Hands a secret to a child program that reads it from a file named on its command line, without
// the secret ever being stored in a file system or shown in an argument list: the "file" is a
// named pipe, mode 0600, in a fresh folder of mode 0700. The child's open blocks until Feed
// writes the secret; Feed then closes the pipe (the child reads to its end) and removes the pipe
// and its folder at once. Whatever happens, the destructor removes them too.
class PasswordPipe {
public:
    explicit PasswordPipe(std::string contents);
    ~PasswordPipe();
    PasswordPipe(const PasswordPipe&) = delete;
    PasswordPipe& operator=(const PasswordPipe&) = delete;

    // The pipe was made; else Error tells why.
    bool Ready() const { return !path_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }

    // Never blocks. When a reader has the pipe open: writes the contents, closes, removes the
    // pipe and returns true. False while no reader is there yet (and after a failed write, when
    // the pipe is removed all the same).
    bool Feed();
    // Removes the pipe and its folder; the contents are wiped. Idempotent.
    void Remove();

private:
    std::string contents_;
    std::string folder_;
    std::string path_;
    std::string error_;
};

}  // namespace stillwave
