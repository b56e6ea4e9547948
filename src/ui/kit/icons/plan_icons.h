#pragma once

#include "models/life_goal.h"

#include <QIcon>
#include <QPainterPath>

class QPainter;

// The icons of the plan pages beyond the shared sets, and the one icon per wish category.
enum class PlanIcon { trendingUp, compress, healthSafety, pauseCircle, plane, rocket, house, heart, schoolCap, piggyBank, star };

struct PlanIcons {
    static QPainterPath shape(PlanIcon icon);
    static void paint(QPainter& p, PlanIcon icon, const QRectF& box, const QColor& color);
    static QIcon icon(PlanIcon icon, const QColor& color);
    // experience has the shared sparkle; categoryIcon draws it too.
    static QIcon categoryIcon(LifeGoalCategory category, const QColor& color);
};
