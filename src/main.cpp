#include "app/AppFolders.h"
#include "app/ui/Application.h"
#include "BuildConfig.h"
#include "platform/LoginAutostart.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

#include <cstdio>
#include <string_view>

// The log-in start entry and the installed desktop entry name the same application.
static_assert(std::string_view(stillwave::build::kAppId) ==
              std::string_view(stillwave::LoginAutostart::kAppId));

int main(int argc, char** argv)
{
    // Before anything else, so that a request to end arriving during start-up is kept and honoured.
    stillwave::TerminationSignals::Install();

    QApplication qtApp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvello"));
    QApplication::setApplicationName(QStringLiteral("Stillwave"));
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
