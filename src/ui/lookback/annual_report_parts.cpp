/*
 * Draws the month bars and the gradient frame used for the annual report. AnnualMonthBars works
 * out its bar heights once in the constructor, as the values never change afterwards, while widths
 * and positions follow the widget's current width at each paint. paintEvent() takes its fills from
 * colors(), so what that method reports is what is drawn.
 */
#include "annual_report_parts.h"

#include "lookback/annual_report_texts.h"
#include "theme/theme_controller.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

AnnualMonthBars::AnnualMonthBars(const QList<int>& values, std::optional<int> mostActive, const Look& look,
                                 QWidget* parent)
    : QWidget(parent), m_values(values), m_mostActive(mostActive), m_look(look)
{
    // max_element on an empty list returns the end iterator, which must not be dereferenced, hence
    // the 0.
    const int maxValue = values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
    for (int value : values)
        m_heights << annualBarHeight(value, maxValue, look.base, look.span);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // sizeHint() reads m_look, which the initializer list has already set.
    setFixedHeight(sizeHint().height());
}

QSize AnnualMonthBars::sizeHint() const
{
    // The extra 22 px hold the month numbers; the default look gives 3 + 57 + 22 = 82, and one
    // without numbers needs only 2 more than its bars.
    return {240, int(m_look.base + m_look.span) + (m_look.numbers ? 22 : 2)};
}

QList<QColor> AnnualMonthBars::colors() const
{
    QList<QColor> out;
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        // Months count from 1 and the list from 0, so a most active month of 3 matches index 2.
        // Gold is used at full opacity, whatever the month's value.
        if (m_mostActive && *m_mostActive == i + 1) {
            out << kAnnualGold;
            continue;
        }
        QColor color = m_look.color;
        color.setAlphaF(float(m_values.at(i) >= 1 ? m_look.activeOpacity : m_look.idleOpacity));
        out << color;
    }
    return out;
}

void AnnualMonthBars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<QColor> fills = colors();
    const qsizetype count = m_values.size();
    // With no values there is nothing to divide the width by.
    if (count == 0)
        return;
    const double slot = double(width()) / count;
    // A bar takes 55% of its slot, between 3 px and the look's maximum: 12 bars in 240 px have
    // slots of 20 and bars of 11. The maximum must not be below 3, as std::clamp needs ordered
    // bounds.
    const double barWidth = std::clamp(slot * 0.55, 3.0, m_look.maxBarWidth);
    // The y position of the bars' feet; a bar of full height base + span reaches exactly to the
    // top edge.
    const double baseline = m_look.base + m_look.span;
    QFont font = currentTheme().text.labelSmall.font();
    for (qsizetype i = 0; i < count; ++i) {
        const double cx = slot * (i + 0.5);
        const double h = m_heights.at(i);
        QPainterPath bar;
        // Each radius is capped at half the bar's side, so a bar 2 px high gets a vertical radius
        // of 1 instead of 3.
        bar.addRoundedRect(QRectF(cx - barWidth / 2, baseline - h, barWidth, h), std::min(3.0, barWidth / 2),
                           std::min(3.0, h / 2));
        p.fillPath(bar, fills.at(i));
        if (m_look.numbers) {
            const bool gold = m_mostActive && *m_mostActive == i + 1;
            // Set for every month, because the font is shared by the loop and bold would otherwise
            // carry over to the months after the gold one.
            font.setBold(gold);
            p.setFont(font);
            p.setPen(gold ? kAnnualGold : m_look.numberColor);
            p.drawText(QRectF(cx - slot / 2, baseline + 4, slot, 16), Qt::AlignCenter, QString::number(i + 1));
        }
    }
}

void AnnualHeroFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 20, 20);
    // Runs from the top left to the bottom right corner of the current size, so the gradient
    // stretches with the frame.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, kAnnualGradientFrom);
    gradient.setColorAt(1, kAnnualGradientTo);
    p.fillPath(shape, gradient);
}
