#pragma once

#include "theme/theme_controller.h"

#include <QImage>
#include <QPainter>

// Paints a painter value onto a fresh transparent image of the given size.
template <typename Painter> QImage renderPainter(const Painter& painter, QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    painter.paint(p, QSizeF(size));
    p.end();
    return img;
}

// Puts the process theme to a pack and brightness for one test and back to indigo light afterwards.
class ScopedTheme {
public:
    ScopedTheme(const QString& pack, bool dark)
    {
        ThemeController::instance().setThemePackId(pack);
        ThemeController::instance().setDark(dark);
    }
    ~ScopedTheme()
    {
        ThemeController::instance().setThemePackId(QStringLiteral("indigo"));
        ThemeController::instance().setDark(false);
    }
    ScopedTheme(const ScopedTheme&) = delete;
    ScopedTheme& operator=(const ScopedTheme&) = delete;
};
