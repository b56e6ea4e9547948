/*
 * Draws the small pieces of the goal editor: an emoji chip, a colour dot and a note with an icon.
 * Chip and dot are checkable but know nothing of their neighbours; the editor sets which one is
 * checked, and paintEvent() reflects it.
 */
#include "checkin_editor_parts.h"

#include "kit/controls/color_swatch.h"
#include "kit/icons/checkin_icons.h"
#include "kit/icons/life_icons.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
constexpr int kPeopleIcon = 20;
}

CheckinIconChip::CheckinIconChip(const QString& emoji, QWidget* parent) : QAbstractButton(parent), m_emoji(emoji)
{
    setCheckable(true);
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(emoji);
    setText(emoji);
}

void CheckinIconChip::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 1.5 px outline, so the stroke is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (isChecked()) {
        p.setBrush(s.primaryContainer);
        p.setPen(QPen(s.primary, 1.5));
    } else {
        p.setBrush(withAlpha(s.onSurface, underMouse() ? 0.08 : 0.04));
        p.setPen(Qt::NoPen);
    }
    p.drawRoundedRect(box, 10, 10);
    QFont f = font();
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(s.onSurface);
    p.drawText(rect(), Qt::AlignCenter, m_emoji);
}

CheckinColorDot::CheckinColorDot(quint32 argb, QWidget* parent) : QAbstractButton(parent), m_argb(argb)
{
    setCheckable(true);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(colorNameOf(QColor::fromRgba(argb)));
}

void CheckinColorDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 30 px disc sits in a 38 px widget; the 4 px around it are kept for the ring.
    const QRectF disc(kPad, kPad, kSide, kSide);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(m_argb));
    p.drawEllipse(disc);
    if (!isChecked())
        return;
    // The ring sits just outside the disc so the colour itself stays whole.
    p.setPen(QPen(currentTheme().scheme.onSurface, 2.5));
    p.setBrush(Qt::NoBrush);
    // The 2.5 px pen runs from 1.25 to 3.75 px outside the disc, just within the 4 px padding.
    p.drawEllipse(disc.adjusted(-2.5, -2.5, 2.5, 2.5));
    LifeIcons::paint(p, LifeIcon::check, disc.adjusted(7, 7, -7, -7), Qt::white);
}

CheckinSharedNote::CheckinSharedNote(const QString& text, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(text, this))
{
    auto* row = new QHBoxLayout(this);
    // The left margin of 20 + 10 px is where paintEvent() puts the icon.
    row->setContentsMargins(kPeopleIcon + 10, 4, 0, 4);
    m_label->setProperty("textRole", QStringLiteral("secondary"));
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
}

QString CheckinSharedNote::text() const
{
    return m_label->text();
}

void CheckinSharedNote::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Centres the icon on the label's first line, not on the whole wrapped text: a 24 px line
    // moves it down by 2, a 16 px line up by 2.
    const int top = m_label->geometry().top() + (m_label->fontMetrics().height() - kPeopleIcon) / 2;
    CheckinIcons::paint(p, CheckinIcon::people, QRectF(0, top, kPeopleIcon, kPeopleIcon),
                        currentTheme().scheme.primary);
}
