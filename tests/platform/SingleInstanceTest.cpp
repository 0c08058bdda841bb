#include "platform/SingleInstance.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace stillwave {
namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kPollMs = 5;

// A raw client of the socket: connects and sends what it is given, and stays connected until
// it goes out of scope.
class RawClient {
public:
    RawClient(const std::string& path, const std::string& bytes)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (connected_ && !bytes.empty()) {
            EXPECT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(bytes.size()));
        }
    }
    ~RawClient() { ::close(fd_); }
    bool Connected() const { return connected_; }

private:
    int fd_ = -1;
    bool connected_ = false;
};

bool RaisedTo(const int& raised, int count)
{
    return test::WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return raised >= count;
        },
        kTimeoutMs, kPollMs);
}

TEST(SingleInstance, ALaterCopyAsksTheFirstToComeForward)
{
    int raised = 0;
    std::string path;
    {
        SingleInstance first;
        ASSERT_TRUE(first.Acquire());
        ASSERT_TRUE(first.Listen([&] { ++raised; }));
        path = first.SocketPath();
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        SingleInstance second;
        ASSERT_FALSE(second.Acquire());
        EXPECT_FALSE(second.Listen([] {})) << "only the lock's holder listens";
        // A peer that says nothing, or something else, does not hold up the one that asks.
        RawClient silent(path, "");
        RawClient foreign(path, "hello, is anyone there?\n");
        ASSERT_TRUE(silent.Connected());
        EXPECT_TRUE(second.AskToRaise());
        ASSERT_TRUE(RaisedTo(raised, 1));
        RawClient split(path, "rai");
        EXPECT_TRUE(second.AskToRaise());
        ASSERT_TRUE(RaisedTo(raised, 2));
        EXPECT_EQ(raised, 2) << "the foreign and the cut-short requests raise nothing";
    }
    struct stat gone;
    EXPECT_NE(::stat(path.c_str(), &gone), 0) << "the socket goes with its copy";
    SingleInstance late;
    EXPECT_FALSE(late.AskToRaise()) << "nobody to tell";
}

// A copy that crashed leaves its socket behind; the next holder of the lock replaces it, but
// never removes anything that is not a socket.
TEST(SingleInstance, ASocketLeftBehindIsReplaced)
{
    SingleInstance probe;
    const std::string path = probe.SocketPath();
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);  // bound and gone, as after a crash
    }
    int raised = 0;
    {
        SingleInstance first;
        ASSERT_TRUE(first.Acquire());
        ASSERT_TRUE(first.Listen([&] { ++raised; }));
        EXPECT_TRUE(probe.AskToRaise());
        ASSERT_TRUE(RaisedTo(raised, 1));
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    SingleInstance first;
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(first.Listen([] {}));
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "not ours to remove";
    ::unlink(path.c_str());
}

// A later copy learns which process holds the lock and whether it is a copy without a window;
// a marker that a crashed headless copy left says nothing about the copy now holding the lock.
TEST(SingleInstance, TheLockHolderSaysWhetherItIsHeadless)
{
    const std::string marker =
        SingleInstance::RuntimeFolder() + "/Orvello Stillwave (Single Instance).headless";
    const long long self = ::getpid();
    struct Case {
        SingleInstance::Role role;
        const char* leftBehind;  // a marker there before the lock is taken
        bool headless;
    };
    const Case cases[] = {
        {SingleInstance::Role::Headless, nullptr, true},
        {SingleInstance::Role::Window, nullptr, false},
        {SingleInstance::Role::Window, "headless 999999\n", false},
        {SingleInstance::Role::Window, "headless self", false},  // this pid, written below
    };
    for (const Case& c : cases) {
        if (c.leftBehind) {
            const std::string text = std::string(c.leftBehind) == "headless self"
                                         ? "headless " + std::to_string(self) + "\n"
                                         : c.leftBehind;
            std::FILE* file = std::fopen(marker.c_str(), "w");
            ASSERT_NE(file, nullptr);
            std::fputs(text.c_str(), file);
            std::fclose(file);
        }
        {
            SingleInstance holder;
            ASSERT_TRUE(holder.Acquire(c.role));
            SingleInstance later;
            ASSERT_FALSE(later.Acquire());
            const SingleInstance::Holder seen = later.LockHolder();
            EXPECT_EQ(seen.pid, self);
            EXPECT_EQ(seen.headless, c.headless) << (c.leftBehind ? c.leftBehind : "no marker");
        }
        struct stat gone;
        EXPECT_NE(::stat(marker.c_str(), &gone), 0) << "the marker goes with the lock";
    }
}

}  // namespace
}  // namespace stillwave
