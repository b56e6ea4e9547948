#pragma once

#include <QIcon>
#include <QPainterPath>

class QPainter;

// The look-back pages' own glyphs: the day ruler, the failed-load cloud, the report's star and the week
// arrows; the rest comes from the other sets.
enum class TimelineIcon { ruler, cloudOff, star, chevronLeft, chevronRight, flag, check };

struct TimelineIcons {
    static QPainterPath shape(TimelineIcon icon);
    static void paint(QPainter& p, TimelineIcon icon, const QRectF& box, const QColor& color);
    static QIcon icon(TimelineIcon icon, const QColor& color);
};
