/*
 * Builds a page with a 64-pixel title bar above empty space, inside a skin background that fills
 * the widget. The constructor lays everything out once and ends with a first restyle, which then
 * runs again on each theme change. A click on the back button only emits backRequested, so leaving
 * the page is up to the listener.
 */
#include "placeholder_page.h"

#include "kit/controls/back_button.h"
#include "kit/paint/skin_background.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& title, PageFlavor flavor, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* background = new SkinBackground(flavor, content, this);
    outer->addWidget(background);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(content);
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 16, 0);
    row->setSpacing(4);
    m_back = new BackButton(bar);
    // Hidden until setShowsBack(true). A hidden widget takes no room in the row, so the title then
    // starts at the 12-pixel margin.
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, &PlaceholderPage::backRequested);
    m_title = new QLabel(title, bar);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    row->addWidget(m_back);
    row->addWidget(m_title, 1);
    column->addWidget(bar);
    column->addStretch(1);

    setAccessibleName(title);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &PlaceholderPage::restyle);
    restyle();
}

QString PlaceholderPage::title() const
{
    return m_title->text();
}

void PlaceholderPage::setShowsBack(bool shows)
{
    m_back->setVisible(shows);
    layout()->activate();
}

bool PlaceholderPage::showsBack() const
{
    // Reads the button's own hidden flag; isVisible() would also be false whenever the page itself
    // is not shown.
    return !m_back->isHidden();
}

void PlaceholderPage::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_title->setFont(theme.text.headlineSmall.font());
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    m_title->setPalette(palette);
}
