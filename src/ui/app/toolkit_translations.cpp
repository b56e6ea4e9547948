/*
 * Loads Qt's translation file for a locale and installs it on the application, remembering success
 * in a static pointer.
 */
#include "toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QDebug>
#include <QTranslator>

void installToolkitTranslations(const QLocale& locale)
{
    static QTranslator* installed = nullptr;
    if (installed || !QCoreApplication::instance())
        return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qtbase" holds the widgets' texts: file dialog, context menus of text fields, standard buttons.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // `installed` stays null after a failed load, so a later call, perhaps with another
        // locale, tries again.
        qInfo() << "没有找到 Qt 自带的界面翻译：" << locale.name();
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}
