// The live page as a visitor's browser shows it: headless Chromium, with and without script.
#include "serve/LiveServer.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>

namespace stillwave {
namespace {

constexpr char kChromium[] = "/usr/bin/chromium";

class LivePageBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kChromium))
            GTEST_SKIP() << "chromium is not installed (scripts/bootstrap installs it)";
        LiveServer::Options options;
        options.port = 0;
        LiveServer::Hooks hooks;
        hooks.picture = [this] {
            QImage image(640, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(count_.load() * 29 % 360, 220, 220));
            return image;
        };
        hooks.statusJson = [] {
            return std::string(R"({"camera":{"connected":true,"width":640},"version":"1"})");
        };
        server_ = std::make_unique<LiveServer>(options, hooks);
        std::string problem;
        ASSERT_TRUE(server_->Start(&problem)) << problem;
        feeder_ = std::thread([this] {
            while (feeding_) {
                ++count_;
                server_->PictureChanged();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    void TearDown() override
    {
        feeding_ = false;
        if (feeder_.joinable())
            feeder_.join();
        if (server_)
            server_->Stop();
    }

    // STILLWAVE_SCREENSHOTS names a folder to keep the screenshots in.
    std::string Screenshot(bool noScript) const
    {
        const char* keep = std::getenv("STILLWAVE_SCREENSHOTS");
        const std::string folder = keep && *keep ? std::string(keep) : shots_.Path();
        std::filesystem::create_directories(folder);
        return folder + (noScript ? "/live-page-noscript.png" : "/live-page.png");
    }

    QJsonObject Visit(bool noScript)
    {
        std::vector<std::string> arguments{
            STILLWAVE_DELIVERY_SCRIPTS "/browser_check.py", kChromium,
            "http://127.0.0.1:" + std::to_string(server_->Port()) + "/", Screenshot(noScript),
            "--wait-ms", "2500"};
        if (noScript)
            arguments.push_back("--no-script");
        const test::RunResult browser = test::RunProgram("/usr/bin/python3", arguments, 120000);
        EXPECT_TRUE(browser.finished) << browser.error << browser.errorOutput;
        return QJsonDocument::fromJson(QByteArray::fromStdString(browser.output)).object();
    }

    test::TempDir shots_;
    std::unique_ptr<LiveServer> server_;
    std::atomic<int> count_{0};
    std::atomic<bool> feeding_{true};
    std::thread feeder_;
};

TEST_F(LivePageBrowserTest, ShowsTheStreamWithoutErrorsWithAndWithoutScript)
{
    for (const bool noScript : {false, true}) {
        SCOPED_TRACE(noScript ? "without script" : "with script");
        const QJsonObject report = Visit(noScript);
        ASSERT_FALSE(report.isEmpty());
        EXPECT_FALSE(report.contains(QStringLiteral("failure")))
            << report[QStringLiteral("failure")].toString().toStdString();
        EXPECT_EQ(report[QStringLiteral("errors")].toArray().size(), 0)
            << QJsonDocument(report[QStringLiteral("errors")].toArray()).toJson().toStdString();
        const QJsonObject picture = report[QStringLiteral("picture")].toObject();
        EXPECT_EQ(picture[QStringLiteral("naturalWidth")].toInt(), 640)
            << QJsonDocument(report).toJson().toStdString();
        EXPECT_EQ(picture[QStringLiteral("naturalHeight")].toInt(), 480);
        EXPECT_GT(picture[QStringLiteral("shownWidth")].toInt(), 0);
        EXPECT_EQ(report[QStringLiteral("title")].toString(),
                  QStringLiteral("Orvello Stillwave live view"));
        // The picture was a stream: more than one of its frames went out.
        EXPECT_GT(server_->Frames().EncodeCount(), 2u);
    }
}

}  // namespace
}  // namespace stillwave
