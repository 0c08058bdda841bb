#include "delivery/EmailImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "MailParts.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

using Texts = std::vector<std::string>;

const Texts kUnsentHeaders = {"From",        "Date",       "MIME-Version",   "Content-Type",
                              "X-Time-Zone", "X-Priority", "X-MIME-Encoder", "X-Unsent"};

// "E-mail Image" with an opener that only records what it was asked to open.
class EmailImageTest : public ::testing::Test {
protected:
    EmailImageTest() : path_(dir_.File(kUnsentEmailFileName))
    {
        settings_.SetText(SettingId::EmailFrom, "Front Door <cam@example.org>");
        settings_.SetText(SettingId::EmailTo, "ops@example.net");
        settings_.SetText(SettingId::EmailSubject, "Motion");
        settings_.SetText(SettingId::EmailBody, "Motion seen.");
    }

    bool Run(const std::string& folder)
    {
        const EmailPictureSource picture = [this] {
            ++pictures_;
            QImage image(96, 72, QImage::Format_RGB32);
            image.fill(QColor(20, 160, 90));
            return image;
        };
        failure_.clear();
        return EmailImage(
            tree_, picture, log_, folder,
            [this](const std::string& path) {
                opened_.push_back(path);
                return openSucceeds_;
            },
            &failure_);
    }
    Texts Logged(std::uint32_t severity)
    {
        Texts texts;
        for (const LogRecord& record : log_.Records()) {
            if ((record.severity & kSeverityMask) == severity)
                texts.push_back(record.title + ": " + record.message);
        }
        return texts;
    }
    Texts LoggedErrors() { return Logged(kSeverityError); }

    test::TempDir dir_;
    const std::string path_;
    ConfigTree tree_;
    Settings settings_{tree_};
    UserStore store_;
    EventLog log_{store_};
    Texts opened_;
    bool openSucceeds_ = true;
    int pictures_ = 0;
    std::string failure_;  // what the user is told
};

// Without a file name: the headers of an unsent message and the preamble, no text and no
// picture; an older "_Email.eml" is replaced.
TEST_F(EmailImageTest, EmptyFileNameWritesTheHeadersAlone)
{
    settings_.SetText(SettingId::EmailFilename, "");
    test::WriteFile(path_, "an older message");
    ASSERT_TRUE(Run(dir_.Path()));
    EXPECT_EQ(opened_, Texts{path_});
    EXPECT_EQ(pictures_, 0);
    EXPECT_EQ(LoggedErrors(), Texts{});

    const test::MailParts mail = test::ReadMailParts(path_);
    ASSERT_EQ(mail.error, "");
    EXPECT_EQ(mail.defects, Texts{});
    EXPECT_EQ(mail.HeaderNames(), kUnsentHeaders);
    EXPECT_EQ(mail.Header("X-Unsent"), "1");
    EXPECT_THAT(mail.preamble, ::testing::StartsWith("This message is in MIME format."));
    ASSERT_EQ(mail.parts.size(), 1u);  // the empty part a multipart message needs
    EXPECT_EQ(mail.parts[0].type, "text/plain");
    EXPECT_EQ(mail.parts[0].text, "\r\n");
}

TEST_F(EmailImageTest, FileNameAttachesTheComposedPicture)
{
    settings_.SetText(SettingId::EmailFilename, "webcam.jpg");
    ASSERT_TRUE(Run(dir_.Path()));
    EXPECT_EQ(opened_, Texts{path_});
    EXPECT_EQ(pictures_, 1);

    const test::MailParts mail = test::ReadMailParts(path_);
    ASSERT_EQ(mail.error, "");
    EXPECT_EQ(mail.defects, Texts{});
    EXPECT_EQ(mail.HeaderNames(), kUnsentHeaders);
    ASSERT_EQ(mail.parts.size(), 1u);
    EXPECT_EQ(mail.parts[0].type, "image/jpeg");
    EXPECT_EQ(mail.parts[0].fileName, "webcam.jpg");
    EXPECT_EQ(test::JpegSize(mail.parts[0].data), std::make_pair(96, 72));
}

// The user is told what went wrong and where the message is; the log keeps it too.
TEST_F(EmailImageTest, FailuresNameTheFile)
{
    const std::string missing = dir_.File("missing");  // the folder does not exist
    ASSERT_FALSE(Run(missing));
    EXPECT_EQ(opened_, Texts{});
    ASSERT_EQ(LoggedErrors().size(), 1u);
    EXPECT_THAT(LoggedErrors()[0],
                ::testing::StartsWith("E-mail Image: Unable to write the e-mail message: "));
    EXPECT_THAT(failure_, ::testing::HasSubstr(missing + "/" + kUnsentEmailFileName));

    // Nothing opens it: the message is written all the same, and its place is named.
    log_.Clear();
    openSucceeds_ = false;
    ASSERT_FALSE(Run(dir_.Path()));
    EXPECT_EQ(opened_, Texts{path_});
    EXPECT_TRUE(std::filesystem::exists(path_));
    EXPECT_THAT(failure_, ::testing::StartsWith("No program opened the e-mail message."));
    EXPECT_THAT(failure_, ::testing::HasSubstr(path_));
    EXPECT_EQ(Logged(kSeverityWarning),
              Texts{"E-mail Image: No program opened the e-mail message " + path_});
    EXPECT_EQ(LoggedErrors(), Texts{}) << "told in the window; the log window stays down";

    openSucceeds_ = true;
    ASSERT_TRUE(Run(dir_.Path()));
    EXPECT_EQ(failure_, "");
}

// The desktop is asked for its mail program first. One that is not set means nothing is opened;
// an xdg-mime that never answers is given up on, stopped and reaped, and the desktop is tried
// (the offscreen platform opens nothing; the xdg-open stand-in keeps any other from running).
TEST(OpenWithDesktopTest, TheMailProgramIsAskedForWithADeadline)
{
    struct Case {
        const char* xdgMime;  // what the stand-in does after noting its process number
        bool refused;         // nothing is opened
    };
    for (const Case& c : {Case{"echo", true}, Case{"exec sleep 60", false}}) {
        SCOPED_TRACE(c.xdgMime);
        test::TempDir dir;
        test::WriteFile(dir.File("xdg-mime"),
                        std::string("#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\n") +
                            c.xdgMime + "\n");
        test::WriteFile(dir.File("xdg-open"),
                        "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
        for (const char* name : {"xdg-mime", "xdg-open"})
            std::filesystem::permissions(dir.File(name), std::filesystem::perms::owner_all);
        const std::string path = std::getenv("PATH");
        ::setenv("PATH", (dir.Path() + ":" + path).c_str(), 1);
        const bool opened = OpenWithDesktop(dir.File("message.eml"));
        ::setenv("PATH", path.c_str(), 1);

        const std::string pid = test::ReadFile(dir.File("pid"));
        ASSERT_FALSE(pid.empty());
        EXPECT_NE(::access(("/proc/" + pid.substr(0, pid.size() - 1)).c_str(), F_OK), 0);
        if (c.refused) {
            EXPECT_FALSE(opened);
            EXPECT_FALSE(std::filesystem::exists(dir.File("opened")));
        }
    }
}

}  // namespace
}  // namespace stillwave
