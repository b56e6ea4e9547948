#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

// The check-in tab's own outlined icons, on the 24-unit grid of the other sets.
enum class CheckinTabIcon { wavingHand, editNote, note, history, addReaction, emoji };

struct CheckinTabIcons {
    static void paint(QPainter& p, CheckinTabIcon icon, const QRectF& box, const QColor& color);
    // Drawn once per icon and colour.
    static QIcon icon(CheckinTabIcon icon, const QColor& color);
};
