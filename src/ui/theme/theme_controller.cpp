/*
 * Keeps the current theme in step with the chosen pack and brightness. Both setters skip unchanged
 * values and otherwise go through rebuild(), which replaces the theme, restyles the application
 * and then signals.
 */
#include "theme_controller.h"

#include <QApplication>
#include <QWidget>

ThemeController& ThemeController::instance()
{
    static ThemeController* controller = new ThemeController(); // lives as long as the process
    return *controller;
}

ThemeController::ThemeController() : m_packId(ThemePack::all().first().id)
{
    rebuild();
}

void ThemeController::setThemePackId(const QString& id)
{
    // Resolved before comparing, so an unknown id while the first pack is active causes no
    // rebuild.
    const QString normalized = ThemePack::byId(id).id;
    if (normalized == m_packId)
        return;
    m_packId = normalized;
    rebuild();
}

void ThemeController::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    rebuild();
}

void ThemeController::rebuild()
{
    const ThemePack& pack = ThemePack::byId(m_packId);
    m_theme = m_dark ? AppTheme::dark(pack) : AppTheme::light(pack);
    // Without a QApplication the theme is still built, but there is nothing to style.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setPalette(m_theme.palette());
        qApp->setStyleSheet(m_theme.styleSheet());
        // Custom-painted controls read the theme when they paint.
        for (QWidget* w : QApplication::allWidgets())
            w->update();
    }
    // Comes last, so listeners already find the new theme and palette in place.
    emit changed();
}
