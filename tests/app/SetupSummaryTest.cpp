#include "app/SetupSummary.h"

#include "config/ConfigTree.h"

#include <gtest/gtest.h>

#include <optional>

namespace stillwave {
namespace {

constexpr char kMissing[] = "You did not provide all the needed publishing information.";

TEST(SetupSummary, NamesTheFtpFolderAndTheWebPageOrSaysWhatIsMissing)
{
    const struct {
        std::optional<std::string> domain, folder, webFolder;
        std::string expected;
    } cases[] = {
        {"ftp.example.org", "webcam", "cam",
         "Your files will be published to:\r\nftp://ftp.example.org/webcam\r\n\r\n"
         "You can view them by pointing your browser to:\r\nhttp://www.example.org/cam/webcam.htm"},
        // Prefixes go, the host ends at its first separator; separators are not doubled and an
        // empty folder is left out.
        {"http://www.Example.org/x", "/up/", "",
         "Your files will be published to:\r\nftp://ftp.Example.org/up\r\n\r\n"
         "You can view them by pointing your browser to:\r\nhttp://www.Example.org/webcam.htm"},
        // An IP address takes no "ftp." or "www."; the FTP port stays out of the web address.
        {"127.0.0.1:2221", "webcam", "cam",
         "Your files will be published to:\r\nftp://127.0.0.1:2221/webcam\r\n\r\n"
         "You can view them by pointing your browser to:\r\nhttp://127.0.0.1/cam/webcam.htm"},
        {std::nullopt, "webcam", "webcam", kMissing},
        {"", "webcam", "webcam", kMissing},
        {"ftp.example.org", std::nullopt, "webcam", kMissing},
        {"ftp.example.org", "webcam", std::nullopt, kMissing},
    };
    for (const auto& c : cases) {
        ConfigTree tree;
        if (c.domain)
            tree.SetString("Settings", "Domain", *c.domain);
        if (c.folder)
            tree.SetString("Settings", "RootDirectory", *c.folder);
        if (c.webFolder)
            tree.SetString("Settings", "HtmlRootDirectory", *c.webFolder);
        EXPECT_EQ(SetupSummary(tree), c.expected) << c.domain.value_or("<none>");
    }
}

TEST(SetupSummary, TheWebAddressIsTheUsersOwnWhenSet)
{
    ConfigTree tree;
    tree.SetString("Settings", "Domain", "192.0.2.7:2121");
    tree.SetString("Settings", "RootDirectory", "webcam");
    tree.SetString("Settings", "HtmlRootDirectory", "cam");
    tree.SetString("Settings", "WebSiteUrl", "https://cam.example.org");
    EXPECT_EQ(SetupSummary(tree),
              "Your files will be published to:\r\nftp://192.0.2.7:2121/webcam\r\n\r\n"
              "You can view them by pointing your browser to:\r\n"
              "https://cam.example.org/cam/webcam.htm");
}

}  // namespace
}  // namespace stillwave
