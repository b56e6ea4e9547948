#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>

class QPainter;
class QRectF;

// The outlined icons of the life pages (special days, quotes, inspiration notes), drawn in the 24-unit
// grid like the shell's own.
enum class LifeIcon {
    cake,
    heart,
    hourglass,
    lightBulb,
    calendar,
    search,
    addTask,
    trash,
    check,
    edit,
    pin,
    pinFilled,
    quote,
    plus,
    chevronRight,
    close,
    refresh,
};

struct LifeIcons {
    static QPainterPath shape(LifeIcon icon);
    static void paint(QPainter& p, LifeIcon icon, const QRectF& box, const QColor& color);
    // The icon as a QIcon in one colour (buttons re-make theirs when the theme changes).
    static QIcon icon(LifeIcon icon, const QColor& color);
};
