// One picture of 100 KB put under the current name, over and over, by each added destination
// with its connection kept (as its queue keeps it), beside curl's command line doing the same
// transfers in one process, so that it too reuses its connection: "ms_per_picture" compares them.
// Each destination's server runs on 127.0.0.1, started as the tests start it.
//
// The same transfer: SFTP writes a temporary name, removes the old picture and renames (curl
// -Q "-*rm", -Q "-rename", its host key pinned with --hostpubsha256); WebDAV PUTs a temporary
// name and MOVEs it over the final one; POST sends one form with the picture as its file field;
// S3 PUTs the object signed with Signature Version 4 and its payload's hash.
//
// BM_PublishCycle is one publishing cycle to four destinations at once, as the program runs it:
// the picture handed to the upload queues of an SFTP, a WebDAV and an S3 destination (each on
// threads of its own, through its spool folder) and uploaded to the FTP server by the FTP
// worker over its kept connection, timed until every one of them has confirmed it. Each
// destination's cycle alone is timed the same way, in turn with the four together, so a slow
// spell of the machine weighs on both: "<kind>_ms" per cycle alone, "cycle_ms" all four,
// "slowest_ms" the slowest alone, and "ratio" is cycle_ms / (slowest_ms + 5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "net/Base64.h"
#include "net/FtpWorker.h"
#include "net/LocalServer.h"
#include "platform/UserStore.h"
#include "publish/DestinationFactory.h"
#include "publish/DestinationQueues.h"
#include "publish/DestinationTestSupport.h"
#include "publish/KnownHosts.h"
#include "publish/NginxDavServer.h"
#include "publish/SftpDestination.h"
#include "publish/SshServer.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

constexpr int kPictures = 50;  // per iteration, on both sides
constexpr std::size_t kPictureBytes = 100 * 1024;
constexpr char kCurl[] = "/usr/bin/curl";
constexpr char kAccessKey[] = "STILLWAVEBENCHKEY";
constexpr char kSecretKey[] = "stillwave-bench-secret";

// One kind's server, the settings of a destination on it, and curl's arguments for one picture.
struct Bench {
    DestinationSettings settings;
    CurlOptions options;
    std::function<std::vector<std::string>(int index)> curlArguments;
    std::function<void()> afterIteration = [] {};
    std::string error;
};

struct Shared {
    test::TempDir folder;
    std::string picturePath = folder.File("webcam.jpg");
    std::string picture = test::TestPicture(kPictureBytes);
    std::unique_ptr<test::SshServer> ssh;
    std::unique_ptr<test::NginxDavServer> dav;
    std::unique_ptr<test::LocalServer> receiver;
    std::unique_ptr<test::LocalServer> gateway;
    std::unique_ptr<test::LocalServer> ftp;

    Shared() { test::WriteFile(picturePath, picture); }
};

Shared& Servers()
{
    static Shared shared;
    return shared;
}

Bench MakeSftp()
{
    Shared& shared = Servers();
    Bench bench;
    shared.ssh = std::make_unique<test::SshServer>();
    if (!shared.ssh->Started()) {
        bench.error = shared.ssh->Error();
        return bench;
    }
    bench.options.knownHostsPath = shared.folder.File("KnownHosts");
    bench.settings.kind = "sftp";
    bench.settings.url = shared.ssh->Url();
    bench.settings.userName = test::SshServer::UserName();
    bench.settings.keyFile = shared.ssh->ClientKey();
    bench.settings.password = test::SshServer::kClientPassphrase;
    SftpDestination trusting(bench.settings, bench.options);
    std::string reason;
    const auto key = trusting.FetchHostKey(&reason);
    if (!key || !trusting.TrustHostKey(*key, &reason)) {
        bench.error = reason;
        return bench;
    }
    std::string pin = key->Fingerprint().substr(7);
    const std::string folder = shared.ssh->RemoteFolder();
    const std::string url = bench.settings.url;
    const std::string user = bench.settings.userName + ":";
    bench.curlArguments = [=](int index) {
        const std::string temporary = ".webcam.jpg." + std::to_string(index) + ".part";
        return std::vector<std::string>{
            "--hostpubsha256", pin, "-u", user, "--key", bench.settings.keyFile, "--pass",
            test::SshServer::kClientPassphrase, "--ftp-create-dirs", "-T",
            Servers().picturePath, "-Q", "-*rm \"" + folder + "/webcam.jpg\"", "-Q",
            "-rename \"" + folder + "/" + temporary + "\" \"" + folder + "/webcam.jpg\"",
            url + "/" + temporary};
    };
    return bench;
}

Bench MakeWebDav()
{
    Shared& shared = Servers();
    Bench bench;
    shared.dav = std::make_unique<test::NginxDavServer>();
    if (!shared.dav->Started()) {
        bench.error = shared.dav->Error();
        return bench;
    }
    bench.options.trustedCertificates = shared.dav->TrustedCertificates();
    bench.settings.kind = "webdav";
    bench.settings.url = shared.dav->Url();
    bench.settings.userName = test::NginxDavServer::kUser;
    bench.settings.password = test::NginxDavServer::kPassword;
    const std::string login = bench.settings.userName + ":" + bench.settings.password;
    const std::string url = bench.settings.url;
    const std::string trusted = bench.options.trustedCertificates;
    bench.curlArguments = [=](int index) {
        const std::string temporary = url + ".webcam.jpg." + std::to_string(index) + ".part";
        return std::vector<std::string>{
            "--cacert", trusted, "-u", login, "-H", "Content-Type: image/jpeg", "-T",
            Servers().picturePath, temporary, "--next", "--cacert", trusted, "-u", login, "-X",
            "MOVE", "-H", "Destination: " + url + "webcam.jpg", "-H", "Overwrite: T", temporary};
    };
    return bench;
}

Bench MakePost()
{
    Shared& shared = Servers();
    Bench bench;
    shared.receiver = std::make_unique<test::LocalServer>(
        test::PublishScript("http_receiver.py"),
        std::vector<std::string>{"--tls-dir", shared.folder.Path()});
    if (!shared.receiver->Started()) {
        bench.error = shared.receiver->Error();
        return bench;
    }
    bench.options.trustedCertificates = shared.folder.File("trusted.pem");
    bench.settings.kind = "post";
    bench.settings.url =
        "https://127.0.0.1:" + std::to_string(shared.receiver->Port()) + "/upload.php";
    bench.settings.userName = "webcam";
    bench.settings.password = "post secret";
    // The receiver prints a line for every picture: read, so its output pipe never fills.
    bench.afterIteration = [] {
        std::string line;
        while (Servers().receiver->ReadLine(&line, 100)) {
        }
    };
    const Bench made = bench;
    bench.curlArguments = [made](int) {
        return std::vector<std::string>{
            "--cacert", made.options.trustedCertificates, "-u", "webcam:post secret", "-F",
            "file=@" + Servers().picturePath + ";filename=webcam.jpg;type=image/jpeg",
            made.settings.url};
    };
    return bench;
}

Bench MakeS3()
{
    Shared& shared = Servers();
    Bench bench;
    shared.gateway = std::make_unique<test::LocalServer>(
        test::PublishScript("s3_gateway.py"),
        std::vector<std::string>{"--dir", shared.folder.File("cluster"), "--access-key",
                                 kAccessKey, "--secret-key", kSecretKey},
        shared.folder.File("gateway.log"), 120000);
    if (!shared.gateway->Started()) {
        bench.error = shared.gateway->Error();
        return bench;
    }
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(shared.gateway->Port());
    const std::string login = std::string(kAccessKey) + ":" + kSecretKey;
    test::RunProgram(kCurl, {"-sS", "--aws-sigv4", "aws:amz:us-east-1:s3", "-u", login, "-H",
                             "x-amz-content-sha256: UNSIGNED-PAYLOAD", "-X", "PUT",
                             endpoint + "/webcam"},
                     30000);
    bench.settings.kind = "s3";
    bench.settings.url = endpoint + "/webcam";
    bench.settings.userName = kAccessKey;
    bench.settings.password = kSecretKey;
    bench.settings.cacheControl = "max-age=30";
    const std::string hash = test::Sha256Hex(shared.picture);
    const std::string url = bench.settings.url + "/webcam.jpg";
    bench.curlArguments = [=](int) {
        return std::vector<std::string>{"--aws-sigv4", "aws:amz:us-east-1:s3", "-u", login,
                                        "-H", "x-amz-content-sha256: " + hash, "-H",
                                        "Content-Type: image/jpeg", "-H",
                                        "Cache-Control: max-age=30", "-T",
                                        Servers().picturePath, url};
    };
    return bench;
}

const Bench& BenchOf(const std::string& kind)
{
    static const Bench sftp = MakeSftp();
    static const Bench webdav = MakeWebDav();
    static const Bench post = MakePost();
    static const Bench s3 = MakeS3();
    if (kind == "sftp")
        return sftp;
    if (kind == "webdav")
        return webdav;
    if (kind == "post")
        return post;
    return s3;
}

void ReportPerPicture(benchmark::State& state, double totalSeconds)
{
    state.counters["ms_per_picture"] =
        benchmark::Counter(totalSeconds * 1000.0 / kPictures, benchmark::Counter::kAvgIterations);
}

void Ours(benchmark::State& state, const std::string& kind)
{
    const Bench& bench = BenchOf(kind);
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    const auto destination = MakeDestination(bench.settings, bench.options);
    const JobResult open = destination->Open();
    if (open.outcome != JobOutcome::Done) {
        state.SkipWithError(open.reason.c_str());
        return;
    }
    const std::string& picture = Servers().picture;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPictures; ++i) {
            const JobResult put = destination->Put("webcam.jpg", picture);
            if (put.outcome != JobOutcome::Done) {
                state.SkipWithError(put.reason.c_str());
                return;
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bench.afterIteration();
    }
    ReportPerPicture(state, seconds);
    destination->Close();
}

void Curl(benchmark::State& state, const std::string& kind)
{
    const Bench& bench = BenchOf(kind);
    if (!bench.error.empty()) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    std::vector<std::string> arguments{"-sS", "-f", "-o", "/dev/null"};
    for (int i = 0; i < kPictures; ++i) {
        if (i > 0)
            arguments.insert(arguments.end(), {"--next", "-sS", "-f", "-o", "/dev/null"});
        const std::vector<std::string> one = bench.curlArguments(i);
        arguments.insert(arguments.end(), one.begin(), one.end());
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const test::RunResult run = test::RunProgram(kCurl, arguments, 300000);
        if (run.exitCode != 0) {
            state.SkipWithError(("curl: " + run.errorOutput).c_str());
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bench.afterIteration();
    }
    ReportPerPicture(state, seconds);
}

// ---- One publishing cycle to four destinations ----

constexpr int kCyclesPerRound = 10;  // per iteration, for each of the five ways
constexpr int kCycleWaitMs = 60000;
constexpr double kAllowanceMs = 5.0;
constexpr char kFtpUser[] = "cam";
constexpr char kFtpPassword[] = "ftp secret";
// The added destinations of the cycle, as groups "Destination 1" to "Destination 3".
const char* const kAddedKinds[] = {"sftp", "webdav", "s3"};

// The FTP worker logged in to a pyftpdlib server, kept connected as the program keeps it for
// short intervals; null with `error` when it could not log in.
std::unique_ptr<FtpWorker> ConnectFtp(std::string* error)
{
    Shared& shared = Servers();
    const std::string home = shared.folder.File("ftp-home");
    std::filesystem::create_directories(home);
    shared.ftp = std::make_unique<test::LocalServer>(
        test::NetScript("ftp_server.py"),
        std::vector<std::string>{"--home", home, "--user",
                                 std::string(kFtpUser) + ":" + kFtpPassword});
    if (!shared.ftp->Started()) {
        *error = shared.ftp->Error();
        return nullptr;
    }
    auto worker = std::make_unique<FtpWorker>(nullptr);
    worker->Client().SetUserName(kFtpUser);
    worker->Client().SetPassword(kFtpPassword);
    worker->Connect("127.0.0.1", shared.ftp->Port());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (worker->IsConnecting() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!worker->IsConnected()) {
        *error = "the FTP worker could not log in: " + worker->LastConnectFailure().text;
        return nullptr;
    }
    return worker;
}

// The profile of a cycle to `kinds` (any of the added kinds, and "ftp"): the three added
// destinations always under the same numbers, so each keeps its spool folder, and switched on
// only when chosen.
void WriteCycleProfile(ConfigTree& tree, const std::vector<std::string>& kinds)
{
    int number = 0;
    for (const char* kind : kAddedKinds) {
        DestinationSettings settings = BenchOf(kind).settings;
        settings.number = ++number;
        settings.enabled = std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        settings.Write(tree);
    }
    Settings settings(tree);
    settings.SetText(SettingId::ImageFileName, "webcam.jpg");
    settings.SetText(SettingId::TlsTrustedCertificates,
                     BenchOf("webdav").options.trustedCertificates);
}

// Seconds for each of kCyclesPerRound cycles to `kinds`, after one cycle that opens the
// connections; false with `error` when a cycle did not end.
bool TimeCycles(const std::vector<std::string>& kinds, FtpWorker& ftp, double* seconds,
                std::string* error)
{
    Shared& shared = Servers();
    ConfigTree tree;
    WriteCycleProfile(tree, kinds);
    UserStore store;
    EventLog log(store);
    // The program folder: the SFTP benchmark trusted the server's key in its KnownHosts.
    DestinationQueues queues(tree, log, shared.folder.Path());
    queues.Follow();
    const bool toFtp = std::find(kinds.begin(), kinds.end(), "ftp") != kinds.end();
    const std::string& picture = shared.picture;
    const auto cycle = [&] {
        queues.Submit(picture, std::time(nullptr));
        if (toFtp && !ftp.UploadBuffer(picture.data(), static_cast<std::uint32_t>(picture.size()),
                                       "webcam.jpg"))
            return false;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kCycleWaitMs);
        while (queues.Waiting() != 0 || (toFtp && ftp.JobPending())) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return !toFtp || ftp.LastJobResult().outcome == JobOutcome::Done;
    };
    bool ended = cycle();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; ended && i < kCyclesPerRound; ++i)
        ended = cycle();
    *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    queues.Stop();
    if (!ended) {
        *error = "a cycle did not end";
        for (const LogRecord& record : log.Records())
            *error += "; " + record.message;
    }
    return ended;
}

void BM_PublishCycle(benchmark::State& state)
{
    for (const char* kind : kAddedKinds)
        if (!BenchOf(kind).error.empty())
            return state.SkipWithError(BenchOf(kind).error.c_str());
    std::string error;
    const std::unique_ptr<FtpWorker> ftp = ConnectFtp(&error);
    if (!ftp)
        return state.SkipWithError(error.c_str());
    const std::vector<std::vector<std::string>> ways = {
        {"sftp"}, {"webdav"}, {"s3"}, {"ftp"}, {"sftp", "webdav", "s3", "ftp"}};
    std::vector<double> seconds(ways.size(), 0.0);
    for (auto _ : state) {
        for (std::size_t way = 0; way < ways.size(); ++way)
            if (!TimeCycles(ways[way], *ftp, &seconds[way], &error))
                return state.SkipWithError(error.c_str());
    }
    const double cycles = static_cast<double>(state.iterations()) * kCyclesPerRound;
    double slowestMs = 0;
    for (std::size_t way = 0; way + 1 < ways.size(); ++way) {
        const double ms = seconds[way] * 1000.0 / cycles;
        state.counters[ways[way].front() + "_ms"] = ms;
        slowestMs = std::max(slowestMs, ms);
    }
    const double cycleMs = seconds.back() * 1000.0 / cycles;
    state.counters["cycle_ms"] = cycleMs;
    state.counters["slowest_ms"] = slowestMs;
    state.counters["ratio"] = cycleMs / (slowestMs + kAllowanceMs);
    ftp->Disconnect();
}
BENCHMARK(BM_PublishCycle)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

#define DESTINATION_BENCH(kind)                                                                  \
    void BM_Ours_##kind(benchmark::State& state) { Ours(state, #kind); }                       \
    void BM_Curl_##kind(benchmark::State& state) { Curl(state, #kind); }                       \
    BENCHMARK(BM_Ours_##kind)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();   \
    BENCHMARK(BM_Curl_##kind)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime()

DESTINATION_BENCH(sftp);
DESTINATION_BENCH(webdav);
DESTINATION_BENCH(post);
DESTINATION_BENCH(s3);

}  // namespace
}  // namespace stillwave
