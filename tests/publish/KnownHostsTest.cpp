#include "publish/KnownHosts.h"

#include <gtest/gtest.h>

#include "net/Base64.h"
#include "support/TempDir.h"

namespace stillwave {
namespace {

// A key blob as SSH encodes one: the algorithm's name as a string, then the key.
HostKey Key(const std::string& type, const std::string& key)
{
    std::string blob(3, '\0');
    blob += static_cast<char>(type.size());
    return HostKey{blob + type + key};
}

TEST(KnownHostsTest, TrustReplacesOnlyThatHostsKeyAndFindTellsKnownUnknownAndChanged)
{
    test::TempDir folder;
    const std::string path = folder.File("KnownHosts");
    const HostKey old = Key("ssh-ed25519", "old key bytes");
    const HostKey fresh = Key("ssh-ed25519", "new key bytes");
    const HostKey other = Key("ssh-rsa", "other host's key");
    test::WriteFile(path, "# copied from known_hosts\n"
                          "[cam.example.org]:2222 " + std::string("ssh-ed25519 ") +
                              Base64::EncodeLine(old.blob) + " comment\n" +
                          "cam.example.org,10.0.0.5 ssh-rsa " + Base64::EncodeLine(other.blob) +
                          "\n|1|hashed= ssh-ed25519 " + Base64::EncodeLine(fresh.blob) + "\n");
    const KnownHosts hosts(path);
    const std::string host = KnownHosts::HostField("cam.example.org", 2222);
    EXPECT_EQ(host, "[cam.example.org]:2222");
    EXPECT_EQ(KnownHosts::HostField("10.0.0.5", 22), "10.0.0.5");

    EXPECT_EQ(hosts.Find(host, old).match, KnownHosts::Match::Known);
    const KnownHosts::Check changed = hosts.Find(host, fresh);
    EXPECT_EQ(changed.match, KnownHosts::Match::Changed);
    EXPECT_EQ(changed.knownFingerprint, old.Fingerprint());
    // Another port of the same name is another server; a hashed line is not read.
    EXPECT_EQ(hosts.Find("[cam.example.org]:2223", old).match, KnownHosts::Match::Unknown);
    EXPECT_EQ(hosts.Find("10.0.0.5", other).match, KnownHosts::Match::Known);

    std::string reason;
    ASSERT_TRUE(hosts.Trust(host, fresh, &reason)) << reason;
    EXPECT_EQ(hosts.Find(host, fresh).match, KnownHosts::Match::Known);
    EXPECT_EQ(hosts.Find(host, old).match, KnownHosts::Match::Changed);
    EXPECT_EQ(hosts.Find("cam.example.org", other).match, KnownHosts::Match::Known);
    const std::string text = test::ReadFile(path);
    EXPECT_NE(text.find("# copied from known_hosts\n"), std::string::npos);
    EXPECT_NE(text.find("|1|hashed="), std::string::npos);
    EXPECT_NE(text.find(host + " ssh-ed25519 " + Base64::EncodeLine(fresh.blob) + "\n"),
              std::string::npos);
}

TEST(KnownHostsTest, MissingFileKnowsNoHost)
{
    test::TempDir folder;
    const KnownHosts hosts(folder.File("KnownHosts"));
    EXPECT_EQ(hosts.Find("host", Key("ssh-ed25519", "k")).match, KnownHosts::Match::Unknown);
}

}  // namespace
}  // namespace stillwave
