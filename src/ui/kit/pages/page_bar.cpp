/*
 * Lays out a back button, a stretching title and trailing actions, and keeps their look in one
 * place. Icons are drawn in a fixed colour, so restyle rebuilds them whenever the theme, the
 * foreground or an action changes. It works from m_actions, which pairs each button with its icon.
 */
#include "page_bar.h"

#include "kit/controls/shown_text.h"
#include "kit/icons/app_icons.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

QIcon backIcon(const QColor& color)
{
    QIcon icon;
    // Two pixel sizes let QIcon pick a sharper source on high-density screens.
    for (int size : {24, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        AppIcons::paintArrowBack(p, QRectF(0, 0, size, size), color);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QToolButton* iconButton(const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setFixedSize(40, 40);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

PageBar::PageBar(const QString& title, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(4, 0, 8, 0);
    m_row->setSpacing(2);
    m_back = iconButton(QStringLiteral("返回"), this);
    connect(m_back, &QToolButton::clicked, this, &PageBar::backRequested);
    m_title = new QLabel(cutText(title, kShownMessageChars), this);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_row->addWidget(m_back);
    m_row->addSpacing(4);
    m_row->addWidget(m_title, 1);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &PageBar::restyle);
    // Must follow the creation of the title and back button, which restyle uses unchecked.
    restyle();
}

QString PageBar::title() const
{
    return m_title->text();
}

void PageBar::setTitle(const QString& title)
{
    m_title->setText(cutText(title, kShownMessageChars));
}

QToolButton* PageBar::addAction(LifeIcon icon, const QString& tooltip)
{
    QToolButton* button = iconButton(tooltip, this);
    m_row->addWidget(button);
    // Recorded before restyle, which is what gives the new button its icon.
    m_actions.append({button, icon});
    restyle();
    return button;
}

// The widget joins the row but not m_actions, so restyle never touches it and its colours are the
// caller's concern.
void PageBar::addTrailingWidget(QWidget* widget)
{
    m_row->addWidget(widget);
}

// A button that addAction did not return matches nothing and keeps its icon.
void PageBar::setActionIcon(QToolButton* action, LifeIcon icon)
{
    for (auto& [button, shown] : m_actions) {
        if (button == action)
            shown = icon;
    }
    restyle();
}

void PageBar::setForeground(const QColor& color)
{
    m_foreground = color;
    restyle();
}

void PageBar::restyle()
{
    const AppThemeData& theme = currentTheme();
    const QColor fg = m_foreground.isValid() ? m_foreground : theme.scheme.onSurface;
    m_title->setFont(theme.text.titleLarge.font());
    // HexArgb keeps the alpha: half-transparent white becomes #80ffffff, where the default format
    // would drop the 80.
    m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(fg.name(QColor::HexArgb)));
    m_back->setIcon(backIcon(fg));
    for (const auto& [button, icon] : std::as_const(m_actions))
        button->setIcon(LifeIcons::icon(icon, fg));
}
