/*
 * Lays out a fixed-height row with the title, the inspiration button, the page's actions and the
 * settings gear, and sets the title's font and colour again on each theme change. A running insert
 * index keeps actions in the order they were added, ahead of the gear.
 */
#include "tab_title_bar.h"

#include "inspiration_entry_button.h"
#include "settings_nav_button.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TabTitleBar::TabTitleBar(const QString& title, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 8, 12, 0);
    m_row->setSpacing(4);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_row->addWidget(m_title, 1);
    m_row->addWidget(new InspirationEntryButton(this));
    // The title and the inspiration button make the count 2 here, the index the gear takes next.
    // The first action goes in at 2 and pushes the gear to 3, the second goes in at 3.
    m_actionsAt = m_row->count();
    m_row->addWidget(new SettingsNavButton(this));
    setAccessibleName(title);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &TabTitleBar::restyle);
    restyle();
}

void TabTitleBar::setTitle(const QString& title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

QToolButton* TabTitleBar::addAction(const QIcon& icon, const QString& tooltip)
{
    auto* button = new QToolButton(this);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    m_row->insertWidget(m_actionsAt++, button);
    return button;
}

// The label holds copies of the theme's font and colour, so a new theme shows only after this runs
// again.
void TabTitleBar::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_title->setFont(theme.text.headlineSmall.font());
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    m_title->setPalette(palette);
}
