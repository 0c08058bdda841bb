// The test servers end with their test even when it cannot stop them: an aborted test process
// closes their input, and every server has a hard bound of its own.
#include "net/LocalServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace stillwave {
namespace {

constexpr int kWaitMs = 15000;

TEST(LocalServerTest, ServersEndWhenTheirInputClosesOrTheirTimeIsUp)
{
    test::TempDir dir;
    const struct {
        const char* script;
        std::vector<std::string> args;
        bool closeInput;  // else only the lifetime bound ends it
    } cases[] = {
        {"scripted_ftp_server.py", {}, true},
        {"ftp_server.py", {"--home", dir.Path()}, true},
        {"smtp_server.py", {"--dir", dir.Path()}, true},
        {"scripted_ftp_server.py", {"--max-seconds", "0.5"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        test::LocalServer server(test::NetScript(c.script), c.args, dir.File("server.err"));
        ASSERT_TRUE(server.Started()) << server.Error();
        if (c.closeInput)
            server.CloseInput();
        EXPECT_TRUE(server.WaitForExit(kWaitMs));
    }
}

}  // namespace
}  // namespace stillwave
