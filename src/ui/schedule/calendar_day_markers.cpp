/*
 * Reduces a day's items to a short row of dots, a plus sign and a ring, and paints it. The
 * constructor sorts the items and copies what the first few dots need, so no pointer to an item is
 * kept afterwards. size() and paint() add up the same parts in the same order and must be changed
 * together, because paint() centres the row by that size.
 */
#include "calendar_day_markers.h"

#include "items/quadrant_info.h"
#include "theme/app_theme.h"

#include <QPainter>
#include <algorithm>

namespace {

// Items equal in status and quadrant come before neither, which leaves them to the stable sorts in
// their given order.
bool markerBefore(const Item& a, const Item& b)
{
    const bool aDone = a.status == ItemStatus::done;
    const bool bDone = b.status == ItemStatus::done;
    if (aDone != bDone)
        return !aDone;
    return int(a.quadrant) < int(b.quadrant);
}

// The pointers hold only while the list lives unchanged, which covers the delegated constructor
// call.
QList<const Item*> refsOf(const QList<Item>& items)
{
    QList<const Item*> refs;
    refs.reserve(items.size());
    for (const Item& item : items)
        refs.append(&item);
    return refs;
}

} // namespace

DayMarkers::DayMarkers(const QList<Item>& items, bool deadlineRing) : DayMarkers(refsOf(items), deadlineRing)
{
}

DayMarkers::DayMarkers(const QList<const Item*>& items, bool deadlineRing)
    : m_total(int(items.size())), m_ring(deadlineRing)
{
    QList<const Item*> order = items;
    std::stable_sort(order.begin(), order.end(), [](const Item* a, const Item* b) { return markerBefore(*a, *b); });
    for (qsizetype i = 0; i < order.size() && i < kMaxDots; ++i)
        m_dots.append({order.at(i)->quadrant, order.at(i)->status == ItemStatus::done});
}

QList<Item> DayMarkers::ordered(QList<Item> items)
{
    std::stable_sort(items.begin(), items.end(), markerBefore);
    return items;
}

QSizeF DayMarkers::size() const
{
    double width = 0;
    double height = 0;
    if (!m_dots.isEmpty()) {
        // Three dots take 3 * 6 + 2 * 2 = 22. A plus sign makes it 22 + 1 + 8 = 31, and a ring
        // after that 31 + 2 + 6 = 39.
        width = m_dots.size() * kDot + (m_dots.size() - 1) * kDotGap;
        height = kDot;
    }
    if (showsPlus()) {
        width += kPlusGap + kPlusHeight;
        height = kPlusHeight;
    }
    if (m_ring) {
        width += (width > 0 ? kRingGap : 0) + kRing;
        height = std::max(height, kRing);
    }
    return {width, height};
}

QColor DayMarkers::dotColor(const Dot& dot, const AppThemeData& theme)
{
    if (dot.quadrant == Quadrant::importantUrgent)
        return QColor::fromRgba(QuadrantInfo::readableColor(
            dot.quadrant, theme.isDark() ? ThemeBrightness::dark : ThemeBrightness::light));
    return theme.scheme.outline;
}

void DayMarkers::paint(QPainter& p, QPointF bottomCentre, const AppThemeData& theme) const
{
    if (isEmpty())
        return;
    const QSizeF box = size();
    double x = bottomCentre.x() - box.width() / 2;
    const double midY = bottomCentre.y() - box.height() / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (const Dot& dot : m_dots) {
        QColor color = dotColor(dot, theme);
        if (dot.done)
            color.setAlphaF(color.alphaF() * kDoneOpacity);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(x, midY - kDot / 2, kDot, kDot));
        x += kDot + kDotGap;
    }
    // Takes back the gap after the last dot, as size() counts gaps only between dots.
    if (!m_dots.isEmpty())
        x -= kDotGap;
    if (showsPlus()) {
        x += kPlusGap;
        p.setPen(QPen(theme.scheme.onSurfaceVariant, 1.5, Qt::SolidLine, Qt::RoundCap));
        const double c = x + kPlusHeight / 2;
        p.drawLine(QPointF(c, midY - kPlusHeight / 2 + 0.75), QPointF(c, midY + kPlusHeight / 2 - 0.75));
        p.drawLine(QPointF(x + 0.75, midY), QPointF(x + kPlusHeight - 0.75, midY));
        x += kPlusHeight;
    }
    if (m_ring) {
        // A ring standing alone starts at the left edge without a gap.
        if (x > bottomCentre.x() - box.width() / 2)
            x += kRingGap;
        p.setPen(QPen(theme.scheme.error, kRingBorder));
        p.setBrush(Qt::NoBrush);
        // The pen straddles its path, so half the border is taken off each side to keep the outer
        // width at kRing.
        const double inset = kRingBorder / 2;
        p.drawEllipse(QRectF(x + inset, midY - kRing / 2 + inset, kRing - kRingBorder, kRing - kRingBorder));
    }
    p.restore();
}
