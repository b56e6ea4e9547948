/*
 * Runs the registered tests under a QApplication, which widgets need, in the same locale.
 */
#include "test_registry.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    return testing_support::runRegisteredTests(argc, argv);
}
