#pragma once

#include "models/life_goal.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QPainter;
class QRectF;

// The icons of the wishes (one per category) and of the planning pages that the other sets lack, in the
// 24-unit grid.
enum class WishIcon {
    travel,     // an aeroplane taking off
    experience, // sparkles
    career,     // a rocket
    family,     // a house
    health,     // a heart outline
    learning,   // a mortarboard
    wealth,     // a piggy bank
    other,      // a star outline
    repeatCalendar,
    checkBox,
    checkCircleFilled,
    replay,
    routeFilled,
};

struct WishIcons {
    static void paint(QPainter& p, WishIcon icon, const QRectF& box, const QColor& color);
    static QIcon icon(WishIcon icon, const QColor& color);
};

// The label and icon of a wish's category ("旅行" with the aeroplane, ...).
struct WishCategoryLook {
    static QString label(LifeGoalCategory category);
    static WishIcon icon(LifeGoalCategory category);
};
