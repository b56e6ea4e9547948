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
    // A developer option until the account area's gate exists: PLINDO_DEV_SIGNED_IN=1 shows the home shell.
    options.devSignedIn = qEnvironmentVariableIntValue("PLINDO_DEV_SIGNED_IN") == 1;
    AppStartup startup(options);
    startup.start();
    return app.exec();
}
