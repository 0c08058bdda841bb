#include "app/AppFolders.h"
#include "app/HeadlessService.h"
#include "app/ui/Application.h"
#include "BuildConfig.h"
#include "platform/LoginAutostart.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// The log-in start entry and the installed desktop entry name the same application.
static_assert(std::string_view(stillwave::build::kAppId) ==
              std::string_view(stillwave::LoginAutostart::kAppId));

namespace {

bool HasArgument(int argc, char** argv, const char* wanted)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    }
    return false;
}

void NameTheApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvello"));
    QCoreApplication::setApplicationName(QStringLiteral("Stillwave"));
}

// The engine alone. The program picks the offscreen platform itself, before Qt looks for a
// display: a machine with no display server, and a service started with no DISPLAY, work alike.
int RunHeadless(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication qtApp(argc, argv);
    NameTheApplication();
    stillwave::HeadlessService service;
    return service.Run();
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything else, so that a request to end arriving during start-up is kept and honoured.
    stillwave::TerminationSignals::Install();

    if (HasArgument(argc, argv, "--headless"))
        return RunHeadless(argc, argv);

    QApplication qtApp(argc, argv);
    NameTheApplication();
    // Ties the windows to the installed desktop entry (its name and icon in task bars).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(stillwave::build::kAppId));

    // For checking an installation: which shipped data this copy of the program reads.
    if (QCoreApplication::arguments().contains(QStringLiteral("--print-data-folder"))) {
        const std::string folder = stillwave::AppFolders::DataFolder(
            QCoreApplication::applicationDirPath().toStdString());
        std::printf("%s\n", folder.c_str());
        return 0;
    }

    stillwave::Application app;
    if (!app.Startup())
        return 1;
    int result = 0;
    if (!app.EndRequested())
        result = QApplication::exec();
    app.Shutdown();
    return result;
}
