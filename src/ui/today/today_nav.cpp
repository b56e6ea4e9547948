/*
 * Climbs the parents from the context to the nearest navigator and hands it the page, or deletes
 * the page.
 */
#include "today_nav.h"

#include "app/app_navigator.h"

void pushTodayPage(QWidget* context, QWidget* page)
{
    AppNavigator* navigator = nullptr;
    for (QWidget* w = context; w && !navigator; w = w->parentWidget())
        navigator = qobject_cast<AppNavigator*>(w);
    if (!navigator)
        navigator = appNavigatorKey().navigator();
    if (navigator)
        navigator->push(page);
    else
        delete page;
}
