#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

// The outlined icons of the schedule tab, drawn in the 24-unit grid like the item screens' own.
enum class CalendarIcon {
    chevronLeft,
    chevronRight,
    today,
    eventBusy,
    eventAvailable,
    clock,
    dragHandle,
    touch,
    pendingActions,
    flag,
    flagOutline,
    checkCircle,
    plus,
};

struct CalendarIcons {
    static void paint(QPainter& p, CalendarIcon icon, const QRectF& box, const QColor& color);
    // Drawn in one colour (buttons re-make theirs when the theme changes).
    static QIcon icon(CalendarIcon icon, const QColor& color);
};
