#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

// The outlined icons of the check-in controls that the other sets lack, in the same 24-unit grid.
enum class CheckinIcon { people, insights, inventory };

struct CheckinIcons {
    static void paint(QPainter& p, CheckinIcon icon, const QRectF& box, const QColor& color);
    // Drawn in one colour (buttons re-make theirs when the theme changes).
    static QIcon icon(CheckinIcon icon, const QColor& color);
};
