#pragma once

#include <QIcon>

class QColor;
class QPainter;
class QPainterPath;
class QRectF;

// The outlined icons of the account and information pages that the other sets lack, drawn in the same
// 24-unit grid.
enum class AccountIcon { badge, phone, mail, lock, key, addPhoto, link, chatBubble };

struct AccountIcons {
    // The area to fill, in the 24-unit grid.
    static QPainterPath shape(AccountIcon icon);
    static void paint(QPainter& p, AccountIcon icon, const QRectF& box, const QColor& color);
    static QIcon icon(AccountIcon icon, const QColor& color);
};
