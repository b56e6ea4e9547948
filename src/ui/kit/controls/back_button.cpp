/*
 * The base class paints the flat button's hover and press states first, then the arrow goes on top
 * in the theme's current colour, 24 wide with 8 free on each side.
 */
#include "back_button.h"

#include "kit/icons/app_icons.h"
#include "theme/theme_controller.h"

#include <QPainter>

BackButton::BackButton(QWidget* parent) : QToolButton(parent)
{
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("返回"));
    setAccessibleName(QStringLiteral("返回"));
    setAutoRaise(true);
}

void BackButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    AppIcons::paintArrowBack(p, QRectF(8, 8, 24, 24), currentTheme().scheme.onSurface);
}
