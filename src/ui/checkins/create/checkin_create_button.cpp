/*
 * Provides the button for a new check-in goal, which takes its colours, icon and corner shape from
 * the theme and renews them on each theme change.
 */
#include "checkin_create_button.h"

#include "kit/icons/item_icons.h"
#include "theme/theme_controller.h"

CheckinCreateButton::CheckinCreateButton(QWidget* parent) : QPushButton(QStringLiteral("新建"), parent)
{
    setObjectName(QStringLiteral("checkinCreate"));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    restyle();
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CheckinCreateButton::restyle);
}

void CheckinCreateButton::restyle()
{
    const AppThemeData& theme = currentTheme();
    // The icon is made in a fixed colour, so it has to be remade together with the style sheet to
    // match the text.
    setIcon(ItemIcons::icon(ItemIcon::add, theme.scheme.onPrimaryContainer));
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; padding: 14px 20px; }")
                      .arg(theme.scheme.primaryContainer.name(), theme.scheme.onPrimaryContainer.name())
                      .arg(theme.controls.fabStadium ? 24 : int(theme.controls.fabRadius)));
}
