#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

// The outlined icons of the check-in controls that the other sets lack, in the same 24-unit grid.
enum class CheckinIcon { people };

struct CheckinIcons {
    static void paint(QPainter& p, CheckinIcon icon, const QRectF& box, const QColor& color);
};
