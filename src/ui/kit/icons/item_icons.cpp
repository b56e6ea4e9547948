/*
 * Draws the item icons and hands them out as painted pictures or QIcons, both through the stores
 * in IconDrawing. paintItemIconInPlace is the common source: it passes two round icons to
 * AppIcons, fills the dotted handles itself and strokes the rest with one pen. The strokes are
 * looked up in two steps, first in strokeIconItemIcons and then, by its default case, in
 * strokeListIcon. addLeadingIcon puts such an icon into a line edit and keeps its colour in step
 * with the theme.
 */
#include "item_icons.h"

#include "app_icons.h"
#include "icon_drawing.h"
#include "theme/theme_controller.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>
#include <QPainter>
#include <QPainterPath>

namespace {

// Shared by folder and moveToFolder. The step from (9.5, 6) to (11.5, 8.5) forms the tab, and the
// space below it is free for the arrow.
QPainterPath folderOutline()
{
    QPainterPath folder;
    folder.moveTo(3.5, 6);
    folder.lineTo(9.5, 6);
    folder.lineTo(11.5, 8.5);
    folder.lineTo(20.5, 8.5);
    folder.lineTo(20.5, 18.5);
    folder.lineTo(3.5, 18.5);
    folder.closeSubpath();
    return folder;
}

// The lens has radius 6 around (10.5, 10.5), so its edge on the diagonal lies at about 14.74. The
// handle starts at 15, and the pen's width joins the two.
void strokeSearch(QPainter& p)
{
    p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
    p.drawLine(QPointF(15, 15), QPointF(20, 20));
}

// An open tray with a notch in its front edge. Both lines start at (3.5, 13) and end at (20.5,
// 13), where inbox attaches its upper part; moveToInbox leaves the top open for its arrow.
void strokeTray(QPainter& p)
{
    p.drawPolyline(QPolygonF{QPointF(3.5, 13), QPointF(3.5, 20), QPointF(20.5, 20), QPointF(20.5, 13)});
    p.drawPolyline(QPolygonF{QPointF(3.5, 13), QPointF(8, 13), QPointF(9.5, 16), QPointF(14.5, 16), QPointF(16, 13),
                             QPointF(20.5, 13)});
}

// The icons of the to-do list, the matrix, search and the breakdown sheet.
void strokeListIcon(QPainter& p, ItemIcon icon)
{
    // The last step of the lookup: an icon without a case here falls to default and leaves the box
    // blank. A new enum value therefore needs a case in this switch, in strokeIconItemIcons or in
    // paintItemIconInPlace.
    switch (icon) {
    case ItemIcon::expandMore:
        p.drawPolyline(QPolygonF{QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)});
        break;
    case ItemIcon::expandLess:
        p.drawPolyline(QPolygonF{QPointF(6, 15), QPointF(12, 9), QPointF(18, 15)});
        break;
    case ItemIcon::sparkle: {
        // Four curves join the tips, with control points close to the middle such as (11, 10).
        // They pull the sides inwards and give the star its thin points.
        QPainterPath star;
        star.moveTo(10, 3);
        star.quadTo(11, 10, 18, 11.5);
        star.quadTo(11, 13, 10, 20.5);
        star.quadTo(9, 13, 2.5, 11.5);
        star.quadTo(9, 10, 10, 3);
        p.drawPath(star);
        p.drawLine(QPointF(18.5, 2.5), QPointF(18.5, 7.5));
        p.drawLine(QPointF(16, 5), QPointF(21, 5));
        break;
    }
    case ItemIcon::arrowDownward:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawPolyline(QPolygonF{QPointF(6, 13), QPointF(12, 19), QPointF(18, 13)});
        break;
    case ItemIcon::viewList:
        for (double y : {6.5, 12.0, 17.5}) {
            // A point drawn with a round-capped pen becomes a dot as wide as the pen, 1.9 units
            // here. The dot of errorOutline relies on the same effect.
            p.drawPoint(QPointF(5, y));
            p.drawLine(QPointF(9, y), QPointF(20, y));
        }
        break;
    case ItemIcon::gridView:
        // Squares of 7 starting at 4 and 13 cover 4 to 11 and 13 to 20, which leaves a gap of 2
        // and centres the four on the grid.
        for (double x : {4.0, 13.0}) {
            for (double y : {4.0, 13.0})
                p.drawRoundedRect(QRectF(x, y, 7, 7), 1.2, 1.2);
        }
        break;
    case ItemIcon::search:
        strokeSearch(p);
        break;
    case ItemIcon::searchOff:
        strokeSearch(p);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case ItemIcon::filterOff: {
        QPainterPath funnel;
        funnel.moveTo(4, 5);
        funnel.lineTo(20, 5);
        funnel.lineTo(14, 12.5);
        funnel.lineTo(14, 19);
        funnel.lineTo(10, 20.5);
        funnel.lineTo(10, 12.5);
        funnel.closeSubpath();
        p.drawPath(funnel);
        // The slash is stroked across the funnel in the same pen, with no gap cut around it. It
        // has the same end points as the one in searchOff, so the two icons look alike.
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    }
    case ItemIcon::moveToFolder:
        p.drawPath(folderOutline());
        p.drawLine(QPointF(8, 13.5), QPointF(15, 13.5));
        p.drawPolyline(QPolygonF{QPointF(12.5, 11), QPointF(15, 13.5), QPointF(12.5, 16)});
        break;
    case ItemIcon::folder:
        p.drawPath(folderOutline());
        break;
    case ItemIcon::inbox:
        strokeTray(p);
        // Rises from the tray's two upper ends, so the tray and this line together form one closed
        // outline.
        p.drawPolyline(QPolygonF{QPointF(3.5, 13), QPointF(6, 5), QPointF(18, 5), QPointF(20.5, 13)});
        break;
    case ItemIcon::moveToInbox:
        strokeTray(p);
        p.drawLine(QPointF(12, 3), QPointF(12, 11));
        p.drawPolyline(QPolygonF{QPointF(9, 8.5), QPointF(12, 11), QPointF(15, 8.5)});
        break;
    case ItemIcon::calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        break;
    case ItemIcon::errorOutline:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.5));
        break;
    default:
        break;
    }
}

// The first step of the lookup. It expects p on the grid, with the icon's pen set and no brush, as
// paintItemIconInPlace leaves it. Cases that change the brush must put it back.
void strokeIconItemIcons(QPainter& p, ItemIcon icon)
{
    switch (icon) {
    case ItemIcon::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case ItemIcon::arrowUpward:
        p.drawLine(QPointF(12, 19), QPointF(12, 5));
        p.drawPolyline(QPolygonF{QPointF(6, 11), QPointF(12, 5), QPointF(18, 11)});
        break;
    case ItemIcon::deleteOutline: {
        p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
        p.drawPolyline(QPolygonF{QPointF(9, 6.5), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(15, 6.5)});
        // The can is open at the top, where the lid line at y = 6.5 closes it. Its sides lean
        // inwards from 6.5 and 17.5 to 7.5 and 16.5.
        QPainterPath can;
        can.moveTo(6.5, 6.5);
        can.lineTo(7.5, 19);
        can.quadTo(7.7, 20.5, 9.2, 20.5);
        can.lineTo(14.8, 20.5);
        can.quadTo(16.3, 20.5, 16.5, 19);
        can.lineTo(17.5, 6.5);
        p.drawPath(can);
        p.drawLine(QPointF(10.2, 10), QPointF(10.2, 17));
        p.drawLine(QPointF(13.8, 10), QPointF(13.8, 17));
        break;
    }
    case ItemIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case ItemIcon::subItem:
        p.drawPolyline(QPolygonF{QPointF(6, 4), QPointF(6, 14), QPointF(19, 14)});
        p.drawPolyline(QPolygonF{QPointF(15, 10), QPointF(19, 14), QPointF(15, 18)});
        break;
    case ItemIcon::label: {
        QPainterPath tag;
        tag.moveTo(3.5, 5.5);
        tag.lineTo(3.5, 12);
        tag.lineTo(12.5, 21);
        tag.lineTo(21, 12.5);
        tag.lineTo(12, 3.5);
        tag.lineTo(5.5, 3.5);
        // The last curve returns to the starting point and rounds that corner, so the tag needs no
        // closeSubpath.
        tag.quadTo(3.5, 3.5, 3.5, 5.5);
        p.drawPath(tag);
        p.drawEllipse(QPointF(8, 8), 1.4, 1.4);
        break;
    }
    case ItemIcon::chevronRight:
        p.drawPolyline(QPolygonF{QPointF(9, 5.5), QPointF(15.5, 12), QPointF(9, 18.5)});
        break;
    case ItemIcon::route: {
        p.drawEllipse(QPointF(6, 18), 2.5, 2.5);
        p.drawEllipse(QPointF(18, 6), 2.5, 2.5);
        // The road starts at x = 6 + 2.5 = 8.5 and ends at 18 - 2.5 = 15.5, on the rims of the two
        // circles. A change of their radius has to move these ends as well.
        QPainterPath road;
        road.moveTo(8.5, 18);
        road.lineTo(14, 18);
        road.cubicTo(18, 18, 18, 12, 14, 12);
        road.lineTo(10, 12);
        road.cubicTo(6, 12, 6, 6, 10, 6);
        road.lineTo(15.5, 6);
        p.drawPath(road);
        break;
    }
    // Both icons share the calendar frame and differ in the mark: a filled square for today, a
    // tick for event.
    case ItemIcon::event:
    case ItemIcon::today:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        if (icon == ItemIcon::today) {
            p.save();
            // The fill takes its colour from the pen, as this function is not given the colour.
            // The save around it keeps the brush from reaching later strokes.
            p.setBrush(p.pen().color());
            p.drawRect(QRectF(7, 13, 4, 4));
            p.restore();
        } else {
            p.drawPolyline(QPolygonF{QPointF(8.5, 15), QPointF(11, 17.2), QPointF(15.5, 12.8)});
        }
        break;
    case ItemIcon::flag: {
        p.drawLine(QPointF(5.5, 3.5), QPointF(5.5, 21));
        // The cloth is not closed, since the pole drawn at x = 5.5 already covers that side.
        QPainterPath cloth;
        cloth.moveTo(5.5, 4.5);
        cloth.lineTo(18.5, 4.5);
        cloth.lineTo(15.5, 9);
        cloth.lineTo(18.5, 13.5);
        cloth.lineTo(5.5, 13.5);
        p.drawPath(cloth);
        break;
    }
    case ItemIcon::alarm: {
        QPainterPath bell;
        bell.moveTo(5, 17);
        bell.lineTo(19, 17);
        bell.lineTo(17.5, 15);
        bell.lineTo(17.5, 10.5);
        bell.cubicTo(17.5, 6.5, 15, 4.5, 12, 4.5);
        bell.cubicTo(9, 4.5, 6.5, 6.5, 6.5, 10.5);
        bell.lineTo(6.5, 15);
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawLine(QPointF(10, 20), QPointF(14, 20));
        break;
    }
    case ItemIcon::edit: {
        QPainterPath pen;
        pen.moveTo(4, 20);
        pen.lineTo(4.8, 15.8);
        pen.lineTo(15.5, 5.1);
        pen.lineTo(18.9, 8.5);
        pen.lineTo(8.2, 19.2);
        pen.closeSubpath();
        p.drawPath(pen);
        // Runs parallel to the pencil's upper end, moved by (-2, 2): (15.5, 5.1) becomes (13.5,
        // 7.1) and (18.9, 8.5) becomes (16.9, 10.5). Both ends lie on the pencil's long sides.
        p.drawLine(QPointF(13.5, 7.1), QPointF(16.9, 10.5));
        break;
    }
    default:
        strokeListIcon(p, icon);
        break;
    }
}

} // namespace

namespace {

// Paints straight onto q or a pixmap without looking at the stores, so it can serve as their paint
// function. Calling ItemIcons::paint from here instead would lead back into paintKept.
void paintItemIconInPlace(QPainter& p, ItemIcon icon, const QRectF& box, const QColor& color)
{
    // These two return before the save, because the AppIcons functions map the grid into box
    // themselves and a second mapping would scale them twice.
    if (icon == ItemIcon::checkCircle) {
        AppIcons::paintCheckCircle(p, box, color);
        return;
    }
    if (icon == ItemIcon::ring) {
        AppIcons::paintRing(p, box, color);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(IconDrawing::gridTo(box), true);
    if (icon == ItemIcon::moreVert) {
        // The dots are pure fills; with a pen they would grow beyond their radius by half its
        // width.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (double y : {5.5, 12.0, 18.5})
            p.drawEllipse(QPointF(12, y), 2, 2);
    } else if (icon == ItemIcon::dragIndicator) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (double x : {9.0, 15.0}) {
            for (double y : {6.0, 12.0, 18.0})
                p.drawEllipse(QPointF(x, y), 1.7, 1.7);
        }
    } else {
        p.setPen(QPen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        strokeIconItemIcons(p, icon);
    }
    p.restore();
}

// The set number of these icons among the kit's pictures.
constexpr int kItemIconSet = 3;

} // namespace

void ItemIcons::paint(QPainter& p, ItemIcon icon, const QRectF& box, const QColor& color)
{
    // The lambda runs before paintKept returns, if it runs at all, so the reference to color stays
    // valid. It must paint into at, not box, because a stored picture has its own origin.
    IconDrawing::paintKept(p, kItemIconSet, int(icon), box, color,
                           [icon, &color](QPainter& q, const QRectF& at) { paintItemIconInPlace(q, icon, at, color); });
}

QIcon ItemIcons::icon(ItemIcon icon)
{
    // Black is a colour like any other in the cache key, so this version shares its entry with a
    // direct request for black.
    return ItemIcons::icon(icon, Qt::black);
}

QIcon ItemIcons::icon(ItemIcon icon, const QColor& color)
{
    // Every today tile and quadrant chip asks for the same few icons: each is drawn once per colour.
    return IconDrawing::cachedIcon(kItemIconSet, int(icon), color,
                                   [&](QPainter& p, const QRectF& box) { paintItemIconInPlace(p, icon, box, color); },
                                   {16, 24, 48, 96});
}

// The field must exist already and owns the new action. The name is set as the accessible name of
// the button, for screen readers; it is not shown as text.
void addLeadingIcon(QLineEdit* field, ItemIcon icon, const QString& name)
{
    QAction* action =
        field->addAction(ItemIcons::icon(icon, currentTheme().scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    // The field draws its action as a tool button of its own.
    for (QToolButton* button : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        // The field may hold buttons for other actions, so the one to name is found by its default
        // action.
        if (button->defaultAction() == action)
            button->setAccessibleName(name);
    }
    // A click on the icon puts the cursor into the field, as a click on the text area would.
    QObject::connect(action, &QAction::triggered, field, [field] { field->setFocus(Qt::MouseFocusReason); });
    // The action is the connection's context, so the link ends when the action is destroyed with
    // its field and the lambda cannot run on a deleted action. The colour is read anew at each
    // change; a captured one would keep the old theme.
    QObject::connect(&ThemeController::instance(), &ThemeController::changed, action, [action, icon] {
        action->setIcon(ItemIcons::icon(icon, currentTheme().scheme.onSurfaceVariant));
    });
}
