#pragma once

#include "models/item.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

class QPainter;
struct AppThemeData;

// The marker row under a calendar day's number: up to three dots for the day's scheduled items (open
// before done, then by quadrant), a plus sign when there are more, and a red ring when something not
// scheduled that day is due on it.
class DayMarkers final {
public:
    static constexpr int kMaxDots = 3;
    static constexpr double kDot = 6;
    static constexpr double kDotGap = 2;
    static constexpr double kPlusHeight = 8;
    static constexpr double kPlusGap = 1;
    static constexpr double kRing = 6;
    static constexpr double kRingGap = 2;
    static constexpr double kRingBorder = 1.5;
    static constexpr double kDoneOpacity = 0.35;

    struct Dot {
        Quadrant quadrant = Quadrant::unsorted;
        bool done = false;
        friend bool operator==(const Dot&, const Dot&) = default;
    };

    DayMarkers(const QList<Item>& items, bool deadlineRing);
    // The same from the items in place (a calendar page reads them from its day index without copies).
    DayMarkers(const QList<const Item*>& items, bool deadlineRing);

    // Open items before done ones, each group in quadrant order; ties keep the day's time order.
    static QList<Item> ordered(QList<Item> items);

    const QList<Dot>& dots() const { return m_dots; }
    bool showsPlus() const { return m_total > kMaxDots; }
    bool showsRing() const { return m_ring; }
    bool isEmpty() const { return m_total == 0 && !m_ring; }
    QSizeF size() const;

    // The dot's colour before the done items' fading: the quadrant colour for urgent-and-important items,
    // else the outline.
    static QColor dotColor(const Dot& dot, const AppThemeData& theme);
    // Draws the row centred on bottomCentre.x() with its lower edge on bottomCentre.y().
    void paint(QPainter& p, QPointF bottomCentre, const AppThemeData& theme) const;

private:
    QList<Dot> m_dots;
    int m_total = 0;
    bool m_ring = false;
};
