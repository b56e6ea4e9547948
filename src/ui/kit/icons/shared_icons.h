#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

// The outlined icons of the shared-list pages that no other set has, drawn in the 24-unit grid.
enum class SharedIcon { people, groupAdd, person, assignment, paste, copy, info };

struct SharedIcons {
    static void paint(QPainter& p, SharedIcon icon, const QRectF& box, const QColor& color);
    static QIcon icon(SharedIcon icon, const QColor& color);
};
