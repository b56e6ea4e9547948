/*
 * Paints a text centred in the widget with every digit in an equally wide cell. cells() is the one
 * source of positions: sizeHint() takes its right edge and paintEvent() draws one character into
 * each cell, so size and drawing agree.
 */
#include "clock_text.h"

#include <QFontMetricsF>
#include <QPainter>

ClockText::ClockText(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ClockText::setText(const QString& text)
{
    if (text == m_text)
        return;
    // Digits share one width, so going from "09:59" to "10:00" needs no new layout. Comparing
    // lengths is enough as long as digits replace digits and the other characters stay.
    const bool resized = text.size() != m_text.size();
    m_text = text;
    setAccessibleName(text);
    if (resized)
        updateGeometry();
    update();
}

void ClockText::setPixelSize(int pixelSize)
{
    if (pixelSize == m_pixelSize)
        return;
    m_pixelSize = pixelSize;
    updateGeometry();
    update();
}

void ClockText::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ClockText::setWeight(QFont::Weight weight)
{
    m_weight = weight;
    updateGeometry();
    update();
}

QFont ClockText::clockFont() const
{
    QFont f = font();
    f.setPixelSize(m_pixelSize);
    f.setWeight(m_weight);
    return f;
}

QList<QRectF> ClockText::cells() const
{
    const QFontMetricsF metrics(clockFont());
    // All ten digits are measured, since the widest one differs between fonts.
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QChar::fromLatin1(c)));
    QList<QRectF> out;
    double x = 0;
    for (const QChar c : m_text) {
        const double w = c.isDigit() ? digit : metrics.horizontalAdvance(c);
        out.append(QRectF(x, 0, w, metrics.height()));
        x += w;
    }
    return out;
}

QSize ClockText::sizeHint() const
{
    const QList<QRectF> all = cells();
    const double width = all.isEmpty() ? 0 : all.last().right();
    // Rounded up, with two spare pixels, so the centred text does not lose a fraction of its
    // width.
    return {int(std::ceil(width)) + 2, int(std::ceil(QFontMetricsF(clockFont()).height()))};
}

void ClockText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(clockFont());
    p.setPen(m_color);
    const QList<QRectF> all = cells();
    const double width = all.isEmpty() ? 0 : all.last().right();
    // Negative when the widget is narrower than the text, which then overflows equally on both
    // sides.
    const double left = (this->width() - width) / 2.0;
    const double top = (height() - QFontMetricsF(clockFont()).height()) / 2.0;
    for (qsizetype i = 0; i < all.size(); ++i)
        p.drawText(all.at(i).translated(left, top), Qt::AlignCenter, QString(m_text.at(i)));
}
