#pragma once

#include <QColor>
#include <QIcon>

class QLineEdit;
class QPainter;
class QRectF;

// The outlined icons of the item screens, drawn in the 24-unit grid (no icon font on this platform).
enum class ItemIcon {
    moreVert,
    add,
    arrowUpward,
    deleteOutline,
    close,
    subItem,
    label,
    chevronRight,
    route,
    event,
    flag,
    alarm,
    edit,
    today,
    checkCircle,
    ring,
    expandMore,
    expandLess,
    dragIndicator,
    sparkle,
    arrowDownward,
    viewList,
    gridView,
    search,
    searchOff,
    filterOff,
    moveToFolder,
    folder,
    inbox,
    moveToInbox,
    calendar,
    errorOutline,
};

struct ItemIcons {
    static void paint(QPainter& p, ItemIcon icon, const QRectF& box, const QColor& color);
    // Drawn in black; tint when painting (paintTintedIcon) or let the style tint it.
    static QIcon icon(ItemIcon icon);
    // Drawn in one colour, for buttons that show the icon as it is.
    static QIcon icon(ItemIcon icon, const QColor& color);
};

// Puts the icon in front of the field's text, in the theme's muted colour, following theme changes. The
// icon is a button to screen readers: it carries `name`, and clicking it puts the cursor in the field.
void addLeadingIcon(QLineEdit* field, ItemIcon icon, const QString& name);
