#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

// The outlined icons of the trash page: one per kind of record, and the page's own actions.
enum class TrashIcon {
    checklist,
    repeat,
    calendarEvent,
    lightBulb,
    flagOutline,
    autoDelete,
    deleteOutline,
    deleteForever,
    filterOff,
    search,
    chevronRight,
    check,
};

struct TrashIcons {
    static void paint(QPainter& p, TrashIcon icon, const QRectF& box, const QColor& color);
    static QIcon icon(TrashIcon icon, const QColor& color);
};
