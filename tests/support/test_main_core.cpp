/*
 * Runs the registered tests under a QCoreApplication, without widgets, in a fixed Chinese locale.
 */
#include "test_registry.h"

#include <QCoreApplication>
#include <QLocale>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    return testing_support::runRegisteredTests(argc, argv);
}
