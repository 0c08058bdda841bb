#include "publish/DestinationFactory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "config/ConfigTree.h"
#include "net/SocketProbe.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

DestinationSettings Settings(const char* kind, std::string url)
{
    DestinationSettings settings;
    settings.number = 1;
    settings.kind = kind;
    settings.url = std::move(url);
    settings.userName = "webcam";
    settings.password = "p4ssw0rd";
    return settings;
}

TEST(DestinationSettingsTest, GroupRoundTripsAndPasswordIsOnlyInTheEncipheredFile)
{
    DestinationSettings written = Settings("s3", "https://s3.example.org/bucket");
    written.number = 3;
    written.enabled = true;
    written.keyFile = "/home/me/.ssh/id_ed25519";
    written.region = "eu-central-1";
    written.currentName = "cam.jpg";
    written.archiveName = "archive/%Y/%m/%d/cam-%H%M%S.jpg";
    written.cacheControl = "max-age=30";
    ConfigTree tree;
    ASSERT_TRUE(written.Write(tree));
    EXPECT_NE(tree.FindGroup("Destination 3"), nullptr);

    const auto read = DestinationSettings::Read(tree, 3);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->number, 3);
    EXPECT_TRUE(read->enabled);
    for (const auto& [got, want] :
         {std::pair{read->kind, written.kind}, {read->url, written.url},
          {read->userName, written.userName}, {read->password, written.password},
          {read->keyFile, written.keyFile}, {read->region, written.region},
          {read->currentName, written.currentName}, {read->archiveName, written.archiveName},
          {read->cacheControl, written.cacheControl}})
        EXPECT_EQ(got, want);
    EXPECT_FALSE(DestinationSettings::Read(tree, 4));
    EXPECT_FALSE(DestinationSettings::Read(tree, 0));

    test::TempDir folder;
    tree.SetFileKey("Stillwave#Prof1le!");
    ASSERT_TRUE(tree.Save(folder.File("profile"), ConfigTree::FileMode::Private));
    EXPECT_EQ(test::ReadFile(folder.File("profile")).find("p4ssw0rd"), std::string::npos);
}

TEST(DestinationSettingsTest, OnlyOneSwitchesADestinationOn)
{
    ConfigTree tree;
    for (const std::uint32_t stored : {0u, 1u, 2u, 0xffffffffu}) {
        tree.SetNumber("Destination 1", "Enabled", stored);
        tree.SetNumber("Destination 1", "Timelapse", stored);
        EXPECT_EQ(DestinationSettings::Read(tree, 1)->enabled, stored == 1) << stored;
        EXPECT_EQ(DestinationSettings::Read(tree, 1)->timelapse, stored == 1) << stored;
    }
    DestinationSettings written = *DestinationSettings::Read(tree, 1);
    written.timelapse = true;
    ASSERT_TRUE(written.Write(tree));
    EXPECT_TRUE(DestinationSettings::Read(tree, 1)->timelapse);
}

TEST(DestinationSettingsTest, SafeUrlDropsThePasswordOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"sftp://me:secret@host:2222/folder", "sftp://me@host:2222/folder"},
        {"https://me:p@ss@host/dav/", "https://me@host/dav/"},
        {"https://me@host/dav/", "https://me@host/dav/"},
        {"https://host/a:b@c/", "https://host/a:b@c/"},
        {"https://host:8443/upload?x=1@2", "https://host:8443/upload?x=1@2"},
        {"", ""},
    };
    for (const auto& [url, safe] : cases) {
        DestinationSettings settings;
        settings.url = url;
        EXPECT_EQ(settings.SafeUrl(), safe) << url;
    }
}

TEST(DestinationTest, EachKindIsMadeAndDescribedWithoutItsPassword)
{
    const CurlOptions options;
    for (const char* kind : {"sftp", "webdav", "post", "s3"}) {
        const auto destination =
            MakeDestination(Settings(kind, "https://webcam:p4ssw0rd@host/folder"), options);
        ASSERT_TRUE(destination) << kind;
        EXPECT_EQ(destination->Describe().find("p4ssw0rd"), std::string::npos) << kind;
        EXPECT_NE(destination->Describe().find("https://webcam@host/folder"), std::string::npos);
    }
    EXPECT_FALSE(MakeDestination(Settings("ftp", "ftp://host/"), options));
}

TEST(DestinationTest, UnusableSettingsAndNamesFailBeforeAnyConnection)
{
    // Nothing listens on the port: a reason that is no connection failure shows the
    // destination did not try.
    const std::string port = std::to_string(test::UnusedPort());
    struct Case {
        const char* kind;
        std::string url;
        const char* name;
        const char* said;
    };
    const Case cases[] = {
        {"sftp", "ftp://127.0.0.1:" + port + "/folder", "cam.jpg", "Not an SFTP address"},
        {"webdav", "http://127.0.0.1:" + port + "/dav/", "cam.jpg", "https://"},
        {"post", "http://127.0.0.1:" + port + "/upload", "cam.jpg", "https://"},
        {"webdav", "ftp://127.0.0.1:" + port + "/dav/", "cam.jpg", "Not a WebDAV address"},
        {"s3", "127.0.0.1:" + port + "/bucket", "cam.jpg", "Not an S3 address"},
        {"sftp", "sftp://127.0.0.1:" + port + "/folder", "../cam.jpg", "remote name"},
        {"webdav", "https://127.0.0.1:" + port + "/dav/", "/etc/cam.jpg", "remote name"},
        {"post", "https://127.0.0.1:" + port + "/upload", "a//cam.jpg", "remote name"},
        {"s3", "https://127.0.0.1:" + port + "/bucket", "a/./cam.jpg", "remote name"},
        {"s3", "https://127.0.0.1:" + port + "/bucket", "", "remote name"},
        {"webdav", "https://127.0.0.1:" + port + "/dav/", "cam\r\n.jpg", "remote name"},
    };
    for (const Case& c : cases) {
        const auto destination = MakeDestination(Settings(c.kind, c.url), CurlOptions());
        const JobResult put = destination->Put(c.name, "picture");
        EXPECT_EQ(put.outcome, JobOutcome::Failed) << c.kind << " " << c.url;
        EXPECT_NE(put.reason.find(c.said), std::string::npos) << c.kind << ": " << put.reason;
    }
    DestinationSettings noKeys = Settings("s3", "https://127.0.0.1:" + port + "/bucket");
    noKeys.password.clear();
    EXPECT_EQ(MakeDestination(noKeys, CurlOptions())->Put("cam.jpg", "x").outcome,
              JobOutcome::Failed);
}

// Where a server takes the connection: each kind's address on `port`.
std::vector<std::pair<const char*, std::string>> UrlsAt(std::uint16_t port)
{
    const std::string address = "127.0.0.1:" + std::to_string(port);
    return {{"sftp", "sftp://" + address + "/folder"},
            {"webdav", "https://" + address + "/dav/"},
            {"post", "https://" + address + "/upload"},
            {"s3", "http://" + address + "/bucket"}};
}

TEST(DestinationTest, ServerThatNeverAnswersEndsThePutWithAReason)
{
    test::PlainListener silent;
    CurlOptions options;
    options.limits = {1, 1, 10};
    for (const auto& [kind, url] : UrlsAt(silent.Port())) {
        const auto destination = MakeDestination(Settings(kind, url), options);
        const JobResult put = destination->Put("cam.jpg", "picture");
        EXPECT_EQ(put.outcome, JobOutcome::Failed) << kind;
        EXPECT_FALSE(put.reason.empty()) << kind;
    }
}

TEST(DestinationTest, ServerThatHangsUpAtOnceEndsThePutWithAReason)
{
    test::PlainListener rude;
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) {
            const int peer = rude.AcceptPeer(50);
            if (peer >= 0)
                ::close(peer);
        }
    });
    for (const auto& [kind, url] : UrlsAt(rude.Port())) {
        const auto destination = MakeDestination(Settings(kind, url), CurlOptions());
        const JobResult put = destination->Put("cam.jpg", "picture");
        EXPECT_EQ(put.outcome, JobOutcome::Failed) << kind;
        EXPECT_FALSE(put.reason.empty()) << kind;
    }
    stop = true;
    server.join();
}

TEST(DestinationTest, AbandonFromAnotherThreadEndsAPutInProgress)
{
    test::PlainListener silent;
    for (const auto& [kind, url] : UrlsAt(silent.Port())) {
        const auto destination = MakeDestination(Settings(kind, url), CurlOptions());
        std::thread owner([&destination] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            destination->Abandon();
        });
        const JobResult put = destination->Put("cam.jpg", "picture");
        owner.join();
        EXPECT_EQ(put.outcome, JobOutcome::Abandoned) << kind << ": " << put.reason;
        // The owner is closing: nothing more starts until it opens the destination again.
        EXPECT_EQ(destination->Put("cam.jpg", "picture").outcome, JobOutcome::Abandoned) << kind;
    }
}

}  // namespace
}  // namespace stillwave
