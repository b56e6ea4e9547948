/*
 * Draws the plan icons as fillable areas in a 24-unit grid and chooses an icon for a life goal
 * category. The helpers here return areas that are already outlined, so shape() only has to unite
 * them. categoryIcon() maps a category to a PlanIcon and passes it to icon(), which renders
 * through paint() and shape(); the experience category goes to ItemIcons instead. Nothing is
 * cached, so each call builds its path again.
 */
#include "plan_icons.h"

#include "icon_drawing.h"
#include "item_icons.h"

#include <QPainter>

namespace {

using namespace IconDrawing;

// Returns the stroked area, not the bare line. Combine results with united(), and don't pass them
// to outline() again, which would trace the edges of the stroke.
QPainterPath polylinePlanIcons(std::initializer_list<QPointF> points, double width = kStroke)
{
    return outline(polylinePath(points), width);
}

// Adds the side back to the first point before outlining, so callers list each corner once.
QPainterPath closed(std::initializer_list<QPointF> points)
{
    QPainterPath path = polylinePath(points);
    path.closeSubpath();
    return outline(path);
}

QPainterPath shield()
{
    QPainterPath path;
    path.moveTo(12, 3);
    path.lineTo(19, 6);
    path.cubicTo(19, 12, 16.5, 18, 12, 21);
    path.cubicTo(7.5, 18, 5, 12, 5, 6);
    path.closeSubpath();
    return outline(path).united(polylinePlanIcons({{12, 8.5}, {12, 15.5}})).united(polylinePlanIcons({{8.5, 12}, {15.5, 12}}));
}

// The last curve ends on the starting point (12, 20), which completes the contour without a
// closing call. Left and right mirror around x = 12.
QPainterPath heartPlanIcons()
{
    QPainterPath path;
    path.moveTo(12, 20);
    path.cubicTo(5, 15, 3, 11.5, 3, 8.5);
    path.cubicTo(3, 5.5, 5.5, 4, 7.5, 4);
    path.cubicTo(9.5, 4, 11, 5.5, 12, 7);
    path.cubicTo(13, 5.5, 14.5, 4, 16.5, 4);
    path.cubicTo(18.5, 4, 21, 5.5, 21, 8.5);
    path.cubicTo(21, 11.5, 19, 15, 12, 20);
    return outline(path);
}

QPainterPath porthole()
{
    // A stroke of 1.4 on a radius of 1.6 covers radii 0.9 to 2.3, which keeps a small hole in the
    // middle.
    return outline(circlePath({12, 9.5}, 1.6), 1.4);
}

QPainterPath rocket()
{
    QPainterPath body;
    body.moveTo(12, 2.5);
    body.cubicTo(15.5, 5.5, 16, 10, 15, 15.5);
    body.lineTo(9, 15.5);
    body.cubicTo(8, 10, 8.5, 5.5, 12, 2.5);
    QPainterPath path = outline(body);
    path = path.united(porthole());
    // The fins are left open towards the body, whose own outline forms that side. The second fin
    // mirrors the first around x = 12: 9 becomes 15 and 6 becomes 18.
    path = path.united(polylinePlanIcons({{9, 12}, {6, 15}, {6, 18}, {9, 15.5}}));
    path = path.united(polylinePlanIcons({{15, 12}, {18, 15}, {18, 18}, {15, 15.5}}));
    return path.united(polylinePlanIcons({{12, 18}, {12, 21}}));
}

// Ten corners, alternating between outer tips and inner notches, clockwise from the top tip.
QPainterPath star()
{
    return closed({{12, 3}, {14.6, 8.6}, {20.6, 9.2}, {16, 13.2}, {17.4, 19.2}, {12, 16}, {6.6, 19.2}, {8, 13.2},
                   {3.4, 9.2}, {9.4, 8.6}});
}

} // namespace

QPainterPath PlanIcons::shape(PlanIcon icon)
{
    switch (icon) {
    case PlanIcon::trendingUp:
        return polylinePlanIcons({{3, 17}, {9, 11}, {13, 15}, {21, 7}}).united(polylinePlanIcons({{15, 7}, {21, 7}, {21, 13}}));
    case PlanIcon::compress:
        // The two arrow tips, at y 9 and y 15, stop 3 units from the middle line on either side.
        // The shafts end half a unit before the tips, inside the arrow heads.
        return polylinePlanIcons({{4, 12}, {20, 12}})
            .united(polylinePlanIcons({{12, 3}, {12, 8.5}}))
            .united(polylinePlanIcons({{9, 6}, {12, 9}, {15, 6}}))
            .united(polylinePlanIcons({{12, 21}, {12, 15.5}}))
            .united(polylinePlanIcons({{9, 18}, {12, 15}, {15, 18}}));
    case PlanIcon::healthSafety:
        return shield();
    case PlanIcon::pauseCircle:
        return outline(circlePath({12, 12}, 9)).united(polylinePlanIcons({{10, 8.5}, {10, 15.5}})).united(
            polylinePlanIcons({{14, 8.5}, {14, 15.5}}));
    case PlanIcon::plane:
        return closed({{3, 18}, {21, 9}, {19, 6.5}, {13, 9}, {7, 5}, {5, 6}, {9.5, 10.5}, {5.5, 12.5}, {3.5, 11.5},
                       {2.5, 12.5}, {5, 15}})
            .united(polylinePlanIcons({{3, 21}, {21, 21}}));
    case PlanIcon::rocket:
        return rocket();
    case PlanIcon::house:
        // The eaves reach x 4 and 20 while the walls stand at 6 and 18. The door is open at the
        // bottom because the floor line at y 20 already runs there.
        return closed({{4, 11}, {12, 4}, {20, 11}, {18, 11}, {18, 20}, {6, 20}, {6, 11}})
            .united(polylinePlanIcons({{10, 20}, {10, 15}, {14, 15}, {14, 20}}));
    case PlanIcon::heart:
        return heartPlanIcons();
    case PlanIcon::schoolCap:
        return closed({{2, 9.5}, {12, 5}, {22, 9.5}, {12, 14}})
            .united(polylinePlanIcons({{6.5, 11.5}, {6.5, 16}, {12, 18.5}, {17.5, 16}, {17.5, 11.5}}))
            .united(polylinePlanIcons({{21, 10}, {21, 15}}));
    case PlanIcon::piggyBank: {
        QPainterPath body;
        // The ellipse spans x 4.5 to 19.5 and y 7.5 to 18.5. The legs, ear and snout below start
        // on or close to that edge, so moving or resizing the body means moving them too.
        body.addEllipse(QPointF(12, 13), 7.5, 5.5);
        return outline(body)
            .united(polylinePlanIcons({{8, 18}, {8, 20.5}}))
            .united(polylinePlanIcons({{15.5, 18}, {15.5, 20.5}}))
            .united(polylinePlanIcons({{10, 7.5}, {12.5, 4.5}, {13.5, 7.5}}))
            .united(polylinePlanIcons({{19.5, 12}, {21.5, 11}}))
            .united(outline(circlePath({15.5, 11.5}, 0.3)));
    }
    case PlanIcon::star:
        return star();
    }
    // Only a value outside the enum gets here; the empty path paints nothing.
    return {};
}

void PlanIcons::paint(QPainter& p, PlanIcon icon, const QRectF& box, const QColor& color)
{
    fillShape(p, shape(icon), box, color);
}

QIcon PlanIcons::icon(PlanIcon icon, const QColor& color)
{
    return renderIcon([&](QPainter& p, const QRectF& box) { paint(p, icon, box, color); });
}

// Every listed category has its own icon, and a value outside the enum gives a null QIcon. The
// switch has no default, so a compiler can warn when a new category lacks a case.
QIcon PlanIcons::categoryIcon(LifeGoalCategory category, const QColor& color)
{
    switch (category) {
    case LifeGoalCategory::travel:
        return icon(PlanIcon::plane, color);
    case LifeGoalCategory::experience:
        return ItemIcons::icon(ItemIcon::sparkle, color);
    case LifeGoalCategory::career:
        return icon(PlanIcon::rocket, color);
    case LifeGoalCategory::family:
        return icon(PlanIcon::house, color);
    case LifeGoalCategory::health:
        return icon(PlanIcon::heart, color);
    case LifeGoalCategory::learning:
        return icon(PlanIcon::schoolCap, color);
    case LifeGoalCategory::wealth:
        return icon(PlanIcon::piggyBank, color);
    case LifeGoalCategory::other:
        return icon(PlanIcon::star, color);
    }
    return {};
}
