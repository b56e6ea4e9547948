/*
 * Paints a fixed list of day states as a row of equal cells that share the widget's width. The
 * states and the habit colour are set once in the constructor, while the greys and the outline are
 * read from the theme at each paint, so a theme change needs no more than a repaint. Painting
 * takes its geometry from cellRect and then picks a shape by state.
 */
#include "habit_strip.h"

#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kGapHabitStrip = 1;
constexpr double kRadius = 2;

} // namespace

HabitStrip::HabitStrip(QList<HabitDayState> states, const QColor& color, int height, QWidget* parent)
    : QWidget(parent), m_states(std::move(states)), m_color(color)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

QSize HabitStrip::sizeHint() const
{
    // Ten pixels a cell are asked for and four are the least: 28 states give 280 and 112 pixels.
    return {int(m_states.size()) * 10, height()};
}

QSize HabitStrip::minimumSizeHint() const
{
    return {int(m_states.size()) * 4, height()};
}

QRectF HabitStrip::cellRect(int index) const
{
    if (m_states.isEmpty())
        return {};
    // The gap is taken off both sides of a cell, so neighbours stand 2 px apart. At width 280 with
    // 28 states a cell is 10 px, and index 3 is drawn from x 31, 8 px wide.
    const double cell = double(width()) / double(m_states.size());
    return QRectF(index * cell + kGapHabitStrip, 0, std::max(0.0, cell - 2 * kGapHabitStrip), height());
}

void HabitStrip::paintEvent(QPaintEvent*)
{
    const ColorScheme& scheme = currentTheme().scheme;
    // A theme without the highest container role leaves it unset; the plain surface stands in.
    const QColor neutral = scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
    const QColor outline = scheme.outline.isValid() ? scheme.outline : scheme.onSurface;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < m_states.size(); ++i) {
        const QRectF r = cellRect(i);
        switch (m_states.at(i)) {
        case HabitDayState::done:
            p.setBrush(m_color);
            p.drawRoundedRect(r, kRadius, kRadius);
            break;
        case HabitDayState::late:
            p.setBrush(withAlpha(m_color, 0.45));
            p.drawRoundedRect(r, kRadius, kRadius);
            break;
        case HabitDayState::missed:
            p.setBrush(neutral);
            p.drawRoundedRect(r, kRadius, kRadius);
            break;
        case HabitDayState::rest: {
            // In a strip 8 px high the bar is 3.2 px high and runs from y 2.4 to 5.6.
            const double h = r.height() * 0.4;
            p.setBrush(withAlpha(neutral, 0.6));
            p.drawRoundedRect(QRectF(r.left(), r.center().y() - h / 2, r.width(), h), kRadius, kRadius);
            break;
        }
        case HabitDayState::notStarted:
            break;
        case HabitDayState::todayPending:
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(withAlpha(outline, 0.7), 1));
            // Half a pixel of inset keeps the 1 px outline inside the cell.
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
            // The pen is cleared again, or later filled cells would be outlined too.
            p.setPen(Qt::NoPen);
            break;
        }
    }
}
