// Uploads of 100 files of 30 KB to a local FTP server over one kept connection, each stored under
// a temporary name and renamed: by our worker and by curl, in passive (first argument 0) and
// active mode (1), in the clear (second argument 0) and over TLS (1: AUTH TLS on the kept
// control connection, every data connection under TLS, the certificate checked against the test
// authority; passive only for curl, whose active mode never starts TLS on the data connection),
// and by our client driven directly. The "s_per_file" counter compares them.
//
// curl runs as one process that sends every file over its one control connection (its verbose
// output says "Re-using existing connection" for every file after the first): the benchmark
// checks that no transfer after the first opened more connections than the data connection.
// curl 7.88 now and then starts a passive data connection only when its one-second poll times
// out, so its wall time per file depends on how many transfers hit that stall:
// "median_s_per_file" (curl's own time of each transfer) is its cost per file, "stalls" counts
// the transfers that took over half a second.
//
// BM_UploadCycle is one publishing cycle's worth of work at 640 x 480: the copy of the composed
// picture, its JPEG encoding at the default quality and its upload over the kept connection.
// "encode_ms" is the cycle's own work, "ftp_ms" the FTP round trips.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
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

#include "CameraFrame.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "imaging/ImageFiles.h"
#include "imaging/Picture.h"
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
        fs::create_directories(root + "/certs");
        tlsServer = std::make_unique<test::LocalServer>(
            test::NetScript("ftp_server.py"),
            std::vector<std::string>{"--home", root + "/home", "--user", "cam:secret",
                                     "--tls-dir", root + "/certs"});
    }
    ~Setup()
    {
        server.reset();
        tlsServer.reset();
        fs::remove_all(root);
    }

    std::string root;
    std::vector<std::string> names;
    std::vector<std::string> contents;
    std::unique_ptr<test::LocalServer> server;
    std::unique_ptr<test::LocalServer> tlsServer;

    test::LocalServer& Server(bool tls) { return tls ? *tlsServer : *server; }
    std::string TrustedPem() const { return root + "/certs/trusted.pem"; }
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

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A worker logged in to one of the shared servers; false when it could not be.
bool ConnectWorker(FtpWorker& worker, bool active, bool tls = false)
{
    Setup& setup = Shared();
    worker.Client().SetUserName("cam");
    worker.Client().SetPassword("secret");
    worker.Client().SetPassive(!active);
    worker.Client().SetSecurity(tls ? FtpSecurity::Required : FtpSecurity::Plain,
                                tls ? setup.TrustedPem() : std::string());
    worker.Connect("127.0.0.1", setup.Server(tls).Port());
    return WaitUntil([&] { return !worker.IsConnecting(); }) && worker.IsConnected();
}

void BM_FtpWorkerUploads(benchmark::State& state)
{
    Setup& setup = Shared();
    const bool tls = state.range(1) != 0;
    if (!setup.Server(tls).Started())
        return state.SkipWithError(setup.Server(tls).Error().c_str());
    FtpWorker worker(nullptr);
    if (!ConnectWorker(worker, state.range(0) != 0, tls))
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

// What curl wrote out for each transfer of one run: the connections it opened and its time.
struct CurlTransfer {
    int connects = 0;
    double seconds = 0;
};

std::vector<CurlTransfer> ReadCurlTransfers(const std::string& path)
{
    std::vector<CurlTransfer> transfers;
    std::ifstream in(path);
    CurlTransfer transfer;
    while (in >> transfer.connects >> transfer.seconds)
        transfers.push_back(transfer);
    return transfers;
}

// The first transfer opens the control connection and a data connection; a later one that
// opened as many would have opened a control connection of its own.
bool KeptOneConnection(const std::vector<CurlTransfer>& transfers)
{
    if (transfers.size() != static_cast<std::size_t>(kFiles))
        return false;
    return std::all_of(transfers.begin() + 1, transfers.end(), [&](const CurlTransfer& t) {
        return t.connects < transfers.front().connects;
    });
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// One curl process: every file stored as tmp_<name> and renamed, all on one kept connection.
void BM_CurlUploads(benchmark::State& state)
{
    Setup& setup = Shared();
    const bool tls = state.range(1) != 0;
    if (!setup.Server(tls).Started())
        return state.SkipWithError(setup.Server(tls).Error().c_str());
    const bool active = state.range(0) != 0;
    const std::string base =
        "ftp://cam:secret@127.0.0.1:" + std::to_string(setup.Server(tls).Port()) + "/curl/";
    std::vector<std::string> words{"/usr/bin/curl", "-s", "-S", "--ftp-create-dirs"};
    for (int i = 0; i < kFiles; ++i) {
        const std::string& name = setup.names[static_cast<std::size_t>(i)];
        if (i > 0)
            words.push_back("--next");  // options apply to the transfer that follows only
        if (active)
            words.insert(words.end(), {"--ftp-port", "127.0.0.1"});
        if (tls)
            words.insert(words.end(), {"--ssl-reqd", "--cacert", setup.TrustedPem()});
        words.insert(words.end(), {"-w", "%{num_connects} %{time_total}\n"});
        words.insert(words.end(), {"-T", setup.root + "/files/" + name, base + "tmp_" + name,
                                   "-Q", "-RNFR tmp_" + name, "-Q", "-RNTO " + name});
    }
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string outputPath = setup.root + "/curl-transfers.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<double> perFile;
    int stalls = 0;
    for (auto _ : state) {
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            return state.SkipWithError("curl could not start");
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return state.SkipWithError("curl failed");
        state.PauseTiming();
        const std::vector<CurlTransfer> transfers = ReadCurlTransfers(outputPath);
        if (!KeptOneConnection(transfers))
            return state.SkipWithError("curl did not keep one connection for all files");
        for (const CurlTransfer& transfer : transfers) {
            perFile.push_back(transfer.seconds);
            stalls += transfer.seconds > 0.5;
        }
        state.ResumeTiming();
    }
    posix_spawn_file_actions_destroy(&actions);
    SetPerFile(state);
    state.counters["median_s_per_file"] = Median(perFile);
    state.counters["stalls"] = stalls;
}

// One cycle at 640 x 480: the composed picture copied and encoded as the upload worker does it
// (quality from the settings, here the default), then uploaded over the kept connection.
void BM_UploadCycle(benchmark::State& state)
{
    Setup& setup = Shared();
    if (!setup.server->Started())
        return state.SkipWithError(setup.server->Error().c_str());
    FtpWorker worker(nullptr);
    if (!ConnectWorker(worker, false))
        return state.SkipWithError("no connection");
    const QImage composed = bench::CameraFrame(640, 480);
    const ConfigTree tree;
    double encodeSeconds = 0, ftpSeconds = 0;
    std::size_t bytes = 0;
    std::string encoded;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Picture picture(composed.copy());
        picture.SetJpegQuality(JpegQualityOf(SettingsReader(tree)));
        encoded = std::string();
        if (!picture.Encode(ImageType::Jpeg, encoded))
            return state.SkipWithError("encoding failed");
        encodeSeconds += SecondsSince(start);
        const Clock::time_point sent = Clock::now();
        if (!worker.UploadBuffer(encoded.data(), static_cast<std::uint32_t>(encoded.size()),
                                 "cycle/webcam.jpg") ||
            !WaitUntil([&] { return !worker.JobPending(); }) ||
            worker.LastJobResult().outcome != JobOutcome::Done)
            return state.SkipWithError("upload failed");
        ftpSeconds += SecondsSince(sent);
        bytes = encoded.size();
    }
    const double cycles = static_cast<double>(state.iterations());
    state.counters["encode_ms"] = 1000.0 * encodeSeconds / cycles;
    state.counters["ftp_ms"] = 1000.0 * ftpSeconds / cycles;
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_FtpWorkerUploads)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
BENCHMARK(BM_FtpClientUploads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CurlUploads)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
BENCHMARK(BM_UploadCycle)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
}  // namespace stillwave
