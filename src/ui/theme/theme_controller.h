#pragma once

#include "app_theme.h"

#include <QObject>

// Holds the chosen pack and brightness for the UI and applies the theme to the whole application (palette
// and one generated style sheet), so a change restyles every open window. The central state drives it.
class ThemeController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeController)
public:
    static ThemeController& instance();

    const AppThemeData& theme() const { return m_theme; }
    QString themePackId() const { return m_packId; }
    bool isDark() const { return m_dark; }

    // Unknown ids fall back to the first pack.
    void setThemePackId(const QString& id);
    void setDark(bool dark);
    // Applies the same theme again, so fonts resolve anew after the system's fonts changed.
    void reapply() { rebuild(); }

signals:
    void changed();

private:
    ThemeController();
    void rebuild();

    QString m_packId;
    bool m_dark = false;
    AppThemeData m_theme;
};

// The theme in force (for painters and controls).
inline const AppThemeData& currentTheme()
{
    return ThemeController::instance().theme();
}
