// Delivery of 50 messages with a 40 KB picture to a local SMTP server (aiosmtpd): our client
// against curl, one connection per message both ways, in the clear (argument 0) and over
// implicit TLS (1) with the server's certificate checked against the test authority. curl's
// wall time includes starting a process per message; "median_ms_per_message" is curl's own
// time of each delivery (its time_total), beside the same figure of our client, and that is
// what the two are compared by. curl 7.88 ends at the server's 250 for the message and exits
// without QUIT ("left intact"); ours includes QUIT and its 221, which the protocol asks for, so
// it carries one round trip more than curl's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "net/MimeMessage.h"
#include "net/SmtpClient.h"

extern char** environ;

namespace {

using namespace stillwave;

constexpr int kMessages = 50;
constexpr std::size_t kPictureBytes = 40 * 1024;

pid_t Spawn(const std::vector<std::string>& words, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& word : copy)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The aiosmtpd script of the network tests, run for the whole benchmark program.
class LocalSmtpServer {
public:
    explicit LocalSmtpServer(bool implicitTls)
    {
        char folder[] = "/tmp/smtp-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        dir_ = folder;
        const std::string script = std::string(STILLWAVE_NET_SCRIPTS) + "/smtp_server.py";
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> words{"/usr/bin/python3", "-u", script, "--dir", dir_};
        if (implicitTls)
            words.insert(words.end(), {"--tls-dir", dir_, "--implicit"});
        pid_ = Spawn(words, fds[1]);
        close(fds[1]);
        std::string line;
        char c;
        pollfd poller{fds[0], POLLIN, 0};
        while (pid_ > 0 && poll(&poller, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        port_ = static_cast<std::uint16_t>(std::atoi(line.c_str()));
        output_ = fds[0];  // kept open: the server reports every message on it
    }
    ~LocalSmtpServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            close(output_);
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }
    std::uint16_t Port() const { return port_; }
    const std::string& Dir() const { return dir_; }
    // The test authority's certificate (implicit TLS only).
    std::string TrustedPem() const { return dir_ + "/trusted.pem"; }
    // Reads what the server reported so far, so its pipe never fills.
    void Drain()
    {
        char buffer[4096];
        pollfd poller{output_, POLLIN, 0};
        while (output_ >= 0 && poll(&poller, 1, 0) > 0 && read(output_, buffer, sizeof buffer) > 0) {
        }
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::uint16_t port_ = 0;
    std::string dir_;
};

LocalSmtpServer& Server(bool implicitTls)
{
    static LocalSmtpServer plain(false);
    static LocalSmtpServer tls(true);
    return implicitTls ? tls : plain;
}

MimeMessage BenchMessage()
{
    std::string picture(kPictureBytes, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 2654435761u >> 13);
    MimeMessage message;
    message.StartMessage("ops@example.net", "Cam <cam@example.org>", "Motion at the door");
    message.AddText("Motion was seen at the front door.");
    message.AddAttachment("cam.jpg", picture.data(), picture.size());
    return message;
}

double MedianMs(std::vector<double> seconds)
{
    if (seconds.empty())
        return 0;
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    return 1000.0 * seconds[seconds.size() / 2];
}

class DoneWaiter : public SmtpProgressWindow {
public:
    void SmtpProgressMessage(std::uint32_t, SmtpProgress code, const SmtpClient&) override
    {
        if (code != SmtpProgress::Done && code != SmtpProgress::Failed)
            return;
        std::lock_guard lock(mutex_);
        ended_ = true;
        failed_ = failed_ || code == SmtpProgress::Failed;
        changed_.notify_all();
    }
    bool Wait()
    {
        std::unique_lock lock(mutex_);
        const bool ended = changed_.wait_for(lock, std::chrono::seconds(10), [this] { return ended_; });
        ended_ = false;
        return ended && !failed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    bool failed_ = false;
};

void BM_SmtpClient50Messages(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    LocalSmtpServer& server = Server(tls);
    if (server.Port() == 0) {
        state.SkipWithError("the local SMTP server did not start");
        return;
    }
    const MimeMessage message = BenchMessage();
    DoneWaiter waiter;
    SmtpClient client;
    client.SetServerPort(server.Port());
    if (tls)
        client.SetSecurity(EmailSecurity::Implicit, server.TrustedPem());
    client.SetProgressWindow(&waiter, 1);
    std::vector<double> perMessage;
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!client.Send(message, {}, "127.0.0.1", nullptr, 0) || !waiter.Wait()) {
                state.SkipWithError("delivery failed");
                return;
            }
            perMessage.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        server.Drain();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["median_ms_per_message"] = MedianMs(perMessage);
}
BENCHMARK(BM_SmtpClient50Messages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Curl50Messages(benchmark::State& state)
{
    const bool tls = state.range(0) != 0;
    LocalSmtpServer& server = Server(tls);
    if (server.Port() == 0 || access("/usr/bin/curl", X_OK) != 0) {
        state.SkipWithError("no local SMTP server or no curl");
        return;
    }
    const std::string file = server.Dir() + "/message.eml";
    std::ofstream(file, std::ios::binary) << BenchMessage().Write();
    const std::string url =
        std::string(tls ? "smtps" : "smtp") + "://127.0.0.1:" + std::to_string(server.Port());
    std::vector<std::string> words{"/usr/bin/curl", "-s", url, "--mail-from", "cam@example.org",
                                   "--mail-rcpt", "ops@example.net", "-T", file};
    if (tls)
        words.insert(words.end(), {"--ssl-reqd", "--cacert", server.TrustedPem()});
    words.insert(words.end(), {"-w", "%{time_total}\n"});
    const std::string times = server.Dir() + "/curl-times.txt";
    const int timesFd = open(times.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            const pid_t pid = Spawn(words, timesFd);
            int status = 0;
            if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0) {
                state.SkipWithError("curl failed");
                close(timesFd);
                return;
            }
        }
        server.Drain();
    }
    close(timesFd);
    std::vector<double> perMessage;
    std::ifstream in(times);
    for (double seconds = 0; in >> seconds;)
        perMessage.push_back(seconds);
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["median_ms_per_message"] = MedianMs(perMessage);
}
BENCHMARK(BM_Curl50Messages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
