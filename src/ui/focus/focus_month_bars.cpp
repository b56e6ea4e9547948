/*
 * Draws one bar per day of focus minutes on a baseline with sparse day numbers. setData stores
 * values and colours and requests a repaint; paintEvent passes the stored minutes and the current
 * widget size to layoutFor, which computes every position without touching the widget. A day
 * number is its list index plus one throughout, so the list has to begin with day 1.
 */
#include "focus_month_bars.h"

#include <QPainter>
#include <algorithm>

FocusMonthBars::FocusMonthBars(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

FocusMonthBarsLayout FocusMonthBars::layoutFor(const QList<int>& minutesByDay, double width, double height)
{
    FocusMonthBarsLayout out;
    if (minutesByDay.isEmpty())
        return out;
    const double n = double(minutesByDay.size());
    // The 18 px under the baseline hold the day numbers: a 4 px gap and a 14 px text box. At a
    // height of 112 the baseline is 94.
    out.baseline = height - 18;
    const double slot = width / n;
    // For 31 days on 310 px a slot is 10 and a bar 6.2 wide.
    out.barWidth = std::clamp(0.62 * slot, 2.0, 14.0);
    // The floor of 1 avoids a division by zero when no day has minutes.
    const int max = std::max(1, *std::max_element(minutesByDay.begin(), minutesByDay.end()));
    for (qsizetype i = 0; i < minutesByDay.size(); ++i) {
        const double x = double(i) * slot + slot / 2;
        const int value = minutesByDay.at(i);
        if (value > 0) {
            // The longest day fills the full height; with a maximum of 120, a 1-minute day would
            // get 0.78 px and is raised to 3.
            const double h = std::max(3.0, double(value) * out.baseline / max);
            out.bars.append(QRectF(x - out.barWidth / 2, out.baseline - h, out.barWidth, h));
        } else {
            // The empty rectangle keeps the index in step with the day.
            out.bars.append(QRectF());
        }
        const int day = int(i) + 1;
        if (day == 1 || day % 5 == 0) {
            out.labelDays.append(day);
            out.labelXs.append(x);
        }
    }
    return out;
}

void FocusMonthBars::setData(const QList<int>& minutesByDay, std::optional<int> todayDay, const QColor& barColor,
                             const QColor& axisColor, const QColor& labelColor)
{
    if (m_minutes == minutesByDay && m_today == todayDay && m_bar == barColor && m_axis == axisColor &&
        m_label == labelColor)
        return;
    m_minutes = minutesByDay;
    m_today = todayDay;
    m_bar = barColor;
    m_axis = axisColor;
    m_label = labelColor;
    update();
}

void FocusMonthBars::paintEvent(QPaintEvent*)
{
    const FocusMonthBarsLayout layout = layoutFor(m_minutes, width(), height());
    if (m_minutes.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_axis, 1));
    p.drawLine(QPointF(0, layout.baseline), QPointF(width(), layout.baseline));
    p.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < layout.bars.size(); ++i) {
        const QRectF& bar = layout.bars.at(i);
        if (bar.isEmpty())
            continue;
        QColor color = m_bar;
        // Without a today, no day matches and all bars are drawn faded.
        if (m_today != int(i) + 1)
            color.setAlphaF(color.alphaF() * 0.5);
        p.setBrush(color);
        p.drawRoundedRect(bar, 3, 3);
    }
    QFont font = p.font();
    font.setPixelSize(10); // fixed pixels: the chart does not follow the text scale
    for (qsizetype i = 0; i < layout.labelDays.size(); ++i) {
        const int day = layout.labelDays.at(i);
        font.setBold(m_today == day);
        p.setFont(font);
        p.setPen(m_label);
        const QRectF box(layout.labelXs.at(i) - 15, layout.baseline + 4, 30, 14);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, QString::number(day));
    }
}
