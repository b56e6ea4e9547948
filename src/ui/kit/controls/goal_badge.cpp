/*
 * Paints a goal's tinted circle with its emoji or a flag. Colour value and icon are copied from
 * the goal at construction, so later edits to it need a new badge; theme colours are read at each
 * paint.
 */
#include "goal_badge.h"

#include "kit/icons/item_icons.h"
#include "theme/theme_controller.h"

#include <QPainter>

// Trimming makes an icon of mere spaces count as none.
GoalBadge::GoalBadge(const CheckinGoal& goal, QWidget* parent)
    : QWidget(parent), m_colorValue(goal.colorValue), m_icon(goal.icon.value_or(QString()).trimmed())
{
    setFixedSize(kSize, kSize);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

QColor GoalBadge::goalColor(qint64 colorValue)
{
    return colorValue != 0 ? QColor::fromRgba(QRgb(quint32(colorValue))) : currentTheme().scheme.primary;
}

void GoalBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor goal = color();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(goal, 0.16));
    p.drawEllipse(QRectF(rect()));
    if (m_icon.isEmpty()) {
        // The 16-pixel flag is centred in the 28-pixel badge: (28 - 16) / 2 = 6.
        ItemIcons::paint(p, ItemIcon::flag, QRectF(6, 6, 16, 16), goal);
        return;
    }
    QFont emoji = font();
    emoji.setPixelSize(15);
    p.setFont(emoji);
    p.setPen(currentTheme().scheme.onSurface);
    p.drawText(rect(), Qt::AlignCenter, m_icon);
}
