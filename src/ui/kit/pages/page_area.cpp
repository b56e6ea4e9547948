/*
 * Walks up the parents to the window, overwriting the result at each navigator, so the outermost
 * one wins.
 */
#include "page_area.h"

#include <QWidget>

QWidget* pageArea(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* area = widget->window();
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (w->inherits("AppNavigator"))
            area = w;
        if (w->isWindow())
            break;
    }
    return area;
}
