#include "app/CommandLine.h"
#include "app/HeadlessService.h"
#include "app/ui/Application.h"
#include "BuildConfig.h"
#include "platform/HeapTuning.h"
#include "platform/LoginAutostart.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string_view>

// The log-in start entry and the installed desktop entry name the same application.
static_assert(std::string_view(stillwave::build::kAppId) ==
              std::string_view(stillwave::LoginAutostart::kAppId));

namespace {

QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void NameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvello"));
    QCoreApplication::setApplicationName(QStringLiteral("Stillwave"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(stillwave::build::kVersion));
}

int RunConsole(const stillwave::CommandLine& options)
{
    stillwave::CommandOutput output;
    const int result = options.Run(stdin, output);
    std::fputs(output.out.c_str(), stdout);
    std::fputs(output.err.c_str(), stderr);
    return result;
}

int Refuse(const std::string& complaint)
{
    std::fputs(complaint.c_str(), stderr);
    return stillwave::kExitRefused;
}

// The engine alone. The program picks the offscreen platform itself, before Qt looks for a
// display: a machine with no display server, and a service started with no DISPLAY, work alike.
int RunHeadless(int argc, char** argv)
{
    // Before anything else, so that a request to end arriving during start-up is kept and honoured.
    stillwave::TerminationSignals::Install();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication qtApp(argc, argv);
    NameApplication();
    stillwave::HeadlessService service;
    return service.Run();
}

}  // namespace

int main(int argc, char** argv)
{
    // Before the first frame: frame buffers are then reused rather than faulted in again.
    stillwave::KeepFrameMemory();
    // Decided before any application object: the console modes need no display, so they run
    // under a QCoreApplication, before the window's QApplication could fail for want of one.
    {
        const stillwave::CommandLine early(ArgumentsOf(argc, argv));
        if (!early.Parsed() && !early.MayHoldQtOptions())
            return Refuse(early.Complaint());
        if (early.Parsed() && early.GetMode() == stillwave::CommandLine::Mode::Console) {
            QCoreApplication coreApp(argc, argv);
            NameApplication();
            return RunConsole(early);
        }
        if (early.Parsed() && early.GetMode() == stillwave::CommandLine::Mode::Headless)
            return RunHeadless(argc, argv);
    }

    // Before anything else, so that a request to end arriving during start-up is kept and honoured.
    stillwave::TerminationSignals::Install();

    QApplication qtApp(argc, argv);
    NameApplication();
    // Ties the windows to the installed desktop entry (its name and icon in task bars).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(stillwave::build::kAppId));

    // Qt's own options are gone from the arguments now.
    const stillwave::CommandLine options(QCoreApplication::arguments());
    if (!options.Parsed())
        return Refuse(options.Complaint());
    if (options.GetMode() == stillwave::CommandLine::Mode::Console)
        return RunConsole(options);
    // Only with Qt's own options beside it (a platform, a display) does --headless get here: the
    // service picks its platform itself.
    if (options.GetMode() == stillwave::CommandLine::Mode::Headless)
        return Refuse("stillwave: --headless takes none of Qt's own options\n");

    stillwave::Application app;
    if (!app.Startup())
        return 1;
    int result = 0;
    if (!app.EndRequested())
        result = QApplication::exec();
    app.Shutdown();
    return result;
}
