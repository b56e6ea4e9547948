#include "app_main.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>

int runPlindoApp(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plindo"));
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    QLabel window(QStringLiteral("Plindo"));
    window.setWindowTitle(QStringLiteral("Plindo"));
    window.resize(1280, 720);
    window.move(10, 10);
    window.show();
    return app.exec();
}
