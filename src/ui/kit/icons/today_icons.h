#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>

class QPainter;
class QRectF;

// The outlined icons of the Today tab that the other sets lack, in the same 24-unit grid.
enum class TodayIcon { clock, review, expandMore, expandLess, arrowDropDown, repeat, tune, timer, flame, tick };

struct TodayIcons {
    static QPainterPath shape(TodayIcon icon);
    static void paint(QPainter& p, TodayIcon icon, const QRectF& box, const QColor& color);
    static QIcon icon(TodayIcon icon, const QColor& color);
};
