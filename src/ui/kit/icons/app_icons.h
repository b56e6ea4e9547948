#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

// The few icons the kit draws itself (no icon font on this platform), in the 24-unit grid of the
// usual outlined icons, scaled into the box.
struct AppIcons {
    // An empty ring.
    static void paintRing(QPainter& p, const QRectF& box, const QColor& color);
    // A filled circle with the check mark cut out.
    static void paintCheckCircle(QPainter& p, const QRectF& box, const QColor& color);
    // A left arrow (back).
    static void paintArrowBack(QPainter& p, const QRectF& box, const QColor& color);
    // An outlined gear.
    static void paintSettingsOutlined(QPainter& p, const QRectF& box, const QColor& color);
    // Three linked dots (share, save a poster).
    static void paintShare(QPainter& p, const QRectF& box, const QColor& color);
    // A filled flag on its pole.
    static void paintFlag(QPainter& p, const QRectF& box, const QColor& color);
    // The same as icons (drawn in black; tint them when painting).
    static QIcon settingsOutlined();
    static QIcon inbox();
};
