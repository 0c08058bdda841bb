// Uploads of 100 files of 30 KB to a local FTP server over one kept connection, each stored under
// a temporary name and renamed: by our worker, by our client driven directly, and by curl (one
// process, all uploads on one connection). The "s_per_file" counter compares them.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/FtpClient.h"
#include "net/FtpWorker.h"
#include "net/LocalServer.h"

extern char** environ;

namespace stillwave {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100;
constexpr std::size_t kFileBytes = 30 * 1024;
constexpr int kWaitMs = 30000;

// The server, the home folder it serves and the 100 local files, shared by every benchmark.
struct Setup {
    Setup()
    {
        char pattern[] = "/tmp/stillwave-ftpbench-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root + "/home");
        fs::create_directories(root + "/files");
        for (int i = 0; i < kFiles; ++i) {
            std::string bytes(kFileBytes, '\0');
            for (std::size_t j = 0; j < bytes.size(); ++j)
                bytes[j] = static_cast<char>((j * 31 + static_cast<std::size_t>(i)) & 0xFF);
            names.push_back("pic" + std::to_string(i) + ".jpg");
            std::ofstream(root + "/files/" + names.back(), std::ios::binary) << bytes;
            contents.push_back(std::move(bytes));
        }
        server = std::make_unique<test::LocalServer>(
            test::NetScript("ftp_server.py"),
            std::vector<std::string>{"--home", root + "/home", "--user", "cam:secret"});
    }
    ~Setup()
    {
        server.reset();
        fs::remove_all(root);
    }

    std::string root;
    std::vector<std::string> names;
    std::vector<std::string> contents;
    std::unique_ptr<test::LocalServer> server;
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

void SetPerFile(benchmark::State& state)
{
    state.counters["s_per_file"] = benchmark::Counter(
        kFiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool WaitUntil(const std::function<bool()>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

void BM_FtpWorkerUploads(benchmark::State& state)
{
    Setup& setup = Shared();
    if (!setup.server->Started())
        return state.SkipWithError(setup.server->Error().c_str());
    FtpWorker worker(nullptr);
    worker.Client().SetUserName("cam");
    worker.Client().SetPassword("secret");
    worker.Connect("127.0.0.1", setup.server->Port());
    if (!WaitUntil([&] { return !worker.IsConnecting(); }) || !worker.IsConnected())
        return state.SkipWithError("no connection");
    for (auto _ : state) {
        for (int i = 0; i < kFiles; ++i) {
            const std::string& bytes = setup.contents[static_cast<std::size_t>(i)];
            worker.UploadBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                "worker/" + setup.names[static_cast<std::size_t>(i)]);
            if (!WaitUntil([&] { return !worker.JobPending(); }))
                return state.SkipWithError("upload stuck");
        }
    }
    SetPerFile(state);
}

// The client alone, each upload started from its completion report.
struct ClientDriver {
    std::mutex mutex;
    std::condition_variable changed;
    int loggedIn = 0;
    int ended = 0;

    static void OnProgress(FtpClient*, void* user, std::uint32_t kind, std::uint32_t)
    {
        auto* self = static_cast<ClientDriver*>(user);
        {
            std::lock_guard lock(self->mutex);
            (kind == ftp_progress::LoggedIn ? self->loggedIn : self->ended) += 1;
        }
        self->changed.notify_all();
    }
    bool WaitFor(int* counter, int value)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                [&] { return *counter >= value; });
    }
};

void BM_FtpClientUploads(benchmark::State& state)
{
    Setup& setup = Shared();
    if (!setup.server->Started())
        return state.SkipWithError(setup.server->Error().c_str());
    ClientDriver driver;
    FtpClient client(nullptr);
    client.SetUserName("cam");
    client.SetPassword("secret");
    client.SetProgressCallback(&ClientDriver::OnProgress, &driver);
    client.Connect("127.0.0.1", setup.server->Port(), nullptr, 0);
    if (!driver.WaitFor(&driver.loggedIn, 1))
        return state.SkipWithError("no login");
    for (auto _ : state) {
        for (int i = 0; i < kFiles; ++i) {
            const std::string& bytes = setup.contents[static_cast<std::size_t>(i)];
            const int before = driver.ended;
            if (!client.UploadBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                     "client/" + setup.names[static_cast<std::size_t>(i)]) ||
                !driver.WaitFor(&driver.ended, before + 1))
                return state.SkipWithError("upload failed");
        }
    }
    SetPerFile(state);
    client.Reset();
}

// One curl process: every file stored as tmp_<name> and renamed, all on one kept connection.
void BM_CurlUploads(benchmark::State& state)
{
    Setup& setup = Shared();
    if (!setup.server->Started())
        return state.SkipWithError(setup.server->Error().c_str());
    const std::string base =
        "ftp://cam:secret@127.0.0.1:" + std::to_string(setup.server->Port()) + "/curl/";
    std::vector<std::string> words{"/usr/bin/curl", "-s", "-S", "--ftp-create-dirs"};
    for (int i = 0; i < kFiles; ++i) {
        const std::string& name = setup.names[static_cast<std::size_t>(i)];
        if (i > 0)
            words.push_back("--next");
        words.insert(words.end(), {"-T", setup.root + "/files/" + name, base + "tmp_" + name,
                                   "-Q", "-RNFR tmp_" + name, "-Q", "-RNTO " + name});
    }
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return state.SkipWithError("curl could not start");
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return state.SkipWithError("curl failed");
    }
    SetPerFile(state);
}

BENCHMARK(BM_FtpWorkerUploads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FtpClientUploads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CurlUploads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
}  // namespace stillwave
