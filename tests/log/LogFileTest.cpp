#include "log/LogFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace stillwave {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

void PlantSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the socket's name stays in the folder
}

// Whatever holds the log's name and is not a regular file of its own is replaced by a fresh
// file: no other file is emptied or written through it, and no write waits for a FIFO's reader
// (100 000 bytes are more than a pipe holds).
TEST(LogFileTest, AnythingButARegularFileOfItsOwnIsReplaced)
{
    TempDir dir;
    const std::string path = dir.File("Log.txt");
    const std::string victim = dir.File("thesis.txt");
    int reader = -1;  // a FIFO's reader that never reads
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a FIFO nobody reads", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a FIFO whose reader stalls",
         [&] {
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
             reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
             ASSERT_GE(reader, 0);
         }},
        {"a symbolic link", [&] { ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0); }},
        {"a hard link", [&] { ASSERT_EQ(::link(victim.c_str(), path.c_str()), 0); }},
        {"a socket", [&] { PlantSocket(path); }},
        {"an old log", [&] { WriteFile(path, "the last run's entries"); }},
    };
    const std::string block(100000, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(victim, "three years of work");
        c.plant();
        LogFile file;
        ASSERT_TRUE(file.Open(path));
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        // Checked before writing: a FIFO left in place would stall the write below.
        ASSERT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_nlink, 1u);

        file.Queue(block);
        file.WritePending();
        file.Close();
        EXPECT_EQ(ReadFile(path), block);
        EXPECT_EQ(ReadFile(victim), "three years of work");
        ASSERT_EQ(::unlink(path.c_str()), 0);
        if (reader >= 0)
            ::close(reader);
        reader = -1;
    }
}

TEST(LogFileTest, AFolderInItsPlaceIsKeptAndTheLogRunsWithoutAFile)
{
    TempDir dir;
    const std::string path = dir.File("Log.txt");
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    WriteFile(path + "/kept.txt", "kept");
    LogFile file;
    EXPECT_FALSE(file.Open(path));
    file.Queue("dropped");
    file.WritePending();
    EXPECT_EQ(ReadFile(path + "/kept.txt"), "kept");
}

}  // namespace
}  // namespace stillwave
