#include "app/ui/Application.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before anything else, so that a request to end arriving during start-up is kept and honoured.
    stillwave::TerminationSignals::Install();

    QApplication qtApp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvello"));
    QApplication::setApplicationName(QStringLiteral("Stillwave"));

    stillwave::Application app;
    if (!app.Startup())
        return 1;
    int result = 0;
    if (!app.EndRequested())
        result = QApplication::exec();
    app.Shutdown();
    return result;
}
