/*
 * Paints a rounded card with a leading icon and a trailing chevron behind a text column that its
 * owner fills through texts(); the labels put there are child widgets, so they draw on top of the
 * card.
 */
#include "life_row_button.h"

#include "theme/theme_controller.h"

#include <QPainter>
#include <QVBoxLayout>

LifeRowButton::LifeRowButton(LifeIcon icon, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    m_texts = new QVBoxLayout(this);
    // The side margins keep the texts clear of the painted icons: the leading one ends at 16 + 22
    // = 38 px, and the chevron begins 32 px before the right edge.
    m_texts->setContentsMargins(52, 12, 40, 12);
    m_texts->setSpacing(2);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

QSize LifeRowButton::sizeHint() const
{
    return {320, std::max(60, m_texts->sizeHint().height())};
}

void LifeRowButton::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.scheme.surfaceContainerLow;
    // The fill depends on underMouse(), which is why the enter and leave handlers request a
    // repaint.
    if (isDown() || underMouse())
        fill = compositeOver(withAlpha(theme.scheme.onSurface, isDown() ? 0.08 : 0.04), fill);
    p.setPen(QPen(theme.scheme.outlineVariant, 1));
    p.setBrush(fill);
    const double r = AppShapes::of(theme).md;
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    LifeIcons::paint(p, m_icon, QRectF(16, (height() - 22) / 2.0, 22, 22), theme.scheme.primary);
    LifeIcons::paint(p, LifeIcon::chevronRight, QRectF(width() - 32, (height() - 20) / 2.0, 20, 20),
                     theme.scheme.onSurfaceVariant);
}

void LifeRowButton::enterEvent(QEnterEvent* event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void LifeRowButton::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}
