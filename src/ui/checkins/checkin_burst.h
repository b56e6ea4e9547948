#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

class QPainter;

// One dot of the celebration burst.
struct BurstDot {
    QPointF centre;
    double radius = 0;
    QColor color;
};

// The burst of 18 dots in three rings that leaves the centre of the card's 56 px icon (54 px below the
// card's top edge) and fades as it spreads; it paints only while t lies strictly between 0 and 1.
struct BurstPainter {
    static constexpr int kDots = 18;
    static constexpr double kOriginY = 54;

    double t = 0;
    QList<QColor> colors; // three: goal, success, tertiary

    // The dots for a card of that width, in the card's coordinates; none outside the run.
    QList<BurstDot> dots(double cardWidth) const;
    void paint(QPainter& p, double cardWidth) const;
};
