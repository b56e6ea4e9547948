#include "app_main.h"

#include "app_startup.h"

#include <QApplication>
#include <QPalette>

int runPlindoApp(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plindo"));
    QApplication::setOrganizationName(QStringLiteral("Norvane"));

    AppStartup::Options options;
    options.systemDark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    // Lets a test (or a second local service) point the program elsewhere than the build's address.
    options.serviceBaseUrl = qEnvironmentVariable("PLINDO_SERVICE_BASE_URL");
    AppStartup startup(options);
    startup.start();
    return app.exec();
}
