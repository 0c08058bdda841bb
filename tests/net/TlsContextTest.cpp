// The user's trusted certificates file: read only when it is a regular file, never blocking on
// whatever else stands in its place, and refused with a text that names it.
#include "net/TlsContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/FtpWorker.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

using test::Fixture;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using ::testing::HasSubstr;

// Feeds a certificate into a FIFO as soon as a reader opens it, then closes it: a reader that
// opened and read it would find a complete file.
class FifoFeeder {
public:
    FifoFeeder(std::string path, std::string bytes) : path_(std::move(path))
    {
        thread_ = std::thread([this, bytes = std::move(bytes)] {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);  // a reader gone already: EPIPE, no signal
            const int fd = ::open(path_.c_str(), O_WRONLY);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t put = ::write(fd, bytes.data(), bytes.size());
                ::close(fd);
            }
        });
    }
    ~FifoFeeder()
    {
        // Opening as a reader releases the feeder if nobody else did.
        const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        thread_.join();
        if (reader >= 0)
            ::close(reader);
    }

private:
    std::string path_;
    std::thread thread_;
};

TEST(TlsContextTest, OnlyARegularFileOfCertificatesIsRead)
{
    TempDir dir;
    const std::string certificate = ReadFile(Fixture("net/trusted.pem"));
    const std::string path = dir.File("trusted.pem");
    std::unique_ptr<FifoFeeder> feeder;
    const struct {
        const char* what;
        std::function<std::string()> plant;  // the path to use
        const char* refusal;                 // empty: accepted
    } cases[] = {
        {"a certificate", [&] { WriteFile(path, certificate); return path; }, ""},
        {"a link to a certificate",
         [&] {
             WriteFile(dir.File("real.pem"), certificate);
             ::symlink(dir.File("real.pem").c_str(), path.c_str());
             return path;
         },
         ""},
        {"a FIFO with a certificate ready",
         [&] {
             ::mkfifo(path.c_str(), 0600);
             feeder = std::make_unique<FifoFeeder>(path, certificate);
             return path;
         },
         "is not a regular file"},
        {"a device", [] { return std::string("/dev/null"); }, "is not a regular file"},
        {"a folder", [&] { ::mkdir(path.c_str(), 0700); return path; }, "is not a regular file"},
        {"a missing file", [&] { return path; }, "Unable to read"},
        {"no certificate", [&] { WriteFile(path, "hello\n"); return path; },
         "holds no certificate"},
        {"a huge file",
         [&] {
             WriteFile(path, certificate);
             ::truncate(path.c_str(), 9 * 1024 * 1024);
             return path;
         },
         "is larger than 8 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string used = c.plant();
        std::string error;
        const std::shared_ptr<TlsContext> context = TlsContext::Create(used, &error);
        feeder.reset();
        if (*c.refusal == '\0') {
            EXPECT_TRUE(context) << error;
        } else {
            EXPECT_FALSE(context);
            EXPECT_THAT(error, HasSubstr(c.refusal));
            EXPECT_THAT(error, HasSubstr(used));
        }
        std::filesystem::remove_all(path);
        std::filesystem::remove(dir.File("real.pem"));
    }
}

// The reported case: publishing with a FIFO named as the trusted certificates file ends the
// connect at once, with an entry naming the file, instead of blocking the upload worker.
TEST(TlsContextTest, AFifoAsTrustedFileEndsTheConnectWithAnEntry)
{
    TempDir dir;
    const std::string fifo = dir.File("trusted.pem");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    UserStore store;
    EventLog log(store);
    FtpWorker worker(&log);
    worker.Client().SetSecurity(FtpSecurity::Required, fifo);
    ASSERT_TRUE(worker.Connect("127.0.0.1", 9));
    ASSERT_TRUE(test::WaitUntil([&] { return !worker.IsConnecting(); }, 15000));
    EXPECT_FALSE(worker.IsConnected());
    bool named = false;
    for (const LogRecord& record : log.Records())
        named = named || (record.message + record.location).find(fifo) != std::string::npos;
    EXPECT_TRUE(named);
}

}  // namespace
}  // namespace stillwave
