/*
 * Shows seven days in a row between two arrow buttons, for moving through a timeline by day or
 * week. TimelineWeekStrip works out each cell's state from the dates it is given, and WeekDayCell
 * paints that state and reports clicks. A click changes nothing in the strip itself: it goes out
 * as daySelected(), previousWeek() or nextWeek(). The states are fixed at construction, so showing
 * another week or selection takes a new strip.
 */
#include "timeline_week_strip.h"

#include "kit/icons/timeline_icons.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

QString weekdayCharacter(int weekday)
{
    // Weekday 3 reads index 2, 三. Numbers outside 1..7 give an empty string, which covers the 0
    // that QDate::dayOfWeek() returns for an invalid date.
    static const QString characters = QStringLiteral("一二三四五六日");
    return weekday >= 1 && weekday <= 7 ? QString(characters.at(weekday - 1)) : QString();
}

WeekDayCell::WeekDayCell(QDate date, bool selected, bool isToday, bool future, bool marked, QWidget* parent)
    : QAbstractButton(parent), m_date(date), m_selected(selected), m_today(isToday), m_future(future), m_marked(marked)
{
    // A disabled button emits no clicked(), which is what keeps future days from being selected.
    setEnabled(!future);
    setCursor(future ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAccessibleName(date.toString(QStringLiteral("M月d日")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The parts sit at fixed heights within the 66 px of sizeHint(): the weekday in 0..18, the circle
// in 21..51 and the mark around 58. Changing one means checking the others.
void WeekDayCell::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so it dims the text, the circle and the mark alike.
    if (m_future)
        p.setOpacity(0.35);
    const double cx = width() / 2.0;
    QFont small = theme.text.labelSmall.font();
    p.setFont(small);
    p.setPen(theme.scheme.onSurfaceVariant);
    p.drawText(QRectF(0, 0, width(), 18), Qt::AlignCenter, QStringLiteral("周") + weekdayCharacter(m_date.dayOfWeek()));

    const QRectF circle(cx - 15, 21, 30, 30);
    QColor number = theme.scheme.onSurface;
    // Selection wins over today: when both hold, the day gets the filled circle and no outline.
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.scheme.primary);
        p.drawEllipse(circle);
        number = theme.scheme.onPrimary;
    } else if (m_today) {
        p.setPen(QPen(theme.scheme.primary, 1.5));
        p.setBrush(Qt::NoBrush);
        // Shrunk by half the 1.5 px pen, so the outer edge of the outline matches the 30 px filled
        // circle.
        p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
        number = theme.scheme.primary;
    }
    QFont digits = theme.text.labelLarge.font();
    digits.setWeight(m_selected || m_today ? QFont::Bold : QFont::Medium);
    p.setFont(digits);
    p.setPen(number);
    p.drawText(circle, Qt::AlignCenter, QString::number(m_date.day()));

    if (m_marked) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.scheme.primary);
        p.drawEllipse(QPointF(cx, 58), 2.5, 2.5);
    }
}

TimelineWeekStrip::TimelineWeekStrip(QDate weekStart, QDate selected, QDate today, const QList<bool>& marks,
                                     QWidget* parent)
    : QWidget(parent)
{
    const QColor iconColor = currentTheme().scheme.onSurfaceVariant;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto arrow = [this, iconColor](TimelineIcon icon, const QString& tooltip) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setIcon(TimelineIcons::icon(icon, iconColor));
        button->setIconSize(QSize(22, 22));
        button->setToolTip(tooltip);
        button->setAccessibleName(tooltip);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_previous = arrow(TimelineIcon::chevronLeft, QStringLiteral("上一周"));
    m_next = arrow(TimelineIcon::chevronRight, QStringLiteral("下一周"));
    // Enabled once the next week has begun. For a week starting on the 6th, the button stays off
    // while today is the 12th and comes on from the 13th.
    m_next->setEnabled(weekStart.addDays(7) <= today);
    connect(m_previous, &QToolButton::clicked, this, &TimelineWeekStrip::previousWeek);
    connect(m_next, &QToolButton::clicked, this, &TimelineWeekStrip::nextWeek);

    row->addWidget(m_previous);
    for (int i = 0; i < 7; ++i) {
        const QDate date = weekStart.addDays(i);
        // marks.value(i) gives false past the end of the list, so a short or empty list just
        // leaves days unmarked.
        auto* cell = new WeekDayCell(date, date == selected, date == today, date > today, marks.value(i), this);
        // The date is captured by value, because the signal fires long after the loop has ended.
        connect(cell, &WeekDayCell::clicked, this, [this, date] { emit daySelected(date); });
        m_cells << cell;
        row->addWidget(cell, 1);
    }
    row->addWidget(m_next);
}
