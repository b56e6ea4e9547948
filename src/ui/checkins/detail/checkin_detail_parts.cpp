/*
 * Builds the labels, card shells and tinted icon boxes from the current theme. A label's font and
 * colour are fixed when it is made or painted, so a theme change needs a new paintDetailLabel call
 * or a new label, while the icon box reads the theme each time it paints.
 */
#include "checkin_detail_parts.h"

#include "kit/controls/app_card.h"
#include "kit/icons/calendar_icons.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

void paintDetailLabel(QLabel* label, const QColor& color)
{
    const QColor c = color.isValid() ? color : currentTheme().scheme.onSurface;
    label->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,%4); background: transparent;")
                             .arg(c.red())
                             .arg(c.green())
                             .arg(c.blue())
                             .arg(c.alpha()));
}

QLabel* detailLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    paintDetailLabel(label, color);
    return label;
}

AppCard* detailCard(QWidget* parent, QVBoxLayout** column, int spacing)
{
    // The layout is installed on the card and handed back through `column`, which must not be
    // null; the caller adds its content there.
    auto* card = new AppCard(parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    *column = layout;
    return card;
}

CheckinDetailIconBox::CheckinDetailIconBox(QString icon, QColor color, int side, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_color(std::move(color))
{
    setFixedSize(side, side);
}

void CheckinDetailIconBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The alpha is changed on a copy, since m_color is used at its own strength for the flag
    // below.
    QColor tint = m_color;
    tint.setAlphaF(0.16f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    const double radius = width() * 0.28;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    // All sizes follow the side. At 40 the corner radius is 11.2, the flag's box is 20.8 wide and
    // starts 9.6 in from each edge, and the emoji is 20 pixels high.
    const double inner = width() * 0.52;
    const QRectF box((width() - inner) / 2, (height() - inner) / 2, inner, inner);
    if (m_icon.isEmpty()) {
        CalendarIcons::paint(p, CalendarIcon::flagOutline, box, m_color);
        return;
    }
    QFont font = currentTheme().text.titleLarge.font();
    font.setPixelSize(int(width() * 0.5));
    p.setFont(font);
    p.setPen(currentTheme().scheme.onSurface);
    p.drawText(rect(), Qt::AlignCenter, m_icon);
}
