// The live view server on a free port of 127.0.0.1, read by a plain socket client.
#include "serve/LiveServer.h"

#include "HttpProbe.h"
#include "imaging/ImageCodec.h"
#include "serve/LiveHttp.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QColor>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace stillwave {
namespace {

using test::HttpProbe;

constexpr char kToken[] = "0123456789abcdef0123456789abcdef";

std::pair<int, int> JpegSize(const std::string& jpeg)
{
    QImage image;
    std::string error;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(jpeg.data());
    if (!JpegCodec().Decode({bytes, jpeg.size()}, image, error))
        return {0, 0};
    return {image.width(), image.height()};
}

// A composed picture whose colour changes with every Change(), as a camera's would.
class Scene {
public:
    LiveFrames::PictureSource Source()
    {
        return [this] {
            QImage image(640, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(static_cast<int>(count_.load() * 37 % 360), 200, 200));
            return image;
        };
    }
    void Change() { ++count_; }

private:
    std::atomic<int> count_{0};
};

class LiveServerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        feeding_ = false;
        if (feeder_.joinable())
            feeder_.join();
        if (server_)
            server_->Stop();
    }

    LiveServer& Start(LiveServer::Options options = {},
                      std::vector<LiveTokens::Token> tokens = {})
    {
        options.port = 0;
        LiveServer::Hooks hooks;
        hooks.picture = scene_.Source();
        hooks.statusJson = [] { return std::string(R"({"camera":{"connected":true}})"); };
        server_ = std::make_unique<LiveServer>(options, hooks);
        server_->SetTokens(std::move(tokens));
        std::string problem;
        EXPECT_TRUE(server_->Start(&problem)) << problem;
        return *server_;
    }

    // New pictures `perSecond` times a second, as the frame pipeline composes them.
    void Feed(int perSecond)
    {
        feeding_ = true;
        feeder_ = std::thread([this, perSecond] {
            while (feeding_) {
                scene_.Change();
                server_->PictureChanged();
                std::this_thread::sleep_for(std::chrono::milliseconds(1000 / perSecond));
            }
        });
    }

    HttpProbe::Reply Get(const std::string& target, const std::string& headers = {})
    {
        return HttpProbe::Get(server_->Port(), target, headers);
    }

    Scene scene_;
    std::unique_ptr<LiveServer> server_;
    std::atomic<bool> feeding_{false};
    std::thread feeder_;
};

// The snapshot is the composed picture; its ETag answers 304 until the picture changes, and a
// query string (a cache-buster) changes nothing.
TEST_F(LiveServerTest, SnapshotIsTheComposedPictureWithItsValidators)
{
    Start();
    const HttpProbe::Reply first = Get("/snapshot.jpg");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.headers.at("content-type"), "image/jpeg");
    EXPECT_EQ(JpegSize(first.body), std::make_pair(640, 480));
    const std::string etag = first.headers.at("etag");
    ASSERT_FALSE(etag.empty());
    EXPECT_FALSE(first.headers.at("last-modified").empty());

    const HttpProbe::Reply busted = Get("/snapshot.jpg?t=12345&token=nothing");
    EXPECT_EQ(busted.status, 200);
    EXPECT_EQ(busted.headers.at("etag"), etag);
    EXPECT_EQ(busted.body, first.body);

    for (const char* target : {"/snapshot.jpg", "/snapshot.jpg?_=1"}) {
        const HttpProbe::Reply again = Get(target, "If-None-Match: " + etag + "\r\n");
        EXPECT_EQ(again.status, 304) << target;
        EXPECT_TRUE(again.body.empty());
    }
    const HttpProbe::Reply byDate =
        Get("/snapshot.jpg", "If-Modified-Since: " + first.headers.at("last-modified") + "\r\n");
    EXPECT_EQ(byDate.status, 304);

    scene_.Change();
    server_->PictureChanged();
    const HttpProbe::Reply changed = Get("/snapshot.jpg", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(changed.headers.at("etag"), etag);
    EXPECT_NE(changed.body, first.body);
}

struct StreamViewer {
    HttpProbe probe;
    HttpProbe::Reply reply;
    std::unique_ptr<test::MultipartReader> parts;

    bool Open(std::uint16_t port)
    {
        if (!probe.Connect(port) ||
            !probe.Send("GET /stream.mjpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") ||
            !probe.ReadHead(reply))
            return false;
        const auto type = reply.headers.find("content-type");
        if (reply.status != 200 || type == reply.headers.end())
            return false;
        parts = std::make_unique<test::MultipartReader>(probe, reply, test::BoundaryOf(type->second));
        return type->second.rfind("multipart/x-mixed-replace", 0) == 0;
    }
};

// Two viewers read 20 parts each, every one a whole JPEG with its own headers, and get the
// same encodes: a picture is encoded once whatever the number of viewers.
TEST_F(LiveServerTest, TwoViewersShareEachEncodedFrameOfTheStream)
{
    LiveServer::Options options;
    options.maxFps = 25;
    Start(options);
    StreamViewer a;
    StreamViewer b;
    ASSERT_TRUE(a.Open(server_->Port()));
    ASSERT_TRUE(b.Open(server_->Port()));
    EXPECT_EQ(a.reply.headers.count("transfer-encoding"), 0u) << "not chunked";
    EXPECT_EQ(a.reply.headers.at("cache-control"), "no-store");
    Feed(20);

    std::vector<std::string> framesA;
    std::vector<std::string> framesB;
    std::string problem;
    for (int i = 0; i < 20; ++i) {
        std::string jpeg;
        ASSERT_TRUE(a.parts->Next(jpeg, &problem)) << problem;
        EXPECT_EQ(JpegSize(jpeg), std::make_pair(640, 480));
        framesA.push_back(jpeg);
        ASSERT_TRUE(b.parts->Next(jpeg, &problem)) << problem;
        framesB.push_back(jpeg);
    }
    const std::set<std::string> distinctA(framesA.begin(), framesA.end());
    EXPECT_GE(distinctA.size(), 10u) << "the pictures move on";
    std::size_t shared = 0;
    for (const std::string& frame : framesB)
        shared += distinctA.count(frame);
    EXPECT_GE(shared, 15u) << "both viewers were sent the same encodes";
    const std::set<std::string> all = [&] {
        std::set<std::string> both(distinctA);
        both.insert(framesB.begin(), framesB.end());
        return both;
    }();
    EXPECT_LE(server_->Frames().EncodeCount(), all.size() + 3) << "one encode per picture";
}

TEST_F(LiveServerTest, ViewersBeyondTheBoundAreToldToComeBackLater)
{
    LiveServer::Options options;
    options.maxViewers = 2;
    Start(options);
    StreamViewer a;
    StreamViewer b;
    ASSERT_TRUE(a.Open(server_->Port()));
    ASSERT_TRUE(b.Open(server_->Port()));
    const HttpProbe::Reply third = Get("/stream.mjpg");
    EXPECT_EQ(third.status, 503);
    EXPECT_EQ(third.headers.count("retry-after"), 1u);
    EXPECT_EQ(Get("/snapshot.jpg").status, 200) << "the snapshot is not a viewer";
    // A viewer that leaves makes room.
    a.probe.Close();
    HttpProbe::Reply next;
    for (int i = 0; i < 200 && next.status != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        StreamViewer c;
        if (c.Open(server_->Port()))
            next.status = 200;
    }
    EXPECT_EQ(next.status, 200);
}

TEST_F(LiveServerTest, OnlyGetAndHeadAreServedAndUnknownPathsAreNotFound)
{
    Start();
    EXPECT_EQ(Get("/nothing").status, 404);
    EXPECT_EQ(Get("/../etc/passwd").status, 404);
    HttpProbe probe;
    HttpProbe::Reply reply;
    ASSERT_TRUE(probe.Connect(server_->Port()));
    ASSERT_TRUE(probe.Send("POST /snapshot.jpg HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
    ASSERT_TRUE(probe.ReadHead(reply));
    EXPECT_EQ(reply.status, 405);
}

// Bound to every address, the server needs a token for every request, from loopback too; a
// revoked token, and the page sessions it opened, are refused from then on.
TEST_F(LiveServerTest, BeyondLoopbackEveryRequestNeedsAToken)
{
    LiveServer::Options options;
    options.address = "0.0.0.0";
    {
        LiveServer refused(options, {});
        std::string problem;
        EXPECT_FALSE(refused.Start(&problem));
        EXPECT_NE(problem.find("access token"), std::string::npos) << problem;
        EXPECT_NE(problem.find("--add-live-token"), std::string::npos) << problem;
    }
    Start(options, {{"phone", kToken}, {"tablet", std::string(32, 'a')}});
    ASSERT_TRUE(server_->Running());
    EXPECT_TRUE(server_->TokenRequired());

    const std::string bearer = std::string("Authorization: Bearer ") + kToken + "\r\n";
    for (const char* path : {"/", "/snapshot.jpg", "/status.json", "/stream.mjpg", "/live.js"}) {
        const HttpProbe::Reply refused = Get(path);
        EXPECT_EQ(refused.status, 401) << path;
        EXPECT_EQ(refused.headers.count("www-authenticate"), 1u) << path;
        EXPECT_EQ(Get(path, "Authorization: Bearer 0123456789abcdef0123456789abcdee\r\n").status,
                  401) << path;
    }
    EXPECT_EQ(Get("/snapshot.jpg", bearer).status, 200);
    EXPECT_EQ(Get(std::string("/snapshot.jpg?token=") + kToken).status, 200);
    EXPECT_EQ(Get("/status.json", bearer).body, "{\"camera\":{\"connected\":true}}\n");

    // The page opened with a token gives its own requests a session, and holds no token.
    const HttpProbe::Reply page = Get(std::string("/?token=") + kToken);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find(kToken), std::string::npos);
    const std::string cookie = page.headers.at("set-cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_EQ(cookie.find(kToken), std::string::npos);
    const std::string session = "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";
    EXPECT_EQ(Get("/snapshot.jpg", session).status, 200);
    EXPECT_EQ(Get("/snapshot.jpg", "Cookie: stillwave_live=forged\r\n").status, 401);

    server_->SetTokens({{"tablet", std::string(32, 'a')}});
    EXPECT_EQ(Get("/snapshot.jpg", bearer).status, 401);
    EXPECT_EQ(Get(std::string("/snapshot.jpg?token=") + kToken).status, 401);
    EXPECT_EQ(Get("/snapshot.jpg", session).status, 401);
    EXPECT_EQ(Get("/snapshot.jpg", "Authorization: Bearer " + std::string(32, 'a') + "\r\n").status,
              200);
}

TEST_F(LiveServerTest, OnLoopbackNoTokenIsAskedAndThePageShowsTheStatus)
{
    Start();
    EXPECT_FALSE(server_->TokenRequired());
    const HttpProbe::Reply page = Get("/");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("src=\"stream.mjpg\""), std::string::npos);
    EXPECT_NE(page.body.find("<th>camera.connected</th><td>yes</td>"), std::string::npos)
        << page.body;
    EXPECT_NE(page.headers.at("content-security-policy").find("default-src 'none'"),
              std::string::npos);
    EXPECT_EQ(page.headers.count("set-cookie"), 0u);
}

// With a certificate and a key the server speaks HTTPS only; a file that is not PEM, or one of
// the two missing, keeps it from starting with a reason.
TEST_F(LiveServerTest, CertificateAndKeyMakeItHttps)
{
    test::TempDir dir;
    const std::string certificate = dir.File("live.crt");
    const std::string key = dir.File("live.key");
    const test::RunResult made = test::RunProgram(
        "/usr/bin/openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-days", "2",
         "-keyout", key, "-out", certificate},
        30000);
    ASSERT_TRUE(made.finished && made.exitCode == 0) << made.errorOutput;
    test::WriteFile(dir.File("plain.key"), "not a key\n");

    for (const auto& [cert, keyFile] : {std::pair<std::string, std::string>{certificate, ""},
                                        {certificate, dir.File("missing.key")},
                                        {certificate, dir.File("plain.key")}}) {
        LiveServer::Options options;
        options.port = 0;
        options.certificateFile = cert;
        options.keyFile = keyFile;
        LiveServer refused(options, {});
        std::string problem;
        EXPECT_FALSE(refused.Start(&problem)) << keyFile;
        EXPECT_FALSE(problem.empty());
    }

    LiveServer::Options options;
    options.certificateFile = certificate;
    options.keyFile = key;
    Start(options);
    EXPECT_EQ(server_->Urls()[0].rfind("https://127.0.0.1:", 0), 0u) << server_->Urls()[0];
    const std::string url = "https://127.0.0.1:" + std::to_string(server_->Port());
    const test::RunResult secure = test::RunProgram(
        "/usr/bin/curl", {"-s", "--max-time", "10", "--cacert", certificate, "-o", dir.File("got.jpg"),
                          "-w", "%{http_code}", url + "/snapshot.jpg"},
        20000);
    EXPECT_EQ(secure.output, "200") << secure.errorOutput;
    EXPECT_EQ(JpegSize(test::ReadFile(dir.File("got.jpg"))), std::make_pair(640, 480));
    const HttpProbe::Reply plain = Get("/snapshot.jpg");
    EXPECT_NE(plain.status, 200) << "no plain HTTP beside it";
}

// 100 viewers at once beside one that never reads and one that sends its request a byte a
// second: every reading viewer keeps getting pictures, the stuck one holds up nobody and costs
// one picture at most, the slow request is cut at its deadline, and the server stops at once.
TEST_F(LiveServerTest, ManyViewersAndMisbehavingPeersHoldUpNobody)
{
    constexpr int kViewers = 100;
    LiveServer::Options options;
    options.maxViewers = kViewers + 1;
    options.maxFps = 10;
    options.headerTimeoutMs = 1500;
    Start(options);
    const long residentBefore = test::ResidentKib();

    HttpProbe stuck;  // asks for the stream, then never reads
    ASSERT_TRUE(stuck.Connect(server_->Port()));
    const int small = 4096;
    setsockopt(stuck.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(stuck.Send("GET /stream.mjpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    HttpProbe dribbler;
    ASSERT_TRUE(dribbler.Connect(server_->Port()));
    std::atomic<bool> dribbling{true};
    std::thread dribble([&] {
        const std::string request = "GET /snapshot.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        for (std::size_t i = 0; i < request.size() && dribbling; ++i) {
            if (!dribbler.Send(request.substr(i, 1)))
                break;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });

    std::vector<std::unique_ptr<StreamViewer>> viewers(kViewers);
    for (auto& viewer : viewers) {
        viewer = std::make_unique<StreamViewer>();
        ASSERT_TRUE(viewer->Open(server_->Port()));
    }
    Feed(10);
    // Each viewer on its own thread, as each browser would read.
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (auto& viewer : viewers) {
        readers.emplace_back([&failures, &viewer] {
            std::string jpeg;
            std::string problem;
            std::set<std::string> seen;
            for (int i = 0; i < 15; ++i) {
                if (!viewer->parts->Next(jpeg, &problem)) {
                    ++failures;
                    return;
                }
                seen.insert(jpeg);
            }
            if (seen.size() < 10)
                ++failures;  // repeats only: the viewer was not kept up to date
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LT(test::ResidentKib() - residentBefore, 150 * 1024) << "memory stays bounded";

    EXPECT_TRUE(dribbler.ClosedWithin(20000)) << "the slow request was cut at its deadline";
    dribbling = false;
    dribble.join();

    const auto stopStart = std::chrono::steady_clock::now();
    feeding_ = false;
    feeder_.join();
    server_->Stop();
    const auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - stopStart)
                            .count();
    RecordProperty("stop_ms", static_cast<int>(stopMs));
    EXPECT_TRUE(stuck.ClosedWithin(5000));
}

}  // namespace
}  // namespace stillwave
